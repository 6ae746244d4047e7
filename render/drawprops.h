#pragma once

#include <QBrush>
#include <QFont>
#include <QMap>
#include <QPainterPath>
#include <QPen>
#include <QRegion>
#include <QString>
#include <QStringList>

#include "render/resourcenames.h"
#include "simulation/playedstate.h"

#include <memory>

namespace marula {

// Shadows sit this many pixels (at zoom 1) right of and below the shape
// that casts them; an element's drawn extent grows by as much.
constexpr int ShadowOffset = 3;

// The named pens, brushes, fonts, options, strings and shapes every drawing
// routine looks up, plus the zoom factor and the region being repainted.
// A value type: copy it for one export or print and adjust the copy.
class DrawProps
{
public:
    DrawProps();
    virtual ~DrawProps();
    DrawProps(const DrawProps &) = default;
    DrawProps &operator=(const DrawProps &) = default;

    // Lookups return a copy; an unknown name warns and returns a fallback.
    // Names are typed keys (render/resourcenames.h).
    QPen pen(const Resource::PenKey &key) const;
    QBrush brush(const Resource::BrushKey &key) const;
    QFont font(const Resource::FontKey &key) const;
    bool option(const Resource::OptionKey &key) const;
    QString string(const Resource::StringKey &key) const;
    QPainterPath shape(const Resource::ShapeKey &key) const;

    void setPen(const Resource::PenKey &key, const QPen &pen);
    void setBrush(const Resource::BrushKey &key, const QBrush &brush);
    void setFont(const Resource::FontKey &key, const QFont &font);
    void setOption(const Resource::OptionKey &key, bool value);
    void setString(const Resource::StringKey &key, const QString &value);
    void setShape(const Resource::ShapeKey &key, const QPainterPath &path);

    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }
    const QRegion &updateRegion() const { return m_updateRegion; }
    void setUpdateRegion(const QRegion &region) { m_updateRegion = region; }

    // The moment of a token game the drawing shows instead of the initial
    // marking, with its enabled transitions marked; null for none. Only the
    // view sets it: a copy made for an export or a print leaves it out
    // unless the user asked for the marking being played.
    const marula::PlayedState *playedState() const { return m_playedState.get(); }
    void setPlayedState(std::shared_ptr<const marula::PlayedState> state) { m_playedState = std::move(state); }

    // The names of the brushes and fonts there are, as stored in the
    // settings and shown in the preferences.
    QStringList brushNames() const;
    QStringList fontNames() const;

    void setDefaults();
    // Reads and writes the application's settings store.
    void loadSettings();
    void saveSettings() const;
    // Transparent background and an opaque grey shadow, for printers and
    // vector formats.
    void prepareForVectorOutput();
    // Multiplies the scale so that a drawing of `drawingSize` at the
    // present scale spans the page's width or its height, whichever it
    // reaches first. Leaves the scale alone when either size is empty.
    void fitToPage(const QSize &drawingSize, double pageWidth, double pageHeight);

private:
    QRegion m_updateRegion;
    double m_scale = 1.0;
    QMap<QString, QPen> m_pens;
    QMap<QString, QBrush> m_brushes;
    QMap<QString, QFont> m_fonts;
    QMap<QString, bool> m_options;
    QMap<QString, QString> m_strings;
    QMap<QString, QPainterPath> m_shapes;
    std::shared_ptr<const marula::PlayedState> m_playedState;
};

} // namespace marula
