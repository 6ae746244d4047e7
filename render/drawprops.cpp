/*
 * Keeps the named pens, brushes, fonts, options, strings and shapes that the drawing code looks up
 * by resource key, one table per kind keyed by the key's name. setDefaults fills the tables,
 * loadSettings starts from those defaults and overrides brushes, fonts, options and strings from
 * QSettings, and saveSettings writes the same four kinds back. A lookup of a name that is not in
 * its table warns and returns a neutral value. fitToPage and prepareForVectorOutput then adjust
 * the scale and the page and shadow brushes for a particular output.
 */
#include "render/drawprops.h"

#include "render/resourcenames.h"

#include <QGuiApplication>
#include <QSettings>
#include <QVariant>

namespace marula {

namespace {

// Each kind gets its own settings group, so a brush and a font with the same name do not overwrite
// each other in the store.
const QString BrushPrefix = QStringLiteral("Brush/");
const QString FontPrefix = QStringLiteral("Font/");
const QString OptionPrefix = QStringLiteral("Option/");
const QString StringPrefix = QStringLiteral("String/");

// A flat cap ends the stroke exactly at its end point, so a line that Arc::draw stops at an arrow
// head's base does not poke into the head.
QPen defaultPen(const QColor &color, qreal width)
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

// The size is a fixed 11 pixels whatever the application font's size; only the family and other
// attributes come from it. The role font is the italic variant.
QFont defaultFont(bool italic)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    font.setItalic(italic);
    return font;
}

} // namespace

DrawProps::DrawProps() = default;
DrawProps::~DrawProps() = default;

// A missing name is a programming slip, not a user error: warn and go on
// with a harmless value, without adding the name, so every lookup warns.
QPen DrawProps::pen(const Resource::PenKey &key) const
{
    const QString &name = key.name();
    const auto it = m_pens.constFind(name);
    if (it != m_pens.constEnd())
        return *it;
    qWarning("DrawProps::pen() Unknown pen: ``%s''", name.toLatin1().constData());
    // Width 0 is Qt's cosmetic pen, one device pixel wide at any scale, so the fallback stays
    // visible without growing with zoom.
    return QPen(QBrush(Qt::black), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

QBrush DrawProps::brush(const Resource::BrushKey &key) const
{
    const QString &name = key.name();
    const auto it = m_brushes.constFind(name);
    if (it != m_brushes.constEnd())
        return *it;
    qWarning("DrawProps::brush() Unknown brush: ``%s''", name.toLatin1().constData());
    // A default QBrush has no fill, so an unknown brush paints nothing.
    return QBrush();
}

QFont DrawProps::font(const Resource::FontKey &key) const
{
    const QString &name = key.name();
    const auto it = m_fonts.constFind(name);
    if (it != m_fonts.constEnd())
        return *it;
    qWarning("DrawProps::font() Unknown font: ``%s''", name.toLatin1().constData());
    return QFont();
}

bool DrawProps::option(const Resource::OptionKey &key) const
{
    const QString &name = key.name();
    const auto it = m_options.constFind(name);
    if (it != m_options.constEnd())
        return *it;
    qWarning("DrawProps::option() Unknown option: ``%s''", name.toLatin1().constData());
    // Answering false turns off whatever the unknown option would have enabled.
    return false;
}

QString DrawProps::string(const Resource::StringKey &key) const
{
    const QString &name = key.name();
    const auto it = m_strings.constFind(name);
    if (it != m_strings.constEnd())
        return *it;
    qWarning("DrawProps::string() Unknown string: ``%s''", name.toLatin1().constData());
    return QString(QLatin1String(""));
}

QPainterPath DrawProps::shape(const Resource::ShapeKey &key) const
{
    const QString &name = key.name();
    const auto it = m_shapes.constFind(name);
    if (it != m_shapes.constEnd())
        return *it;
    qWarning("DrawProps::shape() Unknown shape: ``%s''", name.toLatin1().constData());
    // An empty path is what Arc::draw tests for, so an unknown arrow or inhibitor shape means no
    // head and a line drawn all the way to its end point.
    return QPainterPath();
}

// Inserting replaces any entry already stored under the same name.
void DrawProps::setPen(const Resource::PenKey &key, const QPen &pen) { m_pens.insert(key.name(), pen); }
void DrawProps::setBrush(const Resource::BrushKey &key, const QBrush &brush) { m_brushes.insert(key.name(), brush); }
void DrawProps::setFont(const Resource::FontKey &key, const QFont &font) { m_fonts.insert(key.name(), font); }
void DrawProps::setOption(const Resource::OptionKey &key, bool value) { m_options.insert(key.name(), value); }
void DrawProps::setString(const Resource::StringKey &key, const QString &value) { m_strings.insert(key.name(), value); }
void DrawProps::setShape(const Resource::ShapeKey &key, const QPainterPath &path) { m_shapes.insert(key.name(), path); }

QStringList DrawProps::brushNames() const { return m_brushes.keys(); }
QStringList DrawProps::fontNames() const { return m_fonts.keys(); }

void DrawProps::setDefaults()
{
    setPen(Resource::Pen::Default, defaultPen(Qt::black, 1));
    setPen(Resource::Pen::Text, defaultPen(Qt::black, 1));
    QPen reset = defaultPen(Qt::black, 1);
    // Dash lengths are in pen widths: at width 1 this gives 5 units drawn, then 5 units skipped.
    reset.setDashPattern({ 5, 5 });
    setPen(Resource::Pen::Reset, reset);
    setPen(Resource::Pen::InlinePage, defaultPen(QColor(47, 79, 79), 3));
    setPen(Resource::Pen::Enabled, defaultPen(QColor(200, 0, 110), 3));
    setPen(Resource::Pen::Selection, defaultPen(QColor(0, 90, 200), 3));
    setPen(Resource::Pen::Neighbour, defaultPen(QColor(230, 120, 0), 2));

    setBrush(Resource::Brush::Default, QBrush());
    setBrush(Resource::Brush::InlinePage, QBrush());
    setBrush(Resource::Brush::Background, QBrush(QColor(255, 255, 255)));
    setBrush(Resource::Brush::Arrow, QBrush(QColor(0, 0, 0)));
    setBrush(Resource::Brush::Token, QBrush(QColor(0, 0, 0)));
    // An alpha of 60 out of 255 lets the page show through the shadow; prepareForVectorOutput
    // swaps it for an opaque grey.
    setBrush(Resource::Brush::Shadow, QBrush(QColor(0, 0, 0, 60)));
    setBrush(Resource::Brush::Xor, QBrush(QColor(246, 125, 0)));
    setBrush(Resource::Brush::Page, QBrush(QColor(103, 170, 203)));
    setBrush(Resource::Brush::Transition, QBrush(QColor(153, 204, 0)));
    setBrush(Resource::Brush::Emitter, QBrush(QColor(255, 255, 0)));
    setBrush(Resource::Brush::Collector, QBrush(QColor(255, 255, 0)));
    setBrush(Resource::Brush::ColoredPlace, QBrush(QColor(255, 255, 0)));
    setBrush(Resource::Brush::ColoredStore, QBrush(QColor(255, 255, 0)));
    setBrush(Resource::Brush::UncoloredPlace, QBrush(QColor(255, 255, 255)));
    setBrush(Resource::Brush::UncoloredStore, QBrush(QColor(237, 232, 203)));
    setBrush(Resource::Brush::SilentTransition, QBrush(QColor(0, 0, 0)));
    setBrush(Resource::Brush::Selection, QBrush(QColor(0, 90, 200, 60)));
    setBrush(Resource::Brush::Neighbour, QBrush(QColor(230, 120, 0, 50)));

    setFont(Resource::Font::Name, defaultFont(false));
    setFont(Resource::Font::Role, defaultFont(true));

    setOption(Resource::Option::AntiAlias, true);
    setOption(Resource::Option::ShowNames, true);
    setOption(Resource::Option::ShowRoles, true);
    setOption(Resource::Option::ShowInscriptions, true);
    setOption(Resource::Option::ShowIdsTransitions, false);
    setOption(Resource::Option::ShowIdsPlaces, false);
    setOption(Resource::Option::ExportTransparency, true);
    setOption(Resource::Option::FitLargePages, true);
    setOption(Resource::Option::SilentTransitionBars, true);

    setString(Resource::String::HiddenRoles, QStringLiteral("all"));

    QPainterPath inhibitor;
    // The disc spans x 0 to 8 on the axis. Arc::draw shortens the line by the bounding width of 8,
    // so the line meets the disc's far side.
    inhibitor.addEllipse(QRectF(0, -4, 8, 8));
    setShape(Resource::Shape::Inhibitor, inhibitor);
    QPainterPath arrow;
    // The tip is at the origin and the 6-unit base at x 9; drawHead rotates +x towards the
    // neighbouring point, and the line is cut back 9 units to the base.
    arrow.moveTo(0, 0);
    arrow.lineTo(9, 3);
    arrow.lineTo(9, -3);
    arrow.closeSubpath();
    setShape(Resource::Shape::Arrow, arrow);
}

// Only the names the defaults define are read, so a stale key left in the
// store by another version cannot add an entry nobody draws with.
void DrawProps::loadSettings()
{
    // The defaults go in first, so each name has a value to fall back on when the store lacks it.
    // Pens and shapes are never read from the store and keep their defaults.
    setDefaults();
    QSettings settings;
    for (auto it = m_brushes.begin(); it != m_brushes.end(); ++it)
        *it = settings.value(BrushPrefix + it.key(), QVariant::fromValue(*it)).value<QBrush>();
    for (auto it = m_fonts.begin(); it != m_fonts.end(); ++it)
        *it = settings.value(FontPrefix + it.key(), QVariant::fromValue(*it)).value<QFont>();
    for (auto it = m_options.begin(); it != m_options.end(); ++it)
        *it = settings.value(OptionPrefix + it.key(), *it).toBool();
    for (auto it = m_strings.begin(); it != m_strings.end(); ++it)
        *it = settings.value(StringPrefix + it.key(), *it).toString();
}

// Pens and shapes are not the user's to change, so they are not stored.
void DrawProps::saveSettings() const
{
    QSettings settings;
    for (auto it = m_brushes.cbegin(); it != m_brushes.cend(); ++it)
        settings.setValue(BrushPrefix + it.key(), QVariant::fromValue(*it));
    for (auto it = m_fonts.cbegin(); it != m_fonts.cend(); ++it)
        settings.setValue(FontPrefix + it.key(), QVariant::fromValue(*it));
    for (auto it = m_options.cbegin(); it != m_options.cend(); ++it)
        settings.setValue(OptionPrefix + it.key(), *it);
    for (auto it = m_strings.cbegin(); it != m_strings.cend(); ++it)
        settings.setValue(StringPrefix + it.key(), *it);
}

void DrawProps::fitToPage(const QSize &drawingSize, double pageWidth, double pageHeight)
{
    // An empty drawing or page leaves the scale as it is, which also avoids dividing by zero.
    if (drawingSize.width() <= 0 || drawingSize.height() <= 0 || pageWidth <= 0 || pageHeight <= 0)
        return;
    // The side with the tighter ratio limits the scale. For a 2000×1000 drawing on a 500×500 page,
    // 1 < 2, so the scale is multiplied by 500/2000 = 0.25, giving 500×250. The factor multiplies
    // the current scale, so repeated calls compound.
    if (pageWidth / pageHeight < double(drawingSize.width()) / drawingSize.height())
        m_scale = m_scale * pageWidth / drawingSize.width();
    else
        m_scale = m_scale * pageHeight / drawingSize.height();
}

// Printers and vector formats get a transparent page, and a translucent
// shadow would come out as a grey box or be flattened unevenly, so it turns
// into an opaque light grey.
void DrawProps::prepareForVectorOutput()
{
    // With no fill, the background is left unpainted and the page stays transparent.
    setBrush(Resource::Brush::Background, QBrush());
    setBrush(Resource::Brush::Shadow, QBrush(QColor(195, 195, 195)));
}

} // namespace marula
