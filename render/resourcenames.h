#pragma once

#include <QString>

#include <utility>

namespace marula {

// The names of DrawProps' pens, brushes, fonts, options, strings and shapes,
// spelt once. DrawProps takes a typed key, never a bare string, so a
// misspelt name, or a brush's name given for a pen, fails to compile instead
// of warning at run time. The keys' names key the settings store
// ("Brush/Shadow", "Option/ShowNames"), so they never change once released.
//
// Adding a name is one line in its kind's namespace below, e.g.
//     inline const BrushKey Selection{ QStringLiteral("Selection") };
// plus its default value in DrawProps::setDefaults() (brushes, fonts,
// options and strings then also appear in the settings and, for brushes and
// fonts, in the preferences' lists).
namespace Resource {

// A name of one kind of resource (`Kind` is one of the tags below). Built
// from a string only explicitly: by the constants here, and by the
// preferences dialog for names DrawProps itself listed.
template <typename Kind>
class Key
{
public:
    explicit Key(QString name) : m_name(std::move(name)) { }
    const QString &name() const { return m_name; }

private:
    QString m_name;
};

struct PenKind;
struct BrushKind;
struct FontKind;
struct OptionKind;
struct StringKind;
struct ShapeKind;
using PenKey = Key<PenKind>;
using BrushKey = Key<BrushKind>;
using FontKey = Key<FontKind>;
using OptionKey = Key<OptionKind>;
using StringKey = Key<StringKind>;
using ShapeKey = Key<ShapeKind>;

namespace Pen {
inline const PenKey Default{ QStringLiteral("Default") };
inline const PenKey Text{ QStringLiteral("Text") };
inline const PenKey Reset{ QStringLiteral("Reset") };
inline const PenKey InlinePage{ QStringLiteral("InlinePage") };
// The mark of a transition the played marking enables.
inline const PenKey Enabled{ QStringLiteral("Enabled") };
// The outline of the node selected, of its neighbours and of their arcs.
inline const PenKey Selection{ QStringLiteral("Selection") };
inline const PenKey Neighbour{ QStringLiteral("Neighbour") };
} // namespace Pen

namespace Brush {
inline const BrushKey Default{ QStringLiteral("Default") };
inline const BrushKey InlinePage{ QStringLiteral("InlinePage") };
inline const BrushKey Background{ QStringLiteral("Background") };
inline const BrushKey Arrow{ QStringLiteral("Arrow") };
inline const BrushKey Token{ QStringLiteral("Token") };
inline const BrushKey Shadow{ QStringLiteral("Shadow") };
inline const BrushKey Xor{ QStringLiteral("Xor") };
inline const BrushKey Page{ QStringLiteral("Page") };
inline const BrushKey Transition{ QStringLiteral("Transition") };
inline const BrushKey Emitter{ QStringLiteral("Emitter") };
inline const BrushKey Collector{ QStringLiteral("Collector") };
inline const BrushKey ColoredPlace{ QStringLiteral("ColoredPlace") };
inline const BrushKey ColoredStore{ QStringLiteral("ColoredStore") };
inline const BrushKey UncoloredPlace{ QStringLiteral("UncoloredPlace") };
inline const BrushKey UncoloredStore{ QStringLiteral("UncoloredStore") };
inline const BrushKey SilentTransition{ QStringLiteral("SilentTransition") };
// The fill of the node selected and of its neighbours.
inline const BrushKey Selection{ QStringLiteral("Selection") };
inline const BrushKey Neighbour{ QStringLiteral("Neighbour") };
} // namespace Brush

namespace Font {
inline const FontKey Name{ QStringLiteral("Name") };
inline const FontKey Role{ QStringLiteral("Role") };
} // namespace Font

namespace Option {
inline const OptionKey AntiAlias{ QStringLiteral("AntiAlias") };
inline const OptionKey ShowNames{ QStringLiteral("ShowNames") };
inline const OptionKey ShowRoles{ QStringLiteral("ShowRoles") };
inline const OptionKey ShowInscriptions{ QStringLiteral("ShowInscriptions") };
inline const OptionKey ShowIdsTransitions{ QStringLiteral("ShowIdsTransitions") };
inline const OptionKey ShowIdsPlaces{ QStringLiteral("ShowIdsPlaces") };
inline const OptionKey ExportTransparency{ QStringLiteral("ExportTransparency") };
// The viewer opens a page larger than its window fitted to the window.
inline const OptionKey FitLargePages{ QStringLiteral("FitLargePages") };
// The silent steps of process-mining exports are drawn as black bars.
inline const OptionKey SilentTransitionBars{ QStringLiteral("SilentTransitionBars") };
} // namespace Option

namespace String {
// A comma-separated list of the roles not drawn, or "all".
inline const StringKey HiddenRoles{ QStringLiteral("HiddenRoles") };
} // namespace String

namespace Shape {
inline const ShapeKey Inhibitor{ QStringLiteral("Inhibitor") };
inline const ShapeKey Arrow{ QStringLiteral("Arrow") };
} // namespace Shape

} // namespace Resource

} // namespace marula
