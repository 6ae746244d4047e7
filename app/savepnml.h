#pragma once

#include "model/net.h"

#include <QString>

class QWidget;

namespace marula {

// Whether this build can write PNML.
bool canSavePnml();

// File > Save As PNML: asks where to save the net that `page` is a page of
// (every page of its top-level net, with the positions shown) and writes it.
// `openedFile` is never written over without a question of its own, on top
// of the file dialog's. Returns the path written, null when the user
// cancelled or the writing failed (the reason told in a message box).
QString savePnmlAs(QWidget *parent, const Net *page, const QString &openedFile);

} // namespace marula
