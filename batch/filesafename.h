#pragma once

#include <QString>

// The name with every blank, "/", "\", ":" and line feed replaced by "_", so
// that a net or page name can be part of a file name; other characters stay.
QString fileSafeName(const QString &name);
