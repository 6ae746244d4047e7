#pragma once

class QWidget;

namespace marula {

// The About box: product name, logo, version, purpose, rights and licence.
// Runs modally over `parent` until it is closed.
void showVersionDialog(QWidget *parent);

} // namespace marula
