#include "export/pnmlwriter.h"

#include "export/outputfile.h"
#include "export/writerhelpers.h"
#include "model/arc.h"
#include "model/comment.h"
#include "model/connectable.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"

#include <QPair>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <functional>
#include <vector>

namespace marula {

namespace {

const QString PnmlNamespace = QStringLiteral("http://www.pnml.org/version-2009/grammar/pnml");
const QString PtNetType = QStringLiteral("http://www.pnml.org/version-2009/grammar/ptnet");
const QString ToolName = QStringLiteral("Marula");

// An arc the reader adds one level up for an arc at a reference place: it
// derives it again from the arc below, so it is not written.
bool isDerivedArc(const Arc &arc)
{
    static const QRegularExpression derived(QStringLiteral("_fake\\d+$"));
    const bool atPage = (arc.source && arc.source->asPage()) || (arc.target && arc.target->asPage());
    if (!atPage || arc.id().isEmpty())
        return false;
    const QStringList ids = arc.id().split(QLatin1Char(','));
    return std::all_of(ids.cbegin(), ids.cend(), [](const QString &id) { return derived.match(id).hasMatch(); });
}

// The letters a store-access arc's kind is written with.
QString accessLetters(int flags)
{
    QString letters;
    if (flags & Arc::Create)
        letters += QLatin1Char('c');
    if (flags & Arc::Read)
        letters += QLatin1Char('r');
    if (flags & Arc::Update)
        letters += QLatin1Char('u');
    if (flags & Arc::Delete)
        letters += QLatin1Char('d');
    return letters;
}

// An element of a toolspecific block, built before the block is written so
// that an empty block is never written.
struct XmlElement {
    QString name;
    QList<QPair<QString, QString>> attributes;
    // Written as the element's text when not null.
    QString text;
    std::vector<XmlElement> children;
};

// <element><text>text</text></element>, the form of every label.
XmlElement label(const QString &element, const QString &text)
{
    XmlElement result{ element, {}, QString(), {} };
    result.children.push_back({ QStringLiteral("text"), {}, text.isNull() ? QLatin1String("") : text, {} });
    return result;
}

XmlElement point(const QString &element, const QPoint &at)
{
    return { element,
             { { QStringLiteral("x"), QString::number(at.x()) }, { QStringLiteral("y"), QString::number(at.y()) } },
             QString(),
             {} };
}

using Elements = std::vector<XmlElement>;

class DocumentWriter
{
public:
    explicit DocumentWriter(QIODevice *device) : m_xml(device) { m_xml.setAutoFormatting(true); }

    void write(const QList<const Net *> &nets)
    {
        m_xml.writeStartDocument();
        m_xml.writeStartElement(QStringLiteral("pnml"));
        m_xml.writeDefaultNamespace(PnmlNamespace);
        for (const Net *net : nets) {
            if (net)
                writeNet(*net);
        }
        m_xml.writeEndElement();
        m_xml.writeEndDocument();
    }

    bool hasError() const { return m_xml.hasError(); }

private:
    void writeNet(const Net &net)
    {
        // High-level nets name their labels apart: "hlinscription" where a
        // P/T net has "inscription".
        m_highLevel = net.isHighLevel();
        m_xml.writeStartElement(QStringLiteral("net"));
        if (!net.id.isNull())
            m_xml.writeAttribute(QStringLiteral("id"), net.id);
        m_xml.writeAttribute(QStringLiteral("type"), net.type.isEmpty() ? PtNetType : net.type);
        if (!net.name.isNull())
            writeElement(label(QStringLiteral("name"), net.name));
        // Roles come before the transitions that name them.
        writeToolBlock(roles(net));
        writeLevel(net, /*top=*/true);
        m_xml.writeEndElement();
    }

    // The content of one level: its nodes and arcs in the model's order,
    // which the reader keeps, then its comments and final markings.
    void writeLevel(const Net &net, bool top)
    {
        bool rolesWritten = top || net.roles.isEmpty();
        writeRaw(net.rawDeclarations);
        for (const Connectable *node : net.nodes) {
            writeNode(net, *node);
            // A page's roles are read once one of its nodes has closed.
            if (!rolesWritten) {
                writeToolBlock(roles(net));
                rolesWritten = true;
            }
        }
        for (const Arc *arc : net.arcs) {
            if (!isDerivedArc(*arc))
                writeArc(*arc);
        }
        Elements block;
        for (const Comment *comment : net.comments)
            block.push_back(commentElement(*comment));
        if (top)
            addFinalMarkings(net, &block);
        writeToolBlock(std::move(block));
    }

    void writeNode(const Net &net, const Connectable &node)
    {
        switch (node.kind) {
        case Connectable::PlaceKind:
            writePlace(net, *node.asPlace());
            break;
        case Connectable::TransitionKind:
            writeTransition(net, *node.asTransition());
            break;
        case Connectable::PageKind:
            writePage(net, *node.asPage());
            break;
        }
    }

    void writePlace(const Net &net, const Place &place)
    {
        const bool reference = place.placeType == Place::ReferencePlace && place.reference;
        m_xml.writeStartElement(reference ? QStringLiteral("referencePlace") : QStringLiteral("place"));
        m_xml.writeAttribute(QStringLiteral("id"), place.id());
        if (reference)
            m_xml.writeAttribute(QStringLiteral("ref"), place.reference->id());
        writeName(place);
        writeNodeGraphics(net, place);
        if (place.initialMarking > 0)
            writeElement(label(QStringLiteral("initialMarking"), QString::number(place.initialMarking)));
        if (!place.rawLabels.isNull()) {
            writeRaw(place.rawLabels);
        } else {
            if (!place.markingText.isNull())
                writeElement(label(QStringLiteral("hlinitialMarking"), place.markingText));
            if (!place.sortText.isNull())
                writeElement(label(QStringLiteral("type"), place.sortText));
        }
        Elements block;
        if (place.placeType == Place::Store)
            block.push_back(label(QStringLiteral("type"), QStringLiteral("store")));
        if (place.uncolored == 0)
            block.push_back(label(QStringLiteral("tokencasesensitive"), QStringLiteral("true")));
        addDescription(place, &block);
        if (place.pathPoints) {
            XmlElement path{ QStringLiteral("pathgraphics"), {}, QString(), {} };
            for (const QPoint &at : std::as_const(*place.pathPoints))
                path.children.push_back(point(QStringLiteral("position"), at));
            block.push_back(std::move(path));
        }
        writeToolBlock(std::move(block));
        m_xml.writeEndElement();
    }

    void writeTransition(const Net &net, const Transition &transition)
    {
        const bool reference = transition.reference != nullptr;
        m_xml.writeStartElement(reference ? QStringLiteral("referenceTransition") : QStringLiteral("transition"));
        m_xml.writeAttribute(QStringLiteral("id"), transition.id());
        if (reference)
            m_xml.writeAttribute(QStringLiteral("ref"), transition.reference->id());
        writeName(transition);
        writeNodeGraphics(net, transition);
        if (!transition.rawLabels.isNull())
            writeRaw(transition.rawLabels);
        else if (!transition.condition.isNull())
            writeElement(label(QStringLiteral("condition"), transition.condition));
        Elements block;
        if (transition.transitionType == Transition::Xor)
            block.push_back(label(QStringLiteral("type"), QStringLiteral("xor")));
        if (!transition.preQuery.isNull())
            block.push_back(label(QStringLiteral("prequery"), transition.preQuery));
        if (!transition.postQuery.isNull())
            block.push_back(label(QStringLiteral("postquery"), transition.postQuery));
        addDescription(transition, &block);
        if (transition.emitter)
            block.push_back(label(QStringLiteral("emitter"), QStringLiteral("true")));
        if (transition.collector)
            block.push_back(label(QStringLiteral("collector"), QStringLiteral("true")));
        addTimes(transition, &block);
        addActors(net, transition, &block);
        writeToolBlock(std::move(block));
        if (transition.silent)
            writeSilentMark();
        m_xml.writeEndElement();
    }

    // A silent step is marked as process-mining tools write and read it, so
    // that it stays silent for them and for us whatever its name and
    // whoever wrote the file.
    void writeSilentMark()
    {
        m_xml.writeEmptyElement(QStringLiteral("toolspecific"));
        m_xml.writeAttribute(QStringLiteral("tool"), QStringLiteral("ProM"));
        m_xml.writeAttribute(QStringLiteral("version"), QStringLiteral("6.4"));
        m_xml.writeAttribute(QStringLiteral("activity"), QStringLiteral("$invisible$"));
    }

    void writePage(const Net &net, const Page &page)
    {
        m_xml.writeStartElement(QStringLiteral("page"));
        m_xml.writeAttribute(QStringLiteral("id"), page.id());
        writeName(page);
        writeNodeGraphics(net, page);
        Elements block;
        if (page.transitionType == Transition::InlinePage)
            block.push_back(label(QStringLiteral("inline"), QStringLiteral("true")));
        addDescription(page, &block);
        writeToolBlock(std::move(block));
        if (page.subNet)
            writeLevel(*page.subNet, /*top=*/false);
        m_xml.writeEndElement();
    }

    // An arc the reader merged from parallel arcs of the file is written as
    // those arcs again: `count` of them in its direction and `reverseCount`
    // against it (an arc of another kind, whose merged arcs are not counted:
    // one for each of its ids), the first with its name and inscription, so
    // that reading the file merges them back into it.
    void writeArc(const Arc &arc)
    {
        if (!arc.source || !arc.target)
            return;
        const QStringList ids = arc.id().split(QLatin1Char(','));
        int forward = 1;
        int backward = 0;
        if (arc.arcType != Arc::Ordinary) {
            forward = std::max(1, int(ids.size()));
        } else if (arc.count + arc.reverseCount > 0) {
            forward = arc.count;
            backward = arc.reverseCount;
        }
        const bool split = ids.size() == forward + backward;
        // The labels as read of the arcs merged into this one go one to each
        // arc again; when the arcs cannot be told apart, the joined text is
        // written instead.
        QStringList rawParts;
        if (!arc.rawLabels.isNull()) {
            rawParts = arc.rawLabels.get().split(Arc::RawLabelSeparator);
            if (rawParts.size() > 1 && (!split || rawParts.size() != forward + backward))
                rawParts.clear();
        }
        Elements block;
        switch (arc.arcType) {
        case Arc::Ordinary:
            break;
        case Arc::Reset:
            block.push_back(label(QStringLiteral("type"), QStringLiteral("reset")));
            break;
        case Arc::Inhibitor:
            block.push_back(label(QStringLiteral("type"), QStringLiteral("inhibitor")));
            break;
        case Arc::StoreAccess:
            block.push_back(label(QStringLiteral("type"), accessLetters(arc.accessFlags)));
            break;
        }
        for (int i = 0; i < forward + backward; ++i) {
            const bool reversed = i >= forward;
            m_xml.writeStartElement(QStringLiteral("arc"));
            m_xml.writeAttribute(QStringLiteral("id"), split ? ids.at(i) : i == 0 ? arc.id() : QString());
            m_xml.writeAttribute(QStringLiteral("source"), (reversed ? arc.target : arc.source)->id());
            m_xml.writeAttribute(QStringLiteral("target"), (reversed ? arc.source : arc.target)->id());
            if (i == 0)
                writeArcLabels(arc, rawParts);
            else if (i < rawParts.size())
                writeRaw(rawParts.at(i));
            if (!arc.bendPoints().isEmpty()) {
                m_xml.writeStartElement(QStringLiteral("graphics"));
                // In the arc's own order for every copy, reversed ones too:
                // the reader merges only arcs of the same bend points.
                for (const QPoint &at : arc.bendPoints())
                    writeElement(point(QStringLiteral("position"), at));
                m_xml.writeEndElement();
            }
            writeToolBlock(Elements(block));
            m_xml.writeEndElement();
        }
    }

    // `raw`: the labels as read of each arc merged into this one (the first
    // is written here), or none to write the inscription's text.
    void writeArcLabels(const Arc &arc, const QStringList &raw)
    {
        if (!arc.name().isNull())
            writeElement(label(QStringLiteral("name"), arc.name()));
        if (!raw.isEmpty())
            writeRaw(raw.first());
        else if (!arc.inscription.isNull())
            writeElement(label(m_highLevel ? QStringLiteral("hlinscription") : QStringLiteral("inscription"),
                               arc.inscription));
    }

    static XmlElement commentElement(const Comment &comment)
    {
        XmlElement result{ QStringLiteral("comment"), { { QStringLiteral("id"), comment.id() } }, QString(), {} };
        if (!comment.text().isNull())
            result.children.push_back(label(QStringLiteral("description"), comment.text()));
        XmlElement graphics{ QStringLiteral("graphics"), {}, QString(), {} };
        graphics.children.push_back(point(QStringLiteral("position"), QPoint(comment.x, comment.y)));
        if (comment.width >= 0 && comment.height >= 0)
            graphics.children.push_back(point(QStringLiteral("dimension"), QPoint(comment.width, comment.height)));
        result.children.push_back(std::move(graphics));
        return result;
    }

    // The marking a process-mining export expects at the end, for every
    // place of the net that has one.
    static void addFinalMarkings(const Net &net, Elements *block)
    {
        XmlElement marking{ QStringLiteral("marking"), {}, QString(), {} };
        const std::function<void(const Net &)> collect = [&](const Net &level) {
            for (const Connectable *node : level.nodes) {
                if (const Place *place = node->asPlace(); place && place->finalMarking >= 0) {
                    XmlElement entry = label(QStringLiteral("place"), QString::number(place->finalMarking));
                    entry.attributes.append({ QStringLiteral("idref"), place->id() });
                    marking.children.push_back(std::move(entry));
                } else if (const Page *page = node->asPage(); page && page->subNet) {
                    collect(*page->subNet);
                }
            }
        };
        collect(net);
        if (marking.children.empty())
            return;
        XmlElement markings{ QStringLiteral("finalmarkings"), {}, QString(), {} };
        markings.children.push_back(std::move(marking));
        block->push_back(std::move(markings));
    }

    static Elements roles(const Net &net)
    {
        if (net.roles.isEmpty())
            return {};
        XmlElement list{ QStringLiteral("roles"), {}, QString(), {} };
        for (auto it = net.roles.cbegin(); it != net.roles.cend(); ++it) {
            XmlElement role{ QStringLiteral("role"), { { QStringLiteral("id"), it.key() } }, QString(), {} };
            role.children.push_back(label(QStringLiteral("name"), it.value()));
            list.children.push_back(std::move(role));
        }
        Elements result;
        result.push_back(std::move(list));
        return result;
    }

    // A transition's roles by the ids its net gives them.
    static void addActors(const Net &net, const Transition &transition, Elements *block)
    {
        if (transition.roles().isEmpty())
            return;
        XmlElement actor{ QStringLiteral("actor"), {}, QString(), {} };
        for (const QString &role : transition.roles())
            actor.children.push_back({ QStringLiteral("role"), { { QStringLiteral("ref"), net.roles.key(role, role) } },
                                       QString(), {} });
        block->push_back(std::move(actor));
    }

    static void addTimes(const Transition &transition, Elements *block)
    {
        const auto group = [block](const QString &name, const QString &first, int firstValue, const QString &second,
                                   int secondValue) {
            if (firstValue <= 0 && secondValue <= 0)
                return;
            XmlElement element{ name, {}, QString(), {} };
            if (firstValue > 0)
                element.children.push_back(label(first, QString::number(firstValue)));
            if (secondValue > 0)
                element.children.push_back(label(second, QString::number(secondValue)));
            block->push_back(std::move(element));
        };
        group(QStringLiteral("processingtime"), QStringLiteral("mean"), transition.meanTime,
              QStringLiteral("deviation"), transition.timeDeviation);
        group(QStringLiteral("cost"), QStringLiteral("fixed"), transition.fixedCost, QStringLiteral("variable"),
              transition.variableCost);
    }

    static void addDescription(const Connectable &node, Elements *block)
    {
        if (!node.description().isNull())
            block->push_back(label(QStringLiteral("description"), node.description()));
    }

    void writeName(const Drawable &element)
    {
        if (!element.name().isNull())
            writeElement(label(QStringLiteral("name"), element.name()));
    }

    // The position shown on screen: the file's, or the computed one of a
    // page that was laid out. A node of a page that was not laid out keeps
    // having none, so that reading the file lays it out again.
    void writeNodeGraphics(const Net &net, const Connectable &node)
    {
        const bool position = node.hasPosition || net.laidOut;
        const bool size = node.width >= 0 && node.height >= 0;
        if (!position && !size)
            return;
        m_xml.writeStartElement(QStringLiteral("graphics"));
        if (position)
            writeElement(point(QStringLiteral("position"), QPoint(node.x, node.y)));
        if (size)
            writeElement(point(QStringLiteral("dimension"), QPoint(node.width, node.height)));
        m_xml.writeEndElement();
    }

    void writeElement(const XmlElement &element)
    {
        m_xml.writeStartElement(element.name);
        for (const auto &attribute : element.attributes)
            m_xml.writeAttribute(attribute.first, attribute.second);
        if (!element.text.isNull())
            m_xml.writeCharacters(element.text);
        for (const XmlElement &child : element.children)
            writeElement(child);
        m_xml.writeEndElement();
    }

    // Labels kept as the file wrote them (one or more elements), copied
    // token by token with their own white space, so that their terms read
    // back the same.
    void writeRaw(const QString &xml)
    {
        if (xml.isEmpty())
            return;
        QXmlStreamReader reader(QLatin1String("<raw>") + xml + QLatin1String("</raw>"));
        reader.setNamespaceProcessing(false);
        int depth = 0;
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                if (depth++ == 0)
                    break;
                m_xml.writeStartElement(reader.qualifiedName().toString());
                // Each kept element starts on a line of its own; inside it
                // the file's own white space stands.
                m_xml.setAutoFormatting(false);
                for (const QXmlStreamAttribute &attribute : reader.attributes())
                    m_xml.writeAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
                break;
            case QXmlStreamReader::EndElement:
                if (--depth == 0)
                    break;
                m_xml.writeEndElement();
                if (depth == 1)
                    m_xml.setAutoFormatting(true);
                break;
            case QXmlStreamReader::Characters:
                // Only white space stands between the kept elements.
                if (depth > 1)
                    m_xml.writeCharacters(reader.text().toString());
                break;
            default:
                break;
            }
        }
        m_xml.setAutoFormatting(true);
    }

    // A toolspecific block of ours around `content`; none when it is empty.
    void writeToolBlock(Elements content)
    {
        if (content.empty())
            return;
        m_xml.writeStartElement(QStringLiteral("toolspecific"));
        m_xml.writeAttribute(QStringLiteral("tool"), ToolName);
        m_xml.writeAttribute(QStringLiteral("version"), QStringLiteral(MARULA_VERSION));
        for (const XmlElement &element : content)
            writeElement(element);
        m_xml.writeEndElement();
    }

    QXmlStreamWriter m_xml;
    bool m_highLevel = false;
};

// The top-level net above `net`.
const Net *topLevel(const Net *net)
{
    while (net && net->parent)
        net = net->parent;
    return net;
}

} // namespace

bool writePnmlDocument(const QList<const Net *> &nets, const QString &path, QString *error)
{
    static const char function[] = "Export::writePNML";
    OutputFile file(path);
    if (!Export::openForWriting(file, function, path, error))
        return false;
    DocumentWriter writer(file.device());
    writer.write(nets);
    // A failed write shows in the file's own reason when the commit fails.
    if (writer.hasError() && !file.failed()) {
        file.cancel();
        return Export::fail(error, function, path, QStringLiteral("the PNML could not be written"));
    }
    return Export::commitChecked(file, function, path, error);
}

bool writePnmlNet(const Net *net, const QString &path, QString *error)
{
    return writePnmlDocument({ topLevel(net) }, path, error);
}

} // namespace marula
