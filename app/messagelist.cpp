/*
 * Turns one read result into the Messages view's lines. Diagnostics are sorted into the lost and
 * read-past lists by their kind, and notices become fault lines. appendGroup then adds each group
 * that has something to show, with its heading and a count of what the reader did not keep.
 */
#include "app/messagelist.h"

#include "pnml/pnmlreader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace marula {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MessageList", text);
}

QString diagnosticLine(const QString &file, const PnmlDiagnostic &diagnostic)
{
    // A column of zero or less means none is known, so "net.pnml:12:5: text" becomes "net.pnml:12:
    // text".
    if (diagnostic.column > 0)
        return QStringLiteral("%1:%2:%3: %4").arg(file).arg(diagnostic.line).arg(diagnostic.column).arg(diagnostic.message);
    return QStringLiteral("%1:%2: %3").arg(file).arg(diagnostic.line).arg(diagnostic.message);
}

// One group: its heading, its kept lines and how many were not kept.
void appendGroup(QStringList *lines, const QString &heading, const QStringList &kept, qint64 total,
                 const QString &file)
{
    // Raising the total to at least the kept count means "more" is never negative. With a total of
    // 250 and 100 kept, the heading shows 250 and a line reports 150 more.
    total = std::max<qint64>(total, kept.size());
    if (total == 0)
        return;
    // The blank line goes only between groups, never before the first.
    if (!lines->isEmpty())
        lines->append(QString());
    lines->append(heading.arg(QLocale().toString(total)));
    lines->append(kept);
    if (total > kept.size())
        lines->append(tr("%1: %2 more messages were not kept").arg(file).arg(total - kept.size()));
}

} // namespace

QStringList messageLines(const QString &fileName, const PnmlReadResult &result)
{
    const QString file = QFileInfo(fileName).fileName();
    QStringList lost;
    QStringList readPast;
    for (const PnmlDiagnostic &diagnostic : result.diagnostics)
        (diagnostic.kind == PnmlDiagnostic::ReadPast ? readPast : lost).append(diagnosticLine(file, diagnostic));

    QStringList lines;
    QStringList faults;
    for (const QString &notice : result.notices)
        faults.append(QStringLiteral("%1: %2").arg(file, notice));
    // Faults pass their own size as the total, so this group never gets a "not kept" line.
    appendGroup(&lines, tr("Problems in the file (%1):"), faults, faults.size(), file);
    appendGroup(&lines, tr("Not understood, their meaning is lost (%1):"), lost, result.diagnosticCount, file);
    appendGroup(&lines, tr("Read past on purpose, nothing of the net is lost (%1):"), readPast, result.readPastCount,
                file);
    // Reached only when all three groups were empty.
    if (lines.isEmpty())
        lines << tr("%1: read completely, nothing to report").arg(file);
    return lines;
}

} // namespace marula
