#pragma once

#include "batch/batchdocument.h"
#include "batch/batchjob.h"

#include <QList>
#include <QString>

class QTextStream;

namespace marula {

class Connectable;
class Net;
class Transition;

// The text with LaTeX's special characters escaped, trimmed at both ends.
// Line feeds become blanks in single-line mode (titles, captions) and
// forced line breaks in multi-line mode (descriptions, set members, roles).
QString latexEscape(const QString &text, bool singleLine);

// One line naming the nodes under a bold heading, such as
// "{\bf Pre-set} In, Out\\" and a line feed; empty when there are no nodes.
// Each node is shown by its name, or its id when the name is empty.
QString nodeListLine(const QString &heading, const QList<Connectable *> &nodes, const QString &separator);

// The document a conversion run writes beside its images when LaTeX output
// is on: one figure per exported net, each optionally with a section and the
// details of its transitions. Images are referenced relative to the
// document's directory and without extension, so LaTeX picks the PDF (or
// EPS) written for it.
class LatexWriter : public BatchDocument
{
public:
    // `outputDir` is the directory the images go to, as the run writes into
    // it (empty for the current directory).
    LatexWriter(const BatchJob::Latex &options, const QString &outputDir);

    void writeLatexPreamble(QTextStream &out) const;
    // `name` is the net's name; its images are named `fileName`, or
    // fileSafeName(name) when that is empty.
    void writeLatexNetBlock(QTextStream &out, const Net *net, const QString &name,
                            const QString &fileName = QString()) const;
    void writeLatexEnd(QTextStream &out) const;

    // The path of a net's images relative to the document, "/" separated,
    // without extension; `name` is made file-safe, `fileName` is.
    QString imageReference(const QString &name) const;
    QString imageFileReference(const QString &fileName) const;

    void writePreamble(QTextStream &out) override { writeLatexPreamble(out); }
    void writeNetBlock(QTextStream &out, const Net *net, const QString &name, const QString &fileName) override
    {
        writeLatexNetBlock(out, net, name, fileName);
    }
    void writeEnd(QTextStream &out) override { writeLatexEnd(out); }

private:
    bool printsTransitions() const;
    QString transitionText(const Transition *transition) const;

    BatchJob::Latex m_options;
    QString m_outputDir;
};

} // namespace marula
