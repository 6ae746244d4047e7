#pragma once

#include <QString>

// The name with "_" in place of every blank, "/", "\", ":", control
// character (line feed, tab, ...), "%", "#", "{", "}", "^" and double quote,
// so that a net or page name can be part of a file name that the LaTeX
// document can include; other characters stay ("~", "$", "&", "_" and "."
// among them, which pdflatex takes in a path).
QString fileSafeName(const QString &name);
