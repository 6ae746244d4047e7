#pragma once

#include "model/connectable.h"
#include "model/net.h"

#include <QString>

namespace marula {

// The Properties view's texts, as rich text. A node's text lists all the
// model holds about it, its arcs and neighbours; each neighbour is a link
// "neighbour:N", N its index in neighbours(node).
QString nodePropertiesHtml(const Connectable &node);
// The figures of the top-level net `top` (every page of it), and the page
// `shown` when it is not the top one, with the net's type and the tool that
// wrote it as the file tells them.
QString netPropertiesHtml(const Net &top, const Net *shown);

// The link of the neighbour at `index`, and back (-1 for another link).
QString neighbourLink(int index);
int neighbourIndex(const QString &link);

} // namespace marula
