#pragma once

#include "batch/batchobserver.h"

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

namespace marula {

// Records what a run logs ("H " before headings, "E " before errors) and
// its progress, and answers its replace questions from `answers` (yes once
// they are used up), recording each question.
class ScriptedObserverBase : public BatchObserver
{
public:
    void log(LogStyle style, const QString &text) override
    {
        const char *mark = style == LogStyle::Heading ? "H " : style == LogStyle::Error ? "E " : "";
        lines.append(QString::fromLatin1(mark) + text);
    }
    void progress(int percent) override { progressValues.append(percent); }
    bool replaceFile(const QString &path, FileKind kind) override
    {
        questions.append((kind == FileKind::Document ? QStringLiteral("replace document ") : QStringLiteral("replace "))
                         + QFileInfo(path).fileName());
        return nextAnswer();
    }

    bool nextAnswer() { return answers.isEmpty() || answers.takeFirst(); }

    QStringList lines;
    QList<int> progressValues;
    QStringList questions;
    QList<bool> answers;
};

} // namespace marula
