#include "batch/latexwriter.h"

#include "batch/filesafename.h"
#include "model/connectable.h"
#include "model/net.h"
#include "model/transition.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

namespace marula {

namespace {

const QLatin1String ListingBegin("\\begin{lstlisting}[breaklines=true,breakatwhitespace=true,columns=flexible]\n");
const QLatin1String ListingEnd("\\end{lstlisting}");
// The listings' escape character (set in the preamble): what stands between
// two of them is typeset by LaTeX itself.
const QChar ListingEscape = QLatin1Char('`');

// The query for a listing, shown as stored. Three things go to LaTeX through
// the escape character instead: the words that would end the listing (their
// backslash), so a query cannot have the rest of it read as LaTeX commands;
// characters outside ASCII, whose UTF-8 bytes listings would take apart; and
// the escape character itself.
QString listingText(const QString &query)
{
    QString text;
    text.reserve(query.size());
    for (qsizetype i = 0; i < query.size(); ++i) {
        const QChar c = query.at(i);
        if (c == QLatin1Char('\\') && QStringView(query).mid(i).startsWith(ListingEnd)) {
            text += QLatin1String("`\\textbackslash`");
        } else if (c == ListingEscape) {
            text += QLatin1String("`\\textasciigrave`");
        } else if (c.unicode() > 0x7f) {
            text += ListingEscape;
            text += c;
            if (c.isHighSurrogate() && i + 1 < query.size())
                text += query.at(++i);
            text += ListingEscape;
        } else {
            text += c;
        }
    }
    return text;
}

// A query exactly as stored, in a listing of its own under a bold heading.
QString queryListing(const QString &heading, const QString &query)
{
    QString text = QStringLiteral("{\\bf ") + heading + QStringLiteral("}\n") + ListingBegin;
    text += listingText(query);
    text += QLatin1Char('\n') + ListingEnd + QLatin1Char('\n');
    return text;
}

} // namespace

QString latexEscape(const QString &text, bool singleLine)
{
    const QString trimmed = text.trimmed();
    QString escaped;
    escaped.reserve(trimmed.size() + trimmed.size() / 4);
    // Right after a forced line break, LaTeX would read "[" as the break's
    // optional length and "*" as its star; an empty group keeps them text.
    bool lineStart = false;
    for (const QChar c : trimmed) {
        if (lineStart && c != QLatin1Char(' ') && c != QLatin1Char('\t')) {
            if (c == QLatin1Char('[') || c == QLatin1Char('*'))
                escaped += QLatin1String("{}");
            lineStart = false;
        }
        switch (c.unicode()) {
        case '\\': escaped += QLatin1String("\\textbackslash "); break;
        case '_': escaped += QLatin1String("\\_"); break;
        case '{': escaped += QLatin1String("\\{"); break;
        case '}': escaped += QLatin1String("\\}"); break;
        case '$': escaped += QLatin1String("\\$"); break;
        case '#': escaped += QLatin1String("\\#"); break;
        case '&': escaped += QLatin1String("\\&"); break;
        // LaTeX's comment sign: unescaped it would swallow the rest of the line,
        // a caption's closing brace included.
        case '%': escaped += QLatin1String("\\%"); break;
        case '<': escaped += QLatin1String("\\textless "); break;
        case '>': escaped += QLatin1String("\\textgreater "); break;
        case '|': escaped += QLatin1String("\\textbar "); break;
        case '~': escaped += QLatin1String("\\textasciitilde "); break;
        case '^': escaped += QLatin1String("\\textasciicircum "); break;
        case '\n':
            if (singleLine) {
                escaped += QLatin1Char(' ');
            } else {
                escaped += QLatin1String("\\\\\n");
                lineStart = true;
            }
            break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

QString nodeListLine(const QString &heading, const QList<Connectable *> &nodes, const QString &separator)
{
    if (nodes.isEmpty())
        return QString();
    QStringList names;
    names.reserve(nodes.size());
    for (const Connectable *node : nodes)
        names.append(latexEscape(node->displayName(), false));
    return QStringLiteral("{\\bf ") + heading + QStringLiteral("} ") + names.join(separator)
           + QStringLiteral("\\\\\n");
}

LatexWriter::LatexWriter(const BatchJob::Latex &options, const QString &outputDir)
    : m_options(options)
    , m_outputDir(outputDir)
{
}

bool LatexWriter::printsTransitions() const
{
    return m_options.printDescriptions || m_options.printQueries || m_options.printRoles
           || m_options.printPrePostsets;
}

QString LatexWriter::imageReference(const QString &name) const
{
    return imageFileReference(fileSafeName(name));
}

QString LatexWriter::imageFileReference(const QString &fileName) const
{
    const QString document = QFileInfo(m_options.file).absolutePath();
    const QString images = QFileInfo(m_outputDir + fileName).absoluteFilePath();
    return QDir(document).relativeFilePath(images);
}

void LatexWriter::writeLatexPreamble(QTextStream &out) const
{
    out << "\\documentclass[10pt]{article}\n"
           "\\usepackage{a4wide}\n"
           "\\usepackage{graphicx}\n";
    if (m_options.printQueries) {
        out << "\\usepackage{listings}\n"
               "\n"
               "\\lstset{language=SQL,morekeywords={TRUNCATE},sensitive=true,escapechar=`}\n";
    }
    out << "\n"
           "\\begin{document}\n";
}

void LatexWriter::writeLatexNetBlock(QTextStream &out, const Net *net, const QString &name,
                                     const QString &fileName) const
{
    const QString title = latexEscape(name, true);
    const QString images = fileName.isEmpty() ? imageReference(name) : imageFileReference(fileName);
    const bool transitions = printsTransitions();
    if (transitions)
        out << "\\section{" << title << "}\n";
    out << "\\begin{figure}[h]\n"
           "  \\begin{center}\n"
           "    \\includegraphics"
        << (m_options.textWidth ? "[width=\\textwidth]" : "") << '{' << images << "}\n"
        << "    \\caption{" << title << "}\n"
        << "  \\end{center}\n"
           "\\end{figure}\n";
    if (transitions) {
        for (const Connectable *node : net->nodes) {
            const Transition *transition = node->asTransition();
            if (!transition)
                continue;
            const QString text = transitionText(transition);
            if (!text.isEmpty())
                out << "\\subsection{" << latexEscape(node->displayName(), true) << "}\n" << text;
        }
    }
    out << "\\clearpage\n"
           "\n";
}

void LatexWriter::writeLatexEnd(QTextStream &out) const
{
    out << "\\end{document}\n";
}

QString LatexWriter::transitionText(const Transition *transition) const
{
    const QString separator = QStringLiteral(", ");
    QString text;
    if (m_options.printDescriptions) {
        // A description of blanks alone would leave a line of nothing but a
        // line break, which LaTeX refuses.
        const QString description = latexEscape(transition->description(), false);
        if (!description.isEmpty())
            text += description + QStringLiteral("\\\\\n");
    }
    if (m_options.printQueries) {
        if (!transition->preQuery.isEmpty())
            text += queryListing(QStringLiteral("Prequery"), transition->preQuery);
        if (!transition->postQuery.isEmpty())
            text += queryListing(QStringLiteral("Postquery"), transition->postQuery);
    }
    if (m_options.printPrePostsets) {
        text += nodeListLine(QStringLiteral("Pre-set"), transition->preset(), separator);
        text += nodeListLine(QStringLiteral("Post-set"), transition->postset(), separator);
        text += nodeListLine(QStringLiteral("Stores"), transition->stores(), separator);
        text += nodeListLine(QStringLiteral("Inhibited by"), transition->inhibitors(), separator);
        text += nodeListLine(QStringLiteral("Resets"), transition->resets(), separator);
    }
    if (m_options.printRoles && !transition->roles().isEmpty())
        text += QStringLiteral("{\\bf Roles} ") + latexEscape(transition->roles().join(separator), false)
                + QStringLiteral("\\\\\n");
    return text;
}

} // namespace marula
