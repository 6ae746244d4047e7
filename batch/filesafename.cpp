#include "batch/filesafename.h"

QString fileSafeName(const QString &name)
{
    QString safe = name;
    for (QChar &c : safe) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')
            || c == QLatin1Char('\n'))
            c = QLatin1Char('_');
    }
    return safe;
}
