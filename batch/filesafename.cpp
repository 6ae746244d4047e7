#include "batch/filesafename.h"

#include <QCryptographicHash>

namespace marula {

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
    const QByteArray utf8 = safe.toUtf8();
    if (utf8.size() <= MaxFileSafeNameBytes)
        return safe;
    const QByteArray hash =
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).left(8).toHex();
    // Back to the start of the character the cut falls in: UTF-8
    // continuation bytes are 10xxxxxx.
    qsizetype cut = MaxFileSafeNameBytes - 1 - hash.size();
    while (cut > 0 && (uchar(utf8.at(cut)) & 0xc0) == 0x80)
        --cut;
    return QString::fromUtf8(utf8.left(cut)) + QLatin1Char('-') + QString::fromLatin1(hash);
}

} // namespace marula
