#pragma once

#include "model/net.h"

#include <QList>
#include <QString>

namespace marula {

// Writes nets as standard PNML, so that a net keeps the layout it was shown
// with: the positions of its nodes (computed ones included), its names,
// markings and inscriptions. The net type is written as it was read (P/T
// when the file gave none); the labels of high-level nets (markings, sorts,
// guards, inscriptions, declarations) are written as the file wrote them,
// terms and all. What the standard cannot express (reset, inhibitor and
// store-access arcs, the workflow extensions: stores, AND/XOR, roles,
// queries, times and costs, emitters and collectors, inline pages, comments,
// final markings) goes into `toolspecific` blocks of tool "Marula", which
// the reader understands. Arcs the reader merged are written one by one
// again; arcs it derived through reference places are left out, as it
// derives them anew.
//
// Like the picture writers, these write through OutputFile: a failure leaves
// neither a partial file nor a temporary one, an existing file of that name
// stays as it was, and `error` (when given) receives the reason in a few
// words without a final full stop, which also goes to the logging category
// "marula.export".

// The top-level nets of one document, in document order (a reader's
// precedingNets, then its net), into one PNML document at `path`.
bool writePnmlDocument(const QList<const Net *> &nets, const QString &path, QString *error = nullptr);

// The whole net that `net` is a page of (its top-level net with every page
// below it), alone in a document.
bool writePnmlNet(const Net *net, const QString &path, QString *error = nullptr);

} // namespace marula
