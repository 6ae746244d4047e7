/*
 * Turns one net into Graphviz DOT text in memory and hands it to OutputFile in a single write.
 * dotText first finds the largest y among the nodes, which is used to flip the page. It then gives
 * every node a unique quoted name and writes its shape, label, size and pinned position. Arcs come
 * last and refer to nodes only through those names; an arc whose ends are missing or are not nodes
 * of this net is left out.
 */
#include "export/dotwriter.h"

#include "export/outputfile.h"
#include "export/writerhelpers.h"
#include "model/arc.h"
#include "model/connectable.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace marula {

namespace {

// The size of a node whose file gave none, as the layout takes it.
constexpr int FallbackNodeSize = 32;
constexpr double PointsPerInch = 72.0;

// A DOT string: quoted, its quotes and backslashes escaped, line breaks as
// DOT's own.
QString quoted(const QString &text)
{
    QString result;
    result.reserve(text.size() + 2);
    result += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            result += QLatin1Char('\\');
        if (c == QLatin1Char('\n')) {
            result += QLatin1String("\\n");
            continue;
        }
        if (c == QLatin1Char('\r'))
            continue;
        result += c;
    }
    result += QLatin1Char('"');
    return result;
}

// Graphviz takes sizes in inches and layout units count as points, so a width of 36 gives
// "0.5000"; a width of 0 or less falls back to 32, giving "0.4444".
QString inches(int units)
{
    return QString::number((units > 0 ? units : FallbackNodeSize) / PointsPerInch, 'f', 4);
}

// The name the graph is given: the page's, or the net's.
QString graphName(const Net &net)
{
    // The net is looked for among its parent's pages by sub-net; when no page holds it, or it has
    // no parent, the name is used, or the id when the name is empty.
    if (net.parent) {
        for (const Page *page : net.parent->pages) {
            if (page->subNet.get() == &net)
                return page->displayName();
        }
    }
    return net.name.isEmpty() ? net.id : net.name;
}

QString nodeAttributes(const Connectable &node, int top)
{
    QStringList attributes;
    switch (node.kind) {
    case Connectable::PlaceKind: {
        const Place *place = node.asPlace();
        attributes << QStringLiteral("shape=%1").arg(place->placeType == Place::Store ? QStringLiteral("cylinder")
                                                                                     : QStringLiteral("circle"));
        if (place->placeType == Place::ReferencePlace)
            attributes << QStringLiteral("style=dashed");
        // Marking text, when present, wins over the count; a count of 0 with no text leaves the
        // circle blank.
        QString marking = place->initialMarking > 0 ? QString::number(place->initialMarking) : QString();
        if (!place->markingText.isEmpty())
            marking = place->markingText;
        attributes << QStringLiteral("label=%1").arg(quoted(marking));
        break;
    }
    case Connectable::TransitionKind:
        attributes << QStringLiteral("shape=box") << QStringLiteral("label=\"\"");
        break;
    case Connectable::PageKind:
        attributes << QStringLiteral("shape=box") << QStringLiteral("peripheries=2") << QStringLiteral("label=\"\"");
        break;
    }
    // The test is on the display name, but the outside label shows the name, or the id when the
    // name is empty.
    if (!node.displayName().isEmpty())
        attributes << QStringLiteral("xlabel=%1").arg(quoted(node.name().isEmpty() ? node.id() : node.name()));
    attributes << QStringLiteral("width=%1").arg(inches(node.width))
               << QStringLiteral("height=%1").arg(inches(node.height)) << QStringLiteral("fixedsize=true");
    // Graphviz counts y upwards: the page is turned over its lowest node.
    attributes << QStringLiteral("pos=\"%1,%2!\"").arg(node.x).arg(top - node.y);
    return attributes.join(QStringLiteral(", "));
}

QString arcAttributes(const Arc &arc)
{
    QStringList attributes;
    if (!arc.id().isEmpty())
        attributes << QStringLiteral("id=%1").arg(quoted(arc.id()));
    QString text = arc.inscription;
    switch (arc.arcType) {
    case Arc::Ordinary:
        // Only an arc taken both ways gets two heads; one taken only in reverse is turned around
        // in dotText instead.
        if (arc.count > 0 && arc.reverseCount > 0)
            attributes << QStringLiteral("dir=both");
        break;
    case Arc::Inhibitor:
        attributes << QStringLiteral("arrowhead=odot");
        break;
    case Arc::Reset:
        attributes << QStringLiteral("arrowhead=normalnormal");
        break;
    case Arc::StoreAccess: {
        attributes << QStringLiteral("style=dashed") << QStringLiteral("arrowhead=none");
        QString letters;
        // Letters always come in C, R, U, D order; Read and Update with the inscription "x" give
        // the label "RU x".
        for (const auto &[flag, letter] : { std::pair{ int(Arc::Create), 'C' }, std::pair{ int(Arc::Read), 'R' },
                                            std::pair{ int(Arc::Update), 'U' }, std::pair{ int(Arc::Delete), 'D' } }) {
            if (arc.accessFlags & flag)
                letters += QLatin1Char(letter);
        }
        text = text.isEmpty() ? letters : letters + QLatin1Char(' ') + text;
        break;
    }
    }
    if (!text.isEmpty())
        attributes << QStringLiteral("label=%1").arg(quoted(text));
    return attributes.join(QStringLiteral(", "));
}

QByteArray dotText(const Net &net)
{
    int top = 0;
    for (const Connectable *node : net.nodes)
        top = std::max(top, node->y);
    QString text = QStringLiteral("digraph %1 {\n").arg(quoted(graphName(net)));
    text += QStringLiteral("  graph [splines=true, overlap=true, outputorder=edgesfirst];\n");
    text += QStringLiteral("  node [fontsize=10];\n  edge [fontsize=10, arrowsize=0.7];\n");
    // Nodes go by their ids; one without an id, or with the id of a node
    // before it, by its place in the page, so that no two become one.
    QHash<const Connectable *, QString> names;
    QSet<QString> taken;
    for (qsizetype i = 0; i < net.nodes.size(); ++i) {
        const Connectable *node = net.nodes.at(i);
        QString name = node->id();
        // The fallback counts from 1 by position in the page: ids "a", "a", "" become "a", "node
        // 2", "node 3".
        if (name.isEmpty() || taken.contains(name))
            name = QStringLiteral("node %1").arg(i + 1);
        taken.insert(name);
        names.insert(node, name);
        text += QStringLiteral("  %1 [%2];\n").arg(quoted(name), nodeAttributes(*node, top));
    }
    for (const Arc *arc : net.arcs) {
        if (!arc->source || !arc->target)
            continue;
        // An arc only ever taken against its direction points that way.
        const bool backwards = arc->arcType == Arc::Ordinary && arc->count == 0 && arc->reverseCount > 0;
        const Connectable *from = backwards ? arc->target : arc->source;
        const Connectable *to = backwards ? arc->source : arc->target;
        // An arc whose end is not a node of this net has no name to point to.
        if (!names.contains(from) || !names.contains(to))
            continue;
        text += QStringLiteral("  %1 -> %2 [%3];\n").arg(quoted(names.value(from)), quoted(names.value(to)),
                                                        arcAttributes(*arc));
    }
    text += QStringLiteral("}\n");
    return text.toUtf8();
}

} // namespace

bool writeDot(const Net *net, const QString &path, QString *error)
{
    static const char function[] = "Export::writeDOT";
    OutputFile file(path);
    // When the file cannot be opened, the reason has already gone to `error` and the log, and
    // nothing is written.
    if (!Export::openForWriting(file, function, path, error))
        return false;
    // The byte count is not looked at here; commitChecked decides whether the file replaces the
    // old one.
    file.device()->write(dotText(*net));
    return Export::commitChecked(file, function, path, error);
}

} // namespace marula
