#include "render/drawprops.h"

DrawProps::DrawProps() = default;
DrawProps::~DrawProps() = default;
QPen DrawProps::pen(const QString &name) const { return m_pens.value(name, QPen(Qt::black)); }
QBrush DrawProps::brush(const QString &name) const { return m_brushes.value(name); }
QFont DrawProps::font(const QString &name) const { return m_fonts.value(name); }
bool DrawProps::option(const QString &name) const { return m_options.value(name); }
QString DrawProps::string(const QString &name) const { return m_strings.value(name); }
QPainterPath DrawProps::shape(const QString &name) const { return m_shapes.value(name); }
void DrawProps::setPen(const QString &name, const QPen &pen) { m_pens.insert(name, pen); }
void DrawProps::setBrush(const QString &name, const QBrush &brush) { m_brushes.insert(name, brush); }
void DrawProps::setFont(const QString &name, const QFont &font) { m_fonts.insert(name, font); }
void DrawProps::setOption(const QString &name, bool value) { m_options.insert(name, value); }
void DrawProps::setString(const QString &name, const QString &value) { m_strings.insert(name, value); }
void DrawProps::setShape(const QString &name, const QPainterPath &path) { m_shapes.insert(name, path); }
QStringList DrawProps::brushNames() const { return m_brushes.keys(); }
QStringList DrawProps::fontNames() const { return m_fonts.keys(); }
void DrawProps::setDefaults() { }
void DrawProps::loadSettings() { setDefaults(); }
void DrawProps::saveSettings() const { }
void DrawProps::prepareForVectorOutput() { }
