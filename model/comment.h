#pragma once

#include "model/drawable.h"

namespace marula {

// A free text on the page; it shows only as a label at (x, y).
class Comment : public Drawable
{
public:
    Comment();
    ~Comment() override;

    void draw(QPainter *painter, const DrawProps &props) const override;
    void addLabels(LabelPlacer *placer, const DrawProps &props) const override;
    bool contains(const QPoint &point) const override;
    QString toolTip() const override;

    const QString &text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

    int x = 0;
    int y = 0;
    int width = -1;
    int height = -1;

private:
    QString m_text;
};

} // namespace marula
