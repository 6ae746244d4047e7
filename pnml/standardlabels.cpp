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

using Element = PnmlHandler::Element;
using namespace PnmlForms;

// The standard's structure and labels.
PnmlForms::ElementClaims PnmlForms::standardClaims()
{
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
    if (m_elementStack.size() < 2)
        return true;
    const Element parent = m_elementStack.at(m_elementStack.size() - 2);
    const QPoint point(readNumber(attributes.value(QLatin1String("x")), "position x", -MaxCoordinate, MaxCoordinate),
                       readNumber(attributes.value(QLatin1String("y")), "position y", -MaxCoordinate, MaxCoordinate));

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
        m_currentArc->addBendPoint(point);
        return true;
    case PageContext:
        if (!topPage())
            return stopWithoutReason(QStringLiteral("position without its page"));
        topPage()->x = point.x();
        topPage()->y = point.y();
        topPage()->hasPosition = true;
        return true;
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
        diagnoseKind(PnmlDiagnostic::ReadPast, "dimension not supported for this objecttype");
        return true;
    }
    return true;
}

bool PnmlHandler::endName()
{
    if (m_elementStack.isEmpty())
        return stop(QStringLiteral("name without object"));
    // Only a text element of the name's own names anything: without one, the
    // text read last belongs to some other element.
    if (m_textParent != Element::Name)
        return true;
    m_textParent = Element::Unknown;
    m_collectedText = m_collectedText.trimmed();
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
    if (m_context != PlaceContext) {
        diagnose("initialMarking found in non-place object?");
        return true;
    }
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
    const QString term = labelText(Element::Type, false);
    const QString written = ownText ? m_collectedText.trimmed() : m_typeValue.trimmed();
    m_textParent = Element::Unknown;
    m_typeValue.clear();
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
        applyArcKind(keyword);
    }
}

// The texts of high-level nets and the weights of place/transition nets are
// kept as written; only a text element of the label itself counts.
void PnmlHandler::endLabelText(Element element)
{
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
