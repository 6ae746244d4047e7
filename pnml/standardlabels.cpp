// The standard's labels: positions and sizes, names, markings, the terms of
// high-level nets (as text or as a tree) and the sorts of places.
#include "pnml/pnmlhandler.h"

#include "model/arc.h"
#include "model/comment.h"
#include "model/net.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"
#include "pnml/pnmlattributes.h"
#include "pnml/pnmlforms.h"

#include <limits>
#include <utility>

namespace marula {

using Element = PnmlHandler::Element;
using namespace PnmlForms;

// The standard's structure and labels.
PnmlForms::ElementClaims PnmlForms::standardClaims()
{
    // The table maps lowercase element names of the standard to element kinds. Being static, it
    // outlives the returned range.
    static const ElementClaim claimed[] = {
        { QLatin1String("pnml"), Element::Pnml },
        { QLatin1String("net"), Element::Net },
        { QLatin1String("page"), Element::Page },
        { QLatin1String("place"), Element::Place },
        { QLatin1String("referenceplace"), Element::ReferencePlace },
        { QLatin1String("transition"), Element::Transition },
        { QLatin1String("arc"), Element::Arc },
        { QLatin1String("graphics"), Element::Graphics },
        { QLatin1String("position"), Element::Position },
        { QLatin1String("dimension"), Element::Dimension },
        { QLatin1String("name"), Element::Name },
        { QLatin1String("text"), Element::Text },
        { QLatin1String("initialmarking"), Element::InitialMarking },
        { QLatin1String("toolspecific"), Element::ToolSpecific },
        { QLatin1String("type"), Element::Type },
        { QLatin1String("referencetransition"), Element::ReferenceTransition },
        { QLatin1String("inscription"), Element::Inscription },
        { QLatin1String("hlinscription"), Element::HlInscription },
        { QLatin1String("hlinitialmarking"), Element::HlInitialMarking },
        { QLatin1String("condition"), Element::Condition },
        { QLatin1String("structure"), Element::Structure },
        { QLatin1String("declaration"), Element::Declaration },
    };
    return { std::begin(claimed), std::end(claimed) };
}

bool PnmlHandler::startPosition(const PnmlAttributes &attributes)
{
    // A position with no parent on the stack has nothing to move and is accepted silently.
    if (m_elementStack.size() < 2)
        return true;
    // The parent is the element just below the top of the stack, since the top is this position
    // itself.
    const Element parent = m_elementStack.at(m_elementStack.size() - 2);
    // Out-of-range or unreadable coordinates are left to readNumber, which is given the range
    // ±MaxCoordinate.
    const QPoint point(readNumber(attributes.value(QLatin1String("x")), "position x", -MaxCoordinate, MaxCoordinate),
                       readNumber(attributes.value(QLatin1String("y")), "position y", -MaxCoordinate, MaxCoordinate));

    // Path points apply only inside a place. The list is created on first use, so a place without
    // path graphics keeps a null pointer.
    if (parent == Element::PathGraphics) {
        if (m_context != PlaceContext)
            return true;
        if (!m_currentPlace)
            return stopWithoutReason(QStringLiteral("path graphics position without a place"));
        if (!m_currentPlace->pathPoints)
            m_currentPlace->pathPoints = std::make_unique<QList<QPoint>>();
        m_currentPlace->pathPoints->append(point);
        return true;
    }
    if (parent != Element::Graphics)
        return true;

    // Only the parent is tested, so a position in a graphics anywhere inside
    // an element (inside its name, say) moves the element too.
    switch (m_context) {
    case TransitionContext:
        if (!m_currentTransition)
            return stopWithoutReason(QStringLiteral("position without its transition"));
        m_currentTransition->x = point.x();
        m_currentTransition->y = point.y();
        m_currentTransition->hasPosition = true;
        return true;
    case PlaceContext:
        if (!m_currentPlace)
            return stopWithoutReason(QStringLiteral("position without its place"));
        m_currentPlace->x = point.x();
        m_currentPlace->y = point.y();
        m_currentPlace->hasPosition = true;
        return true;
    case ArcContext:
        if (!m_currentArc)
            return stopWithoutReason(QStringLiteral("position without its arc"));
        // An arc's positions do not move the arc. Each one is appended as a bend point, in file
        // order.
        m_currentArc->addBendPoint(point);
        return true;
    case PageContext:
        if (!topPage())
            return stopWithoutReason(QStringLiteral("position without its page"));
        topPage()->x = point.x();
        topPage()->y = point.y();
        topPage()->hasPosition = true;
        return true;
    // A comment gets its coordinates, but no hasPosition flag is set for it.
    case CommentContext:
        if (!m_currentComment)
            return stopWithoutReason(QStringLiteral("position without its comment"));
        m_currentComment->x = point.x();
        m_currentComment->y = point.y();
        return true;
    case RoleContext:
    case NoContext:
        return true;
    }
    return true;
}

bool PnmlHandler::startDimension(const PnmlAttributes &attributes)
{
    // A negative size is no size: ignored, as before the range was checked.
    const int width = readNumber(attributes.value(QLatin1String("x")), "dimension x", -MaxCoordinate, MaxCoordinate);
    // Both sizes are read before the check, so a negative value in either one drops the whole
    // dimension. For example, x=40 and y=-1 leaves the object's size unchanged.
    const int height = readNumber(attributes.value(QLatin1String("y")), "dimension y", -MaxCoordinate, MaxCoordinate);
    if (width < 0 || height < 0)
        return true;

    switch (m_context) {
    case TransitionContext:
        if (!m_currentTransition)
            return stopWithoutReason(QStringLiteral("dimension without its transition"));
        m_currentTransition->width = width;
        m_currentTransition->height = height;
        return true;
    case PlaceContext:
        if (!m_currentPlace)
            return stopWithoutReason(QStringLiteral("dimension without its place"));
        m_currentPlace->width = width;
        m_currentPlace->height = height;
        return true;
    case PageContext:
        if (!topPage())
            return stopWithoutReason(QStringLiteral("dimension without its page"));
        topPage()->width = width;
        topPage()->height = height;
        return true;
    case CommentContext:
        if (!m_currentComment)
            return stopWithoutReason(QStringLiteral("dimension without its comment"));
        m_currentComment->width = width;
        m_currentComment->height = height;
        return true;
    case ArcContext:
    case RoleContext:
    case NoContext:
        // Arcs and roles have no size, so the dimension is only counted as read past, and parsing
        // goes on.
        diagnoseKind(PnmlDiagnostic::ReadPast, "dimension not supported for this objecttype");
        return true;
    }
    return true;
}

bool PnmlHandler::endName()
{
    // A name with an empty element stack stops the parse outright, unlike most labels here, which
    // are only diagnosed.
    if (m_elementStack.isEmpty())
        return stop(QStringLiteral("name without object"));
    // Only a text element of the name's own names anything: without one, the
    // text read last belongs to some other element.
    if (m_textParent != Element::Name)
        return true;
    // The text parent is reset at once, so this text cannot be taken again by a later name or
    // label.
    m_textParent = Element::Unknown;
    m_collectedText = m_collectedText.trimmed();
    // The name applies only when its parent is the object itself. A name inside, say, an arc's
    // inscription under a transition changes nothing.
    const Element parent = parentElement();

    switch (m_context) {
    case TransitionContext:
        if ((parent == Element::Transition || parent == Element::ReferenceTransition) && m_currentTransition)
            m_currentTransition->setName(m_collectedText);
        break;
    case PlaceContext:
        if ((parent == Element::Place || parent == Element::ReferencePlace) && m_currentPlace)
            m_currentPlace->setName(m_collectedText);
        break;
    case ArcContext:
        if (parent == Element::Arc && m_currentArc)
            m_currentArc->setName(m_collectedText);
        break;
    case PageContext:
        if (parent == Element::Page && topPage())
            topPage()->setName(m_collectedText);
        break;
    case RoleContext:
        // A role is named only inside a page, under a role element, and with non-empty text. Its
        // id maps to this text in the open net, replacing an earlier name for the same id.
        if (!m_pageStack.isEmpty() && parent == Element::Role && !m_collectedText.isEmpty()) {
            Net *net = openNet();
            if (!net)
                return stop(QStringLiteral("rolename without net"));
            net->roles.insert(m_roleId, m_collectedText);
        }
        break;
    case NoContext:
        // For the top-level net this names the root page, which is how the
        // net gets its name.
        if (parent == Element::Net && topPage()) {
            topPage()->setName(m_collectedText);
            // The root page may have no sub-net yet, and then only the page itself is named.
            if (topPage()->subNet)
                topPage()->subNet->name = m_collectedText;
        }
        break;
    case CommentContext:
        break;
    }
    return true;
}

bool PnmlHandler::endInitialMarking()
{
    if (m_elementStack.isEmpty())
        return stopWithoutReason(QStringLiteral("initialMarking outside any element"));
    // Outside a place the marking is only diagnosed, and parsing continues.
    if (m_context != PlaceContext) {
        diagnose("initialMarking found in non-place object?");
        return true;
    }
    // The full int range is accepted and then negatives become 0, so a written -3 gives a marking
    // of 0. The marking applies only when the parent is the place element itself.
    if (m_currentPlace && parentElement() == Element::Place)
        m_currentPlace->initialMarking = std::max(0, readNumber(m_collectedText, "initialMarking",
                                                                std::numeric_limits<int>::min(),
                                                                std::numeric_limits<int>::max()));
    return true;
}

void PnmlHandler::endType()
{
    // The type's own text, else its value attribute (as some tools write
    // an arc's kind), else the term of its structure: the sort of a
    // high-level place.
    const bool ownText = m_textParent == Element::Type;
    // This is called even when the type has its own text, so a printed term left for Type is
    // always consumed and cannot leak into a later label.
    const QString term = labelText(Element::Type, false);
    const QString written = ownText ? m_collectedText.trimmed() : m_typeValue.trimmed();
    m_textParent = Element::Unknown;
    m_typeValue.clear();
    // Keywords match in any case, so XOR, Xor and xor all give an xor transition.
    const QString keyword = written.toLower();
    m_collectedText = keyword;

    if (m_context == TransitionContext && m_currentTransition) {
        if (keyword == QLatin1String("xor"))
            m_currentTransition->transitionType = Transition::Xor;
        else if (keyword == QLatin1String("and"))
            m_currentTransition->transitionType = Transition::And;
        else
            diagnose("Type ``%s'' not implemented for transitions", qPrintable(keyword));
    } else if (m_context == PlaceContext && m_currentPlace) {
        // For places, the kinds store and channel come first. Otherwise the text is kept as
        // written as the sort, then the structure's printed term. Only when neither exists is the
        // type diagnosed.
        if (keyword == QLatin1String("store"))
            m_currentPlace->placeType = Place::Store;
        else if (keyword == QLatin1String("channel"))
            m_currentPlace->placeType = Place::Channel;
        else if (ownText)
            m_currentPlace->sortText = written;
        else if (!term.isNull())
            m_currentPlace->sortText = term;
        else
            diagnose("Type ``%s'' not implemented for places", qPrintable(keyword));
    } else if (m_context == ArcContext && m_currentArc) {
        // Arcs pass the lowercased keyword on, so both type and arctype elements end up in
        // applyArcKind.
        applyArcKind(keyword);
    }
}

// The texts of high-level nets and the weights of place/transition nets are
// kept as written; only a text element of the label itself counts.
void PnmlHandler::endLabelText(Element element)
{
    // A null text, meaning no own text and no matching printed term, leaves the object unchanged.
    // labelText has already cleared the term state either way.
    const QString text = labelText(element, m_textParent == element);
    if (text.isNull())
        return;
    switch (element) {
    case Element::Inscription:
    case Element::HlInscription:
        if (m_context == ArcContext && m_currentArc)
            addInscription(text);
        break;
    case Element::HlInitialMarking:
        if (m_context == PlaceContext && m_currentPlace)
            m_currentPlace->markingText = text;
        break;
    case Element::Condition:
        if (m_context == TransitionContext && m_currentTransition)
            m_currentTransition->condition = text;
        break;
    default:
        break;
    }
}

// These labels may hold a structure whose XML tree is built into a term and printed.
bool PnmlHandler::startsTerm(Element element) const
{
    switch (element) {
    case Element::Inscription:
    case Element::HlInscription:
    case Element::HlInitialMarking:
    case Element::Condition:
    case Element::Type:
    case Element::Declaration:
        return true;
    default:
        return false;
    }
}

// A declaration's tree only teaches the printer its id-to-name pairs and is not printed. Any other
// term is printed and tagged with its label, for labelText to take when that label ends.
void PnmlHandler::endTerm()
{
    if (m_termParent == Element::Declaration) {
        m_termPrinter.addDeclarations(m_termBuilder.root());
    } else {
        m_termText = m_termPrinter.print(m_termBuilder.root());
        m_termLabel = m_termParent;
    }
    m_termParent = Element::Unknown;
    m_termBuilder.clear();
}

// Own text wins over a printed term. A term is taken only when it was tagged with this same
// element. Both term fields are cleared on every call, so a term never carries over to the next
// label.
QString PnmlHandler::labelText(Element element, bool ownText)
{
    QString text;
    if (ownText) {
        m_textParent = Element::Unknown;
        text = m_collectedText.trimmed();
    } else if (m_termLabel == element && !m_termText.isEmpty()) {
        text = m_termText;
    }
    m_termLabel = Element::Unknown;
    m_termText.clear();
    return text;
}

bool PnmlHandler::startsRawLabel(Element element) const
{
    // Labels inside any tool block, or read before a root page exists, are never kept as raw XML.
    if (!m_toolBlocks.empty() || m_rootPages.empty())
        return false;
    const int root = currentRoot();
    // Raw labels are kept only when the current root's net is high-level. Place/transition nets
    // keep their parsed values only.
    if (root < 0 || std::size_t(root) >= m_rootPages.size() || !m_rootPages[std::size_t(root)]->subNet
        || !m_rootPages[std::size_t(root)]->subNet->isHighLevel())
        return false;
    // The label must sit directly under its object. For example, an hlinscription under an arc, in
    // arc context, with a current arc.
    const Element parent =
        m_elementStack.size() >= 2 ? m_elementStack.at(m_elementStack.size() - 2) : Element::Unknown;
    switch (element) {
    case Element::Declaration:
        return (parent == Element::Net || parent == Element::Page) && openNet();
    case Element::HlInscription:
        return m_context == ArcContext && parent == Element::Arc && m_currentArc;
    case Element::Condition:
        return m_context == TransitionContext && parent == Element::Transition && m_currentTransition;
    case Element::HlInitialMarking:
    case Element::Type:
        return m_context == PlaceContext && parent == Element::Place && m_currentPlace;
    default:
        return false;
    }
}

namespace {

// &, < and > are escaped everywhere, and a carriage return always becomes &#13;. A double quote
// and the characters newline and tab are escaped only in attributes, where XML would otherwise
// normalize newline and tab into spaces. For example, a"b plus a newline in an attribute becomes
// a&quot;b&#10;.
void appendEscaped(QString *xml, QStringView text, bool attribute)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            xml->append(QLatin1String("&amp;"));
            break;
        case '<':
            xml->append(QLatin1String("&lt;"));
            break;
        case '>':
            xml->append(QLatin1String("&gt;"));
            break;
        case '"':
            xml->append(attribute ? QLatin1String("&quot;") : QLatin1String("\""));
            break;
        case '\r':
            xml->append(QLatin1String("&#13;"));
            break;
        case '\n':
        case '\t':
            if (attribute)
                xml->append(c.unicode() == '\n' ? QLatin1String("&#10;") : QLatin1String("&#9;"));
            else
                xml->append(c);
            break;
        default:
            xml->append(c);
        }
    }
}

} // namespace

void PnmlHandler::appendRawStart(QStringView qName, const PnmlAttributes &attributes)
{
    if (m_rawDropped)
        return;
    // The previous start tag is still open, and a child now follows, so it is closed with > first.
    if (std::exchange(m_rawTagOpen, false))
        m_rawXml.append(QLatin1Char('>'));
    m_rawXml.append(QLatin1Char('<'));
    m_rawXml.append(qName);
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        m_rawXml.append(QLatin1Char(' '));
        // Attribute names are copied unescaped. Only values go through appendEscaped.
        m_rawXml.append(QString::fromUtf8(attributes.nameAt(i)));
        m_rawXml.append(QLatin1String("=\""));
        appendEscaped(&m_rawXml, attributes.valueAt(i), true);
        m_rawXml.append(QLatin1Char('"'));
    }
    // Closed by what follows: an element with nothing in it is written
    // as one tag, as XML writers do.
    m_rawTagOpen = true;
}

void PnmlHandler::appendRawEnd(QStringView qName)
{
    if (m_rawDropped)
        return;
    // Nothing was written since the start tag, so the element is closed in place. For example,
    // <all x="1"/> rather than <all x="1"></all>.
    if (std::exchange(m_rawTagOpen, false)) {
        m_rawXml.append(QLatin1String("/>"));
        return;
    }
    m_rawXml.append(QLatin1String("</"));
    m_rawXml.append(qName);
    m_rawXml.append(QLatin1Char('>'));
}

void PnmlHandler::appendRawText(QStringView text)
{
    // Empty text does not close an open tag, so an element holding only empty text is still
    // written as one tag.
    if (m_rawDropped || text.isEmpty())
        return;
    if (std::exchange(m_rawTagOpen, false))
        m_rawXml.append(QLatin1Char('>'));
    // The limit is checked against the unescaped length of the new text. Once it is passed, the
    // whole label is dropped and later calls return at once, so the diagnostic comes once per
    // label.
    if (m_rawXml.size() + text.size() > m_maxTextLength) {
        m_rawDropped = true;
        m_rawXml = QString();
        diagnose("A high-level label is too long to be kept as written; only its text is kept");
        return;
    }
    appendEscaped(&m_rawXml, text, false);
}

// A place's marking and sort, and the declarations of a level, add up: each
// is written back in the order the file gave them.
void PnmlHandler::keepRawLabel()
{
    // The buffer and the flags are reset before anything else, so the next label starts clean
    // whatever happens below.
    const QString xml = std::exchange(m_rawXml, QString());
    const bool dropped = std::exchange(m_rawDropped, false);
    m_rawTagOpen = false;
    if (dropped || xml.isEmpty())
        return;
    switch (m_rawLabel) {
    case Element::Declaration:
        // Declarations are added to the open net at the moment the label ends.
        if (Net *net = openNet())
            net->rawDeclarations += xml;
        break;
    case Element::HlInscription:
        if (m_rawContext == ArcContext && m_currentArc)
            m_currentArc->rawLabels = m_currentArc->rawLabels.get() + xml;
        break;
    case Element::Condition:
        if (m_rawContext == TransitionContext && m_currentTransition)
            m_currentTransition->rawLabels = m_currentTransition->rawLabels.get() + xml;
        break;
    case Element::HlInitialMarking:
    case Element::Type:
        if (m_rawContext == PlaceContext && m_currentPlace)
            m_currentPlace->rawLabels = m_currentPlace->rawLabels.get() + xml;
        break;
    default:
        break;
    }
    m_rawLabel = Element::Unknown;
}

} // namespace marula
