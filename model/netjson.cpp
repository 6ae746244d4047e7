#include "model/netjson.h"

#include "model/arc.h"
#include "model/comment.h"
#include "model/net.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"

#include <QBuffer>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>

#include <charconv>
#include <cstring>
#include <vector>

namespace marula {

namespace {

QJsonValue stringValue(const QString &text)
{
    return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// Every object below is small and flat but for its holes: keys whose value
// (a whole net, or a list as long as the net) the walk streams in place of
// the null the object holds there. The keys of a hole are listed beside the
// function that makes the object.

const QLatin1String rootNetKey("net");
const QLatin1String netsKey("nets");
const QLatin1String entryNetKey("net");
const QLatin1String arcsKey("arcs");
const QLatin1String commentsKey("comments");
const QLatin1String nodesKey("nodes");
const QLatin1String subNetKey("subNet");

// The node at the end of a chain of reference nodes; null for a node that
// refers to nothing. The reader refuses cycles; the walk stops at one all
// the same.
const Connectable *referredNode(const Connectable &node)
{
    const Connectable *current = &node;
    for (int steps = 0; steps < 100000; ++steps) {
        const Connectable *next = nullptr;
        switch (current->kind) {
        case Connectable::PlaceKind:
            next = current->asPlace()->reference;
            break;
        case Connectable::TransitionKind:
            next = current->asTransition()->reference;
            break;
        case Connectable::PageKind:
            break;
        }
        if (!next || next == &node)
            break;
        current = next;
    }
    return current == &node ? nullptr : current;
}

// A net's keys; "arcs", "comments" and "nodes" are holes.
QJsonObject netValue(const Net &net)
{
    QJsonObject roles;
    for (auto it = net.roles.cbegin(); it != net.roles.cend(); ++it)
        roles.insert(it.key(), stringValue(it.value()));
    return QJsonObject{
        { QStringLiteral("roles"), roles },
        { nodesKey, QJsonValue::Null },
        { arcsKey, QJsonValue::Null },
        { commentsKey, QJsonValue::Null },
        { QStringLiteral("laidOut"), net.laidOut },
    };
}

// The document's keys; "net" is a hole.
QJsonObject rootValue(const QString &netName)
{
    return QJsonObject{
        { QStringLiteral("name"), stringValue(netName) },
        { rootNetKey, QJsonValue::Null },
        { netsKey, QJsonValue::Null },
    };
}

// Writes JSON text through a buffer of bounded size, in the layout
// QJsonDocument::toJson() gives, so that both forms read the same.
class JsonStream
{
public:
    JsonStream(QIODevice *device, JsonLayout layout)
        : m_device(device), m_indented(layout == JsonLayout::Indented), m_buffer(new char[BufferSize])
    {
    }

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // Starts the next member of the object being written.
    void key(QStringView name)
    {
        nextItem();
        string(name);
        separateKey();
    }
    // A key of our own: plain ASCII, nothing to escape.
    void key(QLatin1StringView name)
    {
        nextItem();
        put('"');
        put(name.data(), name.size());
        put('"');
        separateKey();
    }

private:
    void separateKey()
    {
        if (m_indented)
            put(": ", 2);
        else
            put(':');
    }

public:
    // Starts the next element of the array being written.
    void element() { nextItem(); }

    // A whole value; its nesting is the data's own (a point list at most).
    void value(const QJsonValue &value)
    {
        switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            null();
            break;
        case QJsonValue::Bool:
            boolean(value.toBool());
            break;
        case QJsonValue::Double:
            number(value);
            break;
        case QJsonValue::String:
            string(value.toString());
            break;
        case QJsonValue::Array: {
            const QJsonArray array = value.toArray();
            beginArray();
            for (const QJsonValue &item : array) {
                element();
                this->value(item);
            }
            endArray();
            break;
        }
        case QJsonValue::Object: {
            const QJsonObject object = value.toObject();
            beginObject();
            for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
                key(it.key());
                this->value(it.value());
            }
            endObject();
            break;
        }
        }
    }

    // Values written straight from the model, without a QJsonValue between.
    void null() { put("null", 4); }
    void boolean(bool value)
    {
        if (value)
            put("true", 4);
        else
            put("false", 5);
    }
    void integer(qint64 value)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        put(digits, end - digits);
    }
    // A null string as null.
    void text(const QString &value)
    {
        if (value.isNull())
            null();
        else
            string(value);
    }
    // [[x, y], ...]
    void points(const QList<QPoint> &points)
    {
        beginArray();
        for (const QPoint &point : points) {
            element();
            beginArray();
            element();
            integer(point.x());
            element();
            integer(point.y());
            endArray();
        }
        endArray();
    }
    // The next member with its value.
    void member(QLatin1StringView name, qint64 value)
    {
        key(name);
        integer(value);
    }
    void member(QLatin1StringView name, const QString &value)
    {
        key(name);
        text(value);
    }
    void booleanMember(QLatin1StringView name, bool value)
    {
        key(name);
        boolean(value);
    }

    // Ends the document with a newline and hands over what is left.
    bool finish(QString *error)
    {
        put('\n');
        flush();
        if (m_failed && error)
            *error = m_error;
        return !m_failed;
    }

private:
    // Large enough that a pipe or file takes few writes, small beside the
    // model the dump walks.
    static constexpr qsizetype BufferSize = 1024 * 1024;

    // Appends to the buffer, which is written out whenever it is full: what
    // the device is handed is the same text however it is cut.
    void put(char c)
    {
        if (m_size == BufferSize)
            flush();
        m_buffer[size_t(m_size++)] = c;
    }
    void put(const char *text, qsizetype length)
    {
        while (length > 0) {
            if (m_size == BufferSize)
                flush();
            const qsizetype piece = qMin(length, BufferSize - m_size);
            std::memcpy(m_buffer.get() + m_size, text, size_t(piece));
            m_size += piece;
            text += piece;
            length -= piece;
        }
    }

    void open(char bracket)
    {
        put(bracket);
        if (m_indented)
            put('\n');
        m_hasItems.push_back(false);
    }

    void close(char bracket)
    {
        const bool hadItems = m_hasItems.back();
        m_hasItems.pop_back();
        if (m_indented) {
            if (hadItems)
                put('\n');
            indent();
        }
        put(bracket);
    }

    void nextItem()
    {
        if (m_hasItems.back()) {
            put(',');
            if (m_indented)
                put('\n');
        }
        m_hasItems.back() = true;
        if (m_indented)
            indent();
    }

    void indent()
    {
        // Written in pieces: deep pages indent by more than the buffer holds.
        qsizetype spaces = 4 * qsizetype(m_hasItems.size());
        while (spaces > 0) {
            if (m_size == BufferSize)
                flush();
            const qsizetype piece = qMin(spaces, BufferSize - m_size);
            std::memset(m_buffer.get() + m_size, ' ', size_t(piece));
            m_size += piece;
            spaces -= piece;
        }
    }

    void number(const QJsonValue &value)
    {
        const double d = value.toDouble();
        const qint64 integer = value.toInteger(0);
        if (double(integer) == d)
            this->integer(integer);
        else if (qIsFinite(d)) {
            const QByteArray digits = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
            put(digits.constData(), digits.size());
        } else {
            null();
        }
    }

    // Quoted and escaped as QJsonDocument does: control characters and the
    // quote and backslash escaped, other text as UTF-8, and a lone surrogate
    // (which UTF-8 cannot carry) as \uXXXX.
    void string(QStringView text)
    {
        static const char hex[] = "0123456789abcdef";
        put('"');
        const qsizetype size = text.size();
        const char16_t *units = text.utf16();
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t u = units[i];
            // Plain characters, the bulk of every name and id, go in as
            // they are.
            if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
                put(char(u));
                continue;
            }
            if (u < 0x80) {
                put('\\');
                switch (u) {
                case '"': put('"'); break;
                case '\\': put('\\'); break;
                case '\b': put('b'); break;
                case '\f': put('f'); break;
                case '\n': put('n'); break;
                case '\r': put('r'); break;
                case '\t': put('t'); break;
                default: {
                    const char escape[] = { 'u', '0', '0', hex[u >> 4], hex[u & 0xf] };
                    put(escape, sizeof escape);
                    break;
                }
                }
            } else if (u < 0x800) {
                put(char(0xc0 | (u >> 6)));
                put(char(0x80 | (u & 0x3f)));
            } else if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
                const char32_t c = QChar::surrogateToUcs4(u, text[++i].unicode());
                const char bytes[] = { char(0xf0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3f)),
                                       char(0x80 | ((c >> 6) & 0x3f)), char(0x80 | (c & 0x3f)) };
                put(bytes, sizeof bytes);
            } else if (QChar::isSurrogate(u)) {
                const char escape[] = { '\\', 'u', hex[u >> 12], hex[(u >> 8) & 0xf], hex[(u >> 4) & 0xf], hex[u & 0xf] };
                put(escape, sizeof escape);
            } else {
                const char bytes[] = { char(0xe0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3f)), char(0x80 | (u & 0x3f)) };
                put(bytes, sizeof bytes);
            }
        }
        put('"');
    }

    void flush()
    {
        if (!m_failed && m_size > 0 && m_device->write(m_buffer.get(), m_size) != m_size) {
            m_failed = true;
            m_error = m_device->errorString();
        }
        m_size = 0;
    }

    QIODevice *m_device;
    bool m_indented;
    bool m_failed = false;
    QString m_error;
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_size = 0;
    // For each open object or array: whether an item was written yet.
    std::vector<bool> m_hasItems;
};

// The elements, written member by member in alphabetical order of their
// keys: a dump of a large net writes hundreds of thousands of them, and
// building an object for each cost more than reading the file.

void writeReference(JsonStream &out, QLatin1StringView name, const Connectable *node)
{
    out.key(name);
    if (node)
        out.text(node->id());
    else
        out.null();
}

void writePlace(JsonStream &out, const Place &place)
{
    out.beginObject();
    out.member(QLatin1StringView("description"), place.description());
    out.member(QLatin1StringView("finalMarking"), place.finalMarking);
    out.member(QLatin1StringView("height"), place.height);
    out.member(QLatin1StringView("id"), place.id());
    out.member(QLatin1StringView("initialMarking"), place.initialMarking);
    out.member(QLatin1StringView("kind"), QStringLiteral("place"));
    out.member(QLatin1StringView("markingText"), place.markingText);
    out.member(QLatin1StringView("name"), place.name());
    out.key(QLatin1StringView("pathPoints"));
    if (place.pathPoints)
        out.points(*place.pathPoints);
    else
        out.null();
    out.member(QLatin1StringView("placeType"), place.placeType);
    writeReference(out, QLatin1StringView("reference"), place.reference);
    out.member(QLatin1StringView("referenceUse"), place.referenceUse);
    writeReference(out, QLatin1StringView("referredId"), referredNode(place));
    out.member(QLatin1StringView("sortText"), place.sortText);
    out.member(QLatin1StringView("uncolored"), place.uncolored);
    out.member(QLatin1StringView("width"), place.width);
    out.member(QLatin1StringView("x"), place.x);
    out.member(QLatin1StringView("y"), place.y);
    out.endObject();
}

// A transition's or page's members up to "subNet" (its key written for a
// page), then those after it; a page's sub-net goes between.
void writeTransitionHead(JsonStream &out, const Transition &transition, const Page *page)
{
    out.beginObject();
    out.booleanMember(QLatin1StringView("collector"), transition.collector);
    out.member(QLatin1StringView("condition"), transition.condition);
    out.member(QLatin1StringView("description"), transition.description());
    out.booleanMember(QLatin1StringView("emitter"), transition.emitter);
    out.member(QLatin1StringView("fixedCost"), transition.fixedCost);
    out.member(QLatin1StringView("height"), transition.height);
    out.member(QLatin1StringView("id"), transition.id());
    out.member(QLatin1StringView("kind"), page ? QStringLiteral("page") : QStringLiteral("transition"));
    out.member(QLatin1StringView("meanTime"), transition.meanTime);
    out.member(QLatin1StringView("name"), transition.name());
    out.member(QLatin1StringView("postQuery"), transition.postQuery);
    out.member(QLatin1StringView("preQuery"), transition.preQuery);
    writeReference(out, QLatin1StringView("reference"), transition.reference);
    writeReference(out, QLatin1StringView("referredId"), referredNode(transition));
    out.key(QLatin1StringView("roles"));
    out.beginArray();
    for (const QString &role : transition.roles()) {
        out.element();
        out.text(role);
    }
    out.endArray();
    if (page)
        out.key(subNetKey);
}

void writeTransitionTail(JsonStream &out, const Transition &transition)
{
    out.member(QLatin1StringView("timeDeviation"), transition.timeDeviation);
    out.member(QLatin1StringView("transitionType"), transition.transitionType);
    out.member(QLatin1StringView("variableCost"), transition.variableCost);
    out.member(QLatin1StringView("width"), transition.width);
    out.member(QLatin1StringView("x"), transition.x);
    out.member(QLatin1StringView("y"), transition.y);
    out.endObject();
}

void writeArc(JsonStream &out, const Arc &arc)
{
    out.beginObject();
    out.member(QLatin1StringView("accessFlags"), arc.accessFlags);
    out.member(QLatin1StringView("arcType"), int(arc.arcType));
    out.key(QLatin1StringView("bendPoints"));
    out.points(arc.bendPoints());
    out.member(QLatin1StringView("count"), arc.count);
    out.member(QLatin1StringView("id"), arc.id());
    out.member(QLatin1StringView("inscription"), arc.inscription);
    out.member(QLatin1StringView("name"), arc.name());
    out.member(QLatin1StringView("reverseCount"), arc.reverseCount);
    writeReference(out, QLatin1StringView("source"), arc.source);
    writeReference(out, QLatin1StringView("target"), arc.target);
    out.endObject();
}

void writeComment(JsonStream &out, const Comment &comment)
{
    out.beginObject();
    out.member(QLatin1StringView("height"), comment.height);
    out.member(QLatin1StringView("id"), comment.id());
    out.member(QLatin1StringView("text"), comment.text());
    out.member(QLatin1StringView("width"), comment.width);
    out.member(QLatin1StringView("x"), comment.x);
    out.member(QLatin1StringView("y"), comment.y);
    out.endObject();
}

// One open object or node list of the walk. Pages nest without bound, so the
// walk keeps these on a list of its own rather than on the call stack.
struct Frame {
    enum Kind { Root, NetObject, Node, NodeList, NetList, NetEntry };
    explicit Frame(Kind kind) : kind(kind) { }
    Kind kind;
    const Net *net = nullptr;     // NetObject, NodeList, NetEntry: the net
    const Page *page = nullptr;   // Node: the page whose sub-net is being written
    QJsonObject object;           // Root, NetObject, NetEntry: the keys
    qsizetype next = 0;           // the next key, or the next node of the list
};

Frame objectFrame(Frame::Kind kind, QJsonObject object)
{
    Frame frame(kind);
    frame.object = std::move(object);
    return frame;
}


// An entry of "nets": the net's name and id, and with `content` the net
// itself (a hole).
QJsonObject netEntryValue(const Net &net, bool content)
{
    QJsonObject result{
        { QStringLiteral("name"), stringValue(net.name) },
        { QStringLiteral("id"), stringValue(net.id) },
    };
    if (content)
        result.insert(entryNetKey, QJsonValue::Null);
    return result;
}

} // namespace

bool writeNetJson(QIODevice *device, const Net *net, const QString &netName, JsonLayout layout, QString *error,
                  const std::vector<std::unique_ptr<Net>> *precedingNets)
{
    static const std::vector<std::unique_ptr<Net>> noNets;
    const std::vector<std::unique_ptr<Net>> &preceding = precedingNets ? *precedingNets : noNets;
    JsonStream out(device, layout);
    std::vector<Frame> stack;
    stack.push_back(objectFrame(Frame::Root, rootValue(netName)));
    out.beginObject();

    while (!stack.empty()) {
        Frame &top = stack.back();
        if (top.kind == Frame::NodeList) {
            if (top.next == top.net->nodes.size()) {
                out.endArray();
                stack.pop_back();
                continue;
            }
            const Connectable *node = top.net->nodes.at(top.next++);
            out.element();
            if (node->kind == Connectable::PlaceKind) {
                writePlace(out, *node->asPlace());
                continue;
            }
            const Page *page = node->asPage();
            writeTransitionHead(out, *node->asTransition(), page);
            if (page && page->subNet) {
                // The rest of the page's members once its sub-net is out.
                Frame rest(Frame::Node);
                rest.page = page;
                Frame frame = objectFrame(Frame::NetObject, netValue(*page->subNet));
                frame.net = page->subNet.get();
                out.beginObject();
                stack.push_back(std::move(rest));   // `top` is not used past here
                stack.push_back(std::move(frame));
                continue;
            }
            if (page)
                out.null();
            writeTransitionTail(out, *node->asTransition());
            continue;
        }
        if (top.kind == Frame::Node) {
            writeTransitionTail(out, *top.page);
            stack.pop_back();
            continue;
        }
        if (top.kind == Frame::NetList) {
            // The nets before the last with their content, then the last
            // (written in full under "net") by name and id.
            while (top.next < qsizetype(preceding.size()) && !preceding.at(size_t(top.next)))
                ++top.next;
            if (top.next < qsizetype(preceding.size())) {
                const Net *entryNet = preceding.at(size_t(top.next++)).get();
                Frame frame = objectFrame(Frame::NetEntry, netEntryValue(*entryNet, true));
                frame.net = entryNet;
                out.element();
                out.beginObject();
                stack.push_back(std::move(frame));
                continue;
            }
            if (net) {
                out.element();
                out.value(netEntryValue(*net, false));
            }
            out.endArray();
            stack.pop_back();
            continue;
        }

        if (top.next == top.object.size()) {
            out.endObject();
            stack.pop_back();
            continue;
        }
        const auto it = top.object.constBegin() + top.next++;
        const QString key = it.key();
        out.key(key);
        if (top.kind == Frame::Root && key == rootNetKey && net) {
            Frame frame = objectFrame(Frame::NetObject, netValue(*net));
            frame.net = net;
            out.beginObject();
            stack.push_back(std::move(frame));
        } else if (top.kind == Frame::Root && key == netsKey) {
            out.beginArray();
            stack.push_back(Frame(Frame::NetList));
        } else if (top.kind == Frame::NetEntry && key == entryNetKey) {
            const Net *entryNet = top.net;
            Frame frame = objectFrame(Frame::NetObject, netValue(*entryNet));
            frame.net = entryNet;
            out.beginObject();
            stack.push_back(std::move(frame));
        } else if (top.kind == Frame::NetObject && key == nodesKey) {
            Frame frame(Frame::NodeList);
            frame.net = top.net;
            out.beginArray();
            stack.push_back(std::move(frame));
        } else if (top.kind == Frame::NetObject && key == arcsKey) {
            out.beginArray();
            for (const Arc *arc : top.net->arcs) {
                out.element();
                writeArc(out, *arc);
            }
            out.endArray();
        } else if (top.kind == Frame::NetObject && key == commentsKey) {
            out.beginArray();
            for (const Comment *comment : top.net->comments) {
                out.element();
                writeComment(out, *comment);
            }
            out.endArray();
        } else {
            out.value(it.value());
        }
    }
    return out.finish(error);
}

QJsonObject netToJson(const Net *net, const QString &netName,
                      const std::vector<std::unique_ptr<Net>> &precedingNets)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeNetJson(&buffer, net, netName, JsonLayout::Compact, nullptr, &precedingNets);
    return QJsonDocument::fromJson(buffer.data()).object();
}

QJsonObject netToJson(const Net *net, const QString &netName)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeNetJson(&buffer, net, netName, JsonLayout::Compact);
    return QJsonDocument::fromJson(buffer.data()).object();
}

} // namespace marula
