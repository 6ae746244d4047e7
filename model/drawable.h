#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>

class QPainter;

namespace marula {

class DrawProps;
class LabelPlacer;

// Common interface of everything a page shows: drawing, labels, hit tests
// and tooltips. Elements are owned by their Net and never copied.
class Drawable
{
public:
    Drawable() = default;
    virtual ~Drawable();
    Q_DISABLE_COPY_MOVE(Drawable)

    // Paints the element in net coordinates; the painter carries the page's
    // scale and margin.
    virtual void draw(QPainter *painter, const DrawProps &props) const = 0;
    // Hands the element's labels and label obstacles to the placer.
    virtual void addLabels(LabelPlacer *placer, const DrawProps &props) const;
    virtual bool contains(const QPoint &point) const = 0;
    // Rich text; null for elements without a tooltip.
    virtual QString toolTip() const = 0;

    const QString &id() const { return m_id; }
    void setId(const QString &id) { m_id = id; }
    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // The text that names the element in file names, logs and documents:
    // its name, or its id when the name is empty.
    QString displayName() const { return m_name.isEmpty() ? m_id : m_name; }

private:
    QString m_id;
    QString m_name;
};

} // namespace marula
