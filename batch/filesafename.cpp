#include "batch/filesafename.h"

namespace {

// Characters a file system or a shell takes apart (blank, separators), and
// those that break the image paths of the LaTeX document: pdflatex stops at
// an \includegraphics path with "%", "#", "{", "}", a double quote, a
// control character or "^^" (so any "^" goes). "~", "$", "&" and "_" it
// takes as they are, so ordinary names keep them.
bool needsReplacement(QChar c)
{
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
        return true;
    switch (c.unicode()) {
    case ' ':
    case '/':
    case '\\':
    case ':':
    case '%':
    case '#':
    case '{':
    case '}':
    case '^':
    case '"':
        return true;
    default:
        return false;
    }
}

} // namespace

QString fileSafeName(const QString &name)
{
    QString safe = name;
    for (QChar &c : safe) {
        if (needsReplacement(c))
            c = QLatin1Char('_');
    }
    return safe;
}
