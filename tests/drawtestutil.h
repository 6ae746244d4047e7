#pragma once

#include "render/drawprops.h"

#include <QFont>
#include <QString>

namespace marula {

// Pixel probes want hard edges; label measurements do not care.
enum class AntiAliasing { On, Off };

// The default look, with the label fonts in "DejaVu Sans" at their default
// sizes so that text metrics are the same on every machine.
inline DrawProps dejaVuProps(AntiAliasing antiAliasing)
{
    DrawProps props;
    props.setDefaults();
    for (const Resource::FontKey &name : { Resource::Font::Name, Resource::Font::Role }) {
        QFont font = props.font(name);
        font.setFamily(QStringLiteral("DejaVu Sans"));
        props.setFont(name, font);
    }
    if (antiAliasing == AntiAliasing::Off)
        props.setOption(Resource::Option::AntiAlias, false);
    return props;
}

// The default look with names in "DejaVu Sans" at 11 pixels and roles in the
// same, italic: label sizes in pixels that tests can work out by hand.
inline DrawProps fixedFontProps(AntiAliasing antiAliasing)
{
    DrawProps props;
    props.setDefaults();
    QFont name(QStringLiteral("DejaVu Sans"));
    name.setPixelSize(11);
    QFont role = name;
    role.setItalic(true);
    props.setFont(Resource::Font::Name, name);
    props.setFont(Resource::Font::Role, role);
    if (antiAliasing == AntiAliasing::Off)
        props.setOption(Resource::Option::AntiAlias, false);
    return props;
}

} // namespace marula
