#pragma once

#include <QString>

namespace marula {

// The name with "_" in place of every blank, "/", "\", ":", control
// character (line feed, tab, ...), "%", "#", "{", "}", "^" and double quote,
// so that a net or page name can be part of a file name that the LaTeX
// document can include; other characters stay ("~", "$", "&", "_" and "."
// among them, which pdflatex takes in a path).
//
// A name whose UTF-8 form is longer than MaxFileSafeNameBytes (names of
// pages nested deep run to thousands of bytes, and a file name may have 255)
// is cut there, at a character boundary, and ends in "-" and 16 hexadecimal
// digits of a hash of the whole name, so that names cut alike stay apart and
// a name is always shortened the same way. The limit leaves room for a
// suffix such as ".tiff" and the temporary name a file is written under.
QString fileSafeName(const QString &name);

constexpr int MaxFileSafeNameBytes = 200;

} // namespace marula
