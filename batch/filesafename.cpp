#include "batch/filesafename.h"

namespace {

// Characters a file system or a shell takes apart (blank, separators), and
// those LaTeX gives a meaning of its own, which would break the image paths
// of the LaTeX document in \includegraphics: pdflatex stops at a name with
// "%", "#", "{", "}", a double quote or "^^", and older versions also at
// "~", "$" and "&".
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
    case '~':
    case '^':
    case '$':
    case '&':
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
