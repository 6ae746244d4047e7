#pragma once

#include <QString>

namespace marula {

// One titled section of a node's tooltip, in rich text: the trimmed text,
// escaped, its lines joined by breaks, after the title in italics (when
// there is a title). Empty when the trimmed text is empty, title and all.
QString formatSection(const QString &text, const QString &title, bool preformatted);

} // namespace marula
