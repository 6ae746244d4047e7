#include "render/tooltips.h"

#include "model/arc.h"
#include "model/place.h"
#include "model/transition.h"

#include <QStringList>

namespace marula {

namespace {

// Names, ids, descriptions and queries are plain text inside rich text: a
// "<" or "&" in them must not turn into markup.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// The bold name with the id after it, or the bare id for unnamed elements.
QString head(const Drawable &element)
{
    if (element.name().isEmpty())
        return escaped(element.id());
    return QStringLiteral("<b>") + escaped(element.name()) + QStringLiteral("</b> (")
        + escaped(element.id()) + QLatin1Char(')');
}

// The node a reference stands for: its name with the id, or the bare id.
QString referredText(const Drawable &node)
{
    return node.name().isEmpty() ? node.id() : node.name() + QStringLiteral(" (") + node.id() + QLatin1Char(')');
}

QString tokenText(int tokens)
{
    return tokens == 1 ? QStringLiteral("1 token") : QStringLiteral("%1 tokens").arg(tokens);
}

} // namespace

QString formatSection(const QString &text, const QString &title, bool preformatted)
{
    QString body = escaped(text.trimmed());
    body.replace(QLatin1Char('\n'), QStringLiteral("<br />"));
    if (body.isEmpty())
        return QString();
    QString result;
    if (!title.isEmpty())
        result = QStringLiteral("<br /><i>") + escaped(title) + QStringLiteral("</i><br />");
    if (preformatted)
        return result + QStringLiteral("<pre>") + body + QStringLiteral("</pre><br />");
    return result + body + QStringLiteral("<br />");
}

QString Connectable::toolTip() const
{
    return head(*this) + QStringLiteral("<br />") + formatSection(description(), QString(), false);
}

QString Place::toolTip() const
{
    QString result = Connectable::toolTip();
    if (placeType == ReferencePlace && reference)
        result += formatSection(referredText(*reference), QStringLiteral("Reference to:"), false);
    if (initialMarking > 0)
        result += formatSection(tokenText(initialMarking), QStringLiteral("Initial marking:"), false);
    if (finalMarking >= 0)
        result += formatSection(tokenText(finalMarking), QStringLiteral("Final marking:"), false);
    // The terms of a high-level net in full: their labels may be cut short.
    if (markingText.trimmed() != QString::number(initialMarking))
        result += formatSection(markingText, QStringLiteral("Initial marking:"), true);
    result += formatSection(sortText, QStringLiteral("Sort:"), true);
    return result;
}

QString Transition::toolTip() const
{
    QString result = Connectable::toolTip();
    result += formatSection(condition, QStringLiteral("Condition:"), true);
    if (reference)
        result += formatSection(referredText(*reference), QStringLiteral("Reference to:"), false);
    result += formatSection(preQuery, QStringLiteral("Pre-query:"), true);
    result += formatSection(postQuery, QStringLiteral("Post-query:"), true);
    // Every role is listed here, hidden ones included.
    result += formatSection(roles().join(QLatin1Char('\n')), QStringLiteral("Performed by roles:"), false);
    if (meanTime != 0 || timeDeviation != 0) {
        result += formatSection(QStringLiteral("Mean: %1\nDeviation: %2").arg(meanTime).arg(timeDeviation),
                                QStringLiteral("Processing time:"), false);
    }
    if (fixedCost != 0 || variableCost != 0) {
        result += formatSection(QStringLiteral("Fixed: %1\nPer time unit: %2").arg(fixedCost).arg(variableCost),
                                QStringLiteral("Processing cost:"), false);
    }
    return result;
}

QString Arc::toolTip() const
{
    return head(*this) + formatSection(inscription, QStringLiteral("Inscription:"), true);
}

} // namespace marula
