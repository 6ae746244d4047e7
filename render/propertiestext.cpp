/*
 * Builds the rich text of a properties panel, for one node or for the whole net. PropertyTable
 * gathers label and value rows: plain values are escaped, while values that are already rich text
 * are inserted as they are. nodePropertiesHtml and netPropertiesHtml put a heading above the
 * table. Each neighbour name becomes a link "neighbour:N", where N is the neighbour's index in the
 * list neighbours(node) returned while the text was built. neighbourIndex turns a clicked link
 * back into that index, so the index only makes sense against the neighbour list of the same node,
 * in the same order.
 */
#include "render/propertiestext.h"

#include "model/arc.h"
#include "model/neighbours.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"

#include <QLocale>
#include <QStringList>

namespace marula {

namespace {

// neighbourLink and neighbourIndex both use this prefix, so changing it here keeps links and their
// parsing in step.
const QString LinkPrefix = QStringLiteral("neighbour:");

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// One row of the table: the label and the value, which is rich text.
class PropertyTable
{
public:
    // Only the label is escaped here; any plain text inside richValue must be escaped by the
    // caller first.
    void add(const QString &label, const QString &richValue)
    {
        m_rows += QStringLiteral("<tr><td valign=\"top\"><i>") + escaped(label)
            + QStringLiteral("</i>&nbsp;</td><td>") + richValue + QStringLiteral("</td></tr>");
    }
    // A plain text value; nothing for a null one.
    void addText(const QString &label, const QString &text, bool preformatted = false)
    {
        // A null string adds no row, while an empty string adds a row with an empty value;
        // nodePropertiesHtml passes QString() for an empty description to drop that row.
        if (text.isNull())
            return;
        QString value = escaped(text);
        // Preformatted values keep their spaces and line breaks inside <pre>; other values keep
        // only their line breaks, as <br />.
        if (preformatted)
            value = QStringLiteral("<pre>") + value + QStringLiteral("</pre>");
        else
            value.replace(QLatin1Char('\n'), QStringLiteral("<br />"));
        add(label, value);
    }
    // Uses the default locale, so grouping follows it; in an English locale 12345 is shown as
    // "12,345".
    void addNumber(const QString &label, qint64 number) { add(label, QLocale().toString(number)); }
    QString html() const { return QStringLiteral("<table cellspacing=\"2\">") + m_rows + QStringLiteral("</table>"); }

private:
    QString m_rows;
};

// A reference transition is reported as such even if it is also silent, and a silent one even if
// it is XOR. A place type outside the three cases falls through to a null string, so the Kind row
// is left out.
QString kindText(const Connectable &node)
{
    switch (node.kind) {
    case Connectable::PlaceKind:
        switch (node.asPlace()->placeType) {
        case Place::Channel:
            return QStringLiteral("Place");
        case Place::Store:
            return QStringLiteral("Store");
        case Place::ReferencePlace:
            return QStringLiteral("Reference place");
        }
        break;
    case Connectable::TransitionKind: {
        const Transition *transition = node.asTransition();
        if (transition->reference)
            return QStringLiteral("Reference transition");
        if (transition->silent)
            return QStringLiteral("Silent transition");
        return transition->transitionType == Transition::Xor ? QStringLiteral("XOR transition")
                                                              : QStringLiteral("AND transition");
    }
    case Connectable::PageKind:
        return node.asTransition()->transitionType == Transition::InlinePage ? QStringLiteral("Inline page")
                                                                              : QStringLiteral("Page");
    }
    return QString();
}

// Ordinary arcs give a null string, so their line in the arc list names no type.
QString arcTypeText(Arc::Type type)
{
    switch (type) {
    case Arc::Ordinary:
        return QString();
    case Arc::Reset:
        return QStringLiteral("reset");
    case Arc::Inhibitor:
        return QStringLiteral("inhibitor");
    case Arc::StoreAccess:
        return QStringLiteral("store access");
    }
    return QString();
}

// The parts always come in the order create, read, update, delete; for example Read|Delete gives
// "read, delete". No flags give an empty string, which the caller avoids by testing the flags
// first.
QString accessText(int flags)
{
    QStringList parts;
    if (flags & Arc::Create)
        parts << QStringLiteral("create");
    if (flags & Arc::Read)
        parts << QStringLiteral("read");
    if (flags & Arc::Update)
        parts << QStringLiteral("update");
    if (flags & Arc::Delete)
        parts << QStringLiteral("delete");
    return parts.join(QStringLiteral(", "));
}

// Gives "(unresolved)" for a null end, plain escaped text for a node that is not among the
// neighbours, and otherwise a link to its index. The const_cast is needed only because the list
// holds non-const pointers.
QString nodeLink(const Connectable *node, const QList<Connectable *> &around)
{
    if (!node)
        return QStringLiteral("(unresolved)");
    const int index = int(around.indexOf(const_cast<Connectable *>(node)));
    const QString text = escaped(node->displayName());
    if (index < 0)
        return text;
    return QStringLiteral("<a href=\"") + neighbourLink(index) + QStringLiteral("\">") + text
        + QStringLiteral("</a>");
}

void addPlaceRows(const Place &place, PropertyTable *table)
{
    if (place.reference)
        table->addText(QStringLiteral("Stands for"), place.reference->displayName());
    table->addNumber(QStringLiteral("Initial marking"), place.initialMarking);
    // The marking term is shown only when it says more than the count: with initial marking 3, a
    // term " 3 " is left out, while "3 + x" is shown.
    if (place.markingText.trimmed() != QString::number(place.initialMarking))
        table->addText(QStringLiteral("Marking term"), place.markingText, true);
    table->addText(QStringLiteral("Sort"), place.sortText, true);
    // Only a final marking of zero or more gets a row.
    if (place.finalMarking >= 0)
        table->addNumber(QStringLiteral("Final marking"), place.finalMarking);
}

void addTransitionRows(const Transition &transition, PropertyTable *table)
{
    if (transition.reference)
        table->addText(QStringLiteral("Stands for"), transition.reference->displayName());
    table->addText(QStringLiteral("Condition"), transition.condition, true);
    table->addText(QStringLiteral("Pre-query"), transition.preQuery, true);
    table->addText(QStringLiteral("Post-query"), transition.postQuery, true);
    if (transition.emitter)
        table->addText(QStringLiteral("Emitter"), QStringLiteral("yes"));
    if (transition.collector)
        table->addText(QStringLiteral("Collector"), QStringLiteral("yes"));
    // The time row appears when either value is non-zero, for example mean 0 with deviation 2; the
    // cost row below follows the same rule.
    if (transition.meanTime != 0 || transition.timeDeviation != 0) {
        table->addText(QStringLiteral("Processing time"),
                       QStringLiteral("mean %1, deviation %2").arg(transition.meanTime).arg(transition.timeDeviation));
    }
    if (transition.fixedCost != 0 || transition.variableCost != 0) {
        table->addText(QStringLiteral("Processing cost"), QStringLiteral("fixed %1, per time unit %2")
                                                              .arg(transition.fixedCost)
                                                              .arg(transition.variableCost));
    }
    if (!transition.roles().isEmpty())
        table->addText(QStringLiteral("Roles"), transition.roles().join(QStringLiteral(", ")));
}

} // namespace

QString neighbourLink(int index)
{
    return LinkPrefix + QString::number(index);
}

// Returns -1 when the prefix is missing, the rest is not a number, or the number is negative:
// "neighbour:7" gives 7, while "neighbour:-2" and "neighbour:x" give -1.
int neighbourIndex(const QString &link)
{
    if (!link.startsWith(LinkPrefix))
        return -1;
    bool ok = false;
    const int index = link.mid(LinkPrefix.size()).toInt(&ok);
    return ok && index >= 0 ? index : -1;
}

QString nodePropertiesHtml(const Connectable &node)
{
    PropertyTable table;
    table.addText(QStringLiteral("Id"), node.id());
    table.addText(QStringLiteral("Name"), node.name().isEmpty() ? QStringLiteral("(none)") : node.name());
    table.addText(QStringLiteral("Kind"), kindText(node));
    // A node without a stored position still shows its coordinates, marked as computed.
    if (node.hasPosition)
        table.addText(QStringLiteral("Position"), QStringLiteral("%1, %2").arg(node.x).arg(node.y));
    else
        table.addText(QStringLiteral("Position"), QStringLiteral("%1, %2 (computed)").arg(node.x).arg(node.y));
    table.addText(QStringLiteral("Description"), node.description().isEmpty() ? QString() : node.description());
    if (const Place *place = node.asPlace())
        addPlaceRows(*place, &table);
    else if (const Transition *transition = node.asTransition())
        addTransitionRows(*transition, &table);
    if (const Page *page = node.asPage()) {
        if (page->subNet) {
            const NetFigures figures = netFigures(*page->subNet);
            table.addText(QStringLiteral("Holds"), QStringLiteral("%1 places, %2 transitions, %3 arcs")
                                                       .arg(figures.places)
                                                       .arg(figures.transitions)
                                                       .arg(figures.arcs));
        }
    }

    // Each neighbour's index in this list is the number its link carries.
    const QList<Connectable *> around = neighbours(node);
    QStringList inputs;
    QStringList outputs;
    QStringList others;
    for (const Connectable *other : around) {
        bool in = false;
        bool out = false;
        // Only ordinary arcs decide the direction. An arc that has a reverse count counts both
        // ways: for node N with arc N→M and reverseCount 1, M is an output because N is the
        // source, and an input because M is the target of a reversed arc, so M appears in both
        // lists.
        for (const Arc *arc : node.arcs) {
            if (arc->arcType != Arc::Ordinary)
                continue;
            in = in || (arc->source == other && arc->target == &node) || (arc->target == other && arc->reverseCount > 0);
            out = out || (arc->target == other && arc->source == &node) || (arc->source == other && arc->reverseCount > 0);
        }
        if (in)
            inputs << nodeLink(other, around);
        if (out)
            outputs << nodeLink(other, around);
        // Neighbours joined only by reset, inhibitor or store-access arcs land here.
        if (!in && !out)
            others << nodeLink(other, around);
    }
    if (!inputs.isEmpty())
        table.add(QStringLiteral("Inputs"), inputs.join(QStringLiteral(", ")));
    if (!outputs.isEmpty())
        table.add(QStringLiteral("Outputs"), outputs.join(QStringLiteral(", ")));
    if (!others.isEmpty())
        table.add(QStringLiteral("Also joined to"), others.join(QStringLiteral(", ")));

    QStringList arcLines;
    // Unlike the neighbour lists, this lists every arc of the node, ordinary or not, together with
    // its details.
    for (const Arc *arc : node.arcs) {
        const bool outgoing = arc->source == &node;
        // The other end may be null, in which case nodeLink shows "(unresolved)".
        const Connectable *other = outgoing ? arc->target : arc->source;
        QString line = (outgoing ? QStringLiteral("to ") : QStringLiteral("from ")) + nodeLink(other, around);
        QStringList details;
        const QString type = arcTypeText(arc->arcType);
        if (!type.isEmpty())
            details << escaped(type);
        if (arc->accessFlags != 0)
            details << escaped(accessText(arc->accessFlags));
        if (!arc->inscription.isEmpty())
            details << QStringLiteral("inscription ") + QStringLiteral("<tt>") + escaped(arc->inscription)
                    + QStringLiteral("</tt>");
        if (arc->reverseCount > 0)
            details << QStringLiteral("both ways");
        if (!arc->id().isEmpty())
            details << QStringLiteral("id ") + escaped(arc->id());
        if (!details.isEmpty())
            line += QStringLiteral(" (") + details.join(QStringLiteral(", ")) + QLatin1Char(')');
        arcLines << line;
    }
    // This row is always present and reads "none" for a node without arcs.
    table.add(QStringLiteral("Arcs"), arcLines.isEmpty() ? QStringLiteral("none") : arcLines.join(QStringLiteral("<br />")));
    return QStringLiteral("<h3>") + escaped(node.displayName()) + QStringLiteral("</h3>") + table.html();
}

QString netPropertiesHtml(const Net &top, const Net *shown)
{
    PropertyTable table;
    const NetFigures figures = netFigures(top);
    // The net is labelled by its name, else by its id, else as "(unnamed)".
    table.addText(QStringLiteral("Net"), top.name.isEmpty() ? (top.id.isEmpty() ? QStringLiteral("(unnamed)") : top.id) : top.name);
    table.addNumber(QStringLiteral("Places"), figures.places);
    table.addNumber(QStringLiteral("Transitions"), figures.transitions);
    table.addNumber(QStringLiteral("Arcs"), figures.arcs);
    table.addNumber(QStringLiteral("Pages"), figures.pages);
    table.addNumber(QStringLiteral("Total marking"), figures.totalMarking);
    table.addText(QStringLiteral("Net type"), top.type.trimmed().isEmpty() ? QStringLiteral("(not stated)") : top.type.trimmed());
    table.addText(QStringLiteral("Written by"),
                  top.writingTool.isEmpty() ? QStringLiteral("(not stated)") : top.writingTool);
    QString html = QStringLiteral("<h3>Net</h3>") + table.html();
    // The second table appears only for a page other than the top net; when shown is null or is
    // the top net, only the net table is given.
    if (shown && shown != &top) {
        PropertyTable page;
        const NetFigures pageFigures = netFigures(*shown);
        page.addNumber(QStringLiteral("Places"), pageFigures.places);
        page.addNumber(QStringLiteral("Transitions"), pageFigures.transitions);
        page.addNumber(QStringLiteral("Arcs"), pageFigures.arcs);
        page.addNumber(QStringLiteral("Pages"), pageFigures.pages);
        html += QStringLiteral("<h3>This page and those below it</h3>") + page.html();
    }
    return html + QStringLiteral("<p><i>Click a node to see its properties.</i></p>");
}

} // namespace marula
