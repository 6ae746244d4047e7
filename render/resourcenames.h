#pragma once

#include <QString>

// The names of DrawProps' pens, brushes, fonts, options, strings and shapes,
// spelt once: every lookup and every setting uses these, so a misspelt name
// fails to compile instead of warning at run time. The same names key the
// settings store ("Brush/Shadow", "Option/ShowNames").
namespace Resource {

namespace Pen {
inline const QString Default = QStringLiteral("Default");
inline const QString Text = QStringLiteral("Text");
inline const QString Reset = QStringLiteral("Reset");
inline const QString InlinePage = QStringLiteral("InlinePage");
// The outline of the node selected, of its neighbours and of their arcs.
inline const QString Selection = QStringLiteral("Selection");
inline const QString Neighbour = QStringLiteral("Neighbour");
} // namespace Pen

namespace Brush {
inline const QString Default = QStringLiteral("Default");
inline const QString InlinePage = QStringLiteral("InlinePage");
inline const QString Background = QStringLiteral("Background");
inline const QString Arrow = QStringLiteral("Arrow");
inline const QString Token = QStringLiteral("Token");
inline const QString Shadow = QStringLiteral("Shadow");
inline const QString Xor = QStringLiteral("Xor");
inline const QString Page = QStringLiteral("Page");
inline const QString Transition = QStringLiteral("Transition");
inline const QString Emitter = QStringLiteral("Emitter");
inline const QString Collector = QStringLiteral("Collector");
inline const QString ColoredPlace = QStringLiteral("ColoredPlace");
inline const QString ColoredStore = QStringLiteral("ColoredStore");
inline const QString UncoloredPlace = QStringLiteral("UncoloredPlace");
inline const QString UncoloredStore = QStringLiteral("UncoloredStore");
inline const QString SilentTransition = QStringLiteral("SilentTransition");
// The fill of the node selected and of its neighbours.
inline const QString Selection = QStringLiteral("Selection");
inline const QString Neighbour = QStringLiteral("Neighbour");
} // namespace Brush

namespace Font {
inline const QString Name = QStringLiteral("Name");
inline const QString Role = QStringLiteral("Role");
} // namespace Font

namespace Option {
inline const QString AntiAlias = QStringLiteral("AntiAlias");
inline const QString ShowNames = QStringLiteral("ShowNames");
inline const QString ShowRoles = QStringLiteral("ShowRoles");
inline const QString ShowInscriptions = QStringLiteral("ShowInscriptions");
inline const QString ShowIdsTransitions = QStringLiteral("ShowIdsTransitions");
inline const QString ShowIdsPlaces = QStringLiteral("ShowIdsPlaces");
inline const QString ExportTransparency = QStringLiteral("ExportTransparency");
// The viewer opens a page larger than its window fitted to the window.
inline const QString FitLargePages = QStringLiteral("FitLargePages");
// The silent steps of process-mining exports are drawn as black bars.
inline const QString SilentTransitionBars = QStringLiteral("SilentTransitionBars");
} // namespace Option

namespace String {
// A comma-separated list of the roles not drawn, or "all".
inline const QString HiddenRoles = QStringLiteral("HiddenRoles");
} // namespace String

namespace Shape {
inline const QString Inhibitor = QStringLiteral("Inhibitor");
inline const QString Arrow = QStringLiteral("Arrow");
} // namespace Shape

} // namespace Resource
