#include "pnml/pnmlhandler.h"

#include "model/arc.h"
#include "model/comment.h"
#include "model/net.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"

#include <QIODevice>
#include <QLocale>
#include <QXmlStreamReader>

#include <cmath>
#include <cstdarg>
#include <limits>

Q_LOGGING_CATEGORY(lcPnml, "marula.pnml")

using Element = PnmlHandler::Element;

namespace {

struct KnownElement {
    QLatin1String name;
    Element element;
};

// Element names are matched after lower-casing what the document wrote, so
// referencePlace, initialMarking and PLACE all read alike.
Element elementForLowerCase(QStringView lower)
{
    static const KnownElement known[] = {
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
        { QLatin1String("comment"), Element::Comment },
        { QLatin1String("role"), Element::Role },
        { QLatin1String("pathgraphics"), Element::PathGraphics },
        { QLatin1String("tokencasesensitive"), Element::TokenCaseSensitive },
        { QLatin1String("type"), Element::Type },
        { QLatin1String("prequery"), Element::PreQuery },
        { QLatin1String("postquery"), Element::PostQuery },
        { QLatin1String("description"), Element::Description },
        { QLatin1String("collector"), Element::Collector },
        { QLatin1String("emitter"), Element::Emitter },
        { QLatin1String("emitor"), Element::Emitter },
        { QLatin1String("actor"), Element::Actor },
        { QLatin1String("cost"), Element::Cost },
        { QLatin1String("processingtime"), Element::ProcessingTime },
        { QLatin1String("fixed"), Element::Fixed },
        { QLatin1String("variable"), Element::Variable },
        { QLatin1String("mean"), Element::Mean },
        { QLatin1String("deviation"), Element::Deviation },
        { QLatin1String("inline"), Element::Inline },
        { QLatin1String("roles"), Element::Roles },
    };
    for (const KnownElement &entry : known) {
        if (entry.name.size() == lower.size() && entry.name == lower)
            return entry.element;
    }
    return Element::Unknown;
}

// Called for every tag of files with hundreds of thousands of elements, so
// plain ASCII names are lower-cased on the stack; anything else takes the
// full Unicode lower-casing.
Element elementFor(QStringView name)
{
    constexpr qsizetype MaxKnownLength = 18;
    if (name.size() > MaxKnownLength)
        return Element::Unknown;
    char16_t lower[MaxKnownLength];
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (c >= 0x80)
            return elementForLowerCase(name.toString().toLower());
        lower[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
    }
    return elementForLowerCase(QStringView(lower, name.size()));
}

QString attributeString(const QXmlStreamAttributes &attributes, const char *name)
{
    // A missing attribute reads as an empty, not a null, string.
    const QStringView value = attributes.value(QLatin1String(name));
    return value.isNull() ? QString(QLatin1String("")) : value.toString();
}

// A number as the file writes it: an integer, or a decimal fraction ("6.25",
// which many tools write for positions and sizes) rounded to the nearest
// integer, halves away from zero ("-2.5" reads as -3). False for no number.
bool roundedNumber(QStringView text, double *value)
{
    text = text.trimmed();
    bool ok = false;
    const qlonglong integer = text.toLongLong(&ok);
    if (ok) {
        *value = double(integer);
        return true;
    }
    const double number = text.toDouble(&ok);
    if (!ok || std::isnan(number))
        return false;
    *value = std::round(number);
    return true;
}

bool isTrue(const QString &text)
{
    return text.trimmed().toLower() == QLatin1String("true");
}

} // namespace

PnmlHandler::PnmlHandler() = default;

// The root pages own their nets; a net taken by the caller survives.
PnmlHandler::~PnmlHandler() = default;

bool PnmlHandler::parse(QIODevice *device)
{
    QXmlStreamReader xml(device);
    m_xml = &xml;
    // Prefixed names match nothing, but an undeclared prefix must not make
    // an otherwise readable file fail.
    xml.setNamespaceProcessing(false);
    while (!xml.atEnd()) {
        bool goOn = true;
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            goOn = startElement(xml.qualifiedName(), xml.attributes());
            break;
        case QXmlStreamReader::EndElement:
            goOn = endElement(xml.qualifiedName());
            break;
        case QXmlStreamReader::Characters:
            goOn = characters(xml.text());
            break;
        case QXmlStreamReader::DTD:
            // Entities kept in other files are never loaded (a file must not
            // make the reader open others); their references read as nothing.
            for (const QXmlStreamEntityDeclaration &entity : xml.entityDeclarations()) {
                if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty())
                    diagnose("Entity ``%s'' is defined outside the file and is not read",
                             qPrintable(entity.name().toString()));
            }
            break;
        default:
            break;
        }
        if (!goOn)
            xml.raiseError(m_errorString.isNull() ? m_stopText : m_errorString);
    }
    m_xml = nullptr;
    if (xml.hasError())
        return fatalError(xml.lineNumber(), xml.columnNumber() + 1, xml.errorString());
    return true;
}

void PnmlHandler::diagnose(const char *format, ...)
{
    ++m_diagnosticCount;
    const bool keep = m_diagnostics.size() < MaxKeptDiagnostics;
    if (!keep && !lcPnml().isWarningEnabled())
        return;
    va_list args;
    va_start(args, format);
    const QString message = QString::vasprintf(format, args);
    va_end(args);
    qCWarning(lcPnml, "%s", qPrintable(message));
    if (!keep)
        return;
    PnmlDiagnostic diagnostic;
    if (m_xml) {
        diagnostic.line = m_xml->lineNumber();
        diagnostic.column = m_xml->columnNumber() + 1;
    }
    diagnostic.message = message;
    m_diagnostics.append(diagnostic);
}

int PnmlHandler::readNumber(QStringView text, const char *what, int min, int max, int fallback)
{
    if (text.trimmed().isEmpty())
        return fallback;
    double value = 0;
    if (!roundedNumber(text, &value)) {
        diagnose("%s \"%s\" is not a number; read as %d", what, qPrintable(text.left(40).toString()), fallback);
        return fallback;
    }
    if (value < min || value > max) {
        const int clamped = value < min ? min : max;
        diagnose("%s %s lies outside %d to %d; read as %d", what, qPrintable(text.trimmed().left(40).toString()), min,
                 max, clamped);
        return clamped;
    }
    return int(value);
}

// Every walk over the pages is safe far beyond this depth; the limit keeps
// names, paths and the viewer's tree of a file within reason.
bool PnmlHandler::openPageLevel()
{
    // The stack holds the net's own root page besides the pages in it.
    if (m_pageStack.size() > MaxPageDepth)
        return stop(QStringLiteral("Pages are nested more than 1,000 levels deep."));
    return true;
}

bool PnmlHandler::fatalError(qint64 line, qint64 column, const QString &message)
{
    qCWarning(lcPnml, "Fatal PNML parse error");
    m_errorMessage = QStringLiteral("Parse error at line %1, column %2:\n%3")
                         .arg(line)
                         .arg(column)
                         .arg(message);
    return false;
}

bool PnmlHandler::stop(const QString &reason)
{
    m_errorString = reason;
    return false;
}

bool PnmlHandler::stopWithoutReason(const QString &explanation)
{
    // errorString stays null: the stop has no reason of the handler's own.
    // The user still reads what went wrong.
    m_stopText = explanation;
    return false;
}

Net *PnmlHandler::openNet() const
{
    const Page *page = topPage();
    return page ? page->subNet.get() : nullptr;
}

Element PnmlHandler::parentElement() const
{
    return m_elementStack.isEmpty() ? Element::Unknown : m_elementStack.last();
}

Net *PnmlHandler::net() const
{
    return m_rootPages.empty() ? nullptr : m_rootPages.back()->subNet.get();
}

std::unique_ptr<Net> PnmlHandler::takeNet()
{
    return m_rootPages.empty() ? nullptr : std::move(m_rootPages.back()->subNet);
}

QString PnmlHandler::netName() const
{
    return m_pageStack.isEmpty() ? QString() : m_pageStack.first()->name();
}

// ---------------------------------------------------------------- start tags

bool PnmlHandler::startElement(QStringView qName, const QXmlStreamAttributes &attributes)
{
    const Element element = elementFor(qName);
    if (!m_insidePnml && element != Element::Pnml)
        return stop(QStringLiteral("The file is not a PNML file."));
    if (element != Element::ToolSpecific)
        m_elementStack.append(element);

    switch (element) {
    case Element::Pnml:
        m_insidePnml = true;
        return true;
    case Element::Net:
        return startNet();
    case Element::Position:
        return startPosition(attributes);
    case Element::Dimension:
        return startDimension(attributes);
    case Element::Transition:
        m_currentTransition = std::make_unique<Transition>();
        m_currentTransition->setId(attributeString(attributes, "id"));
        m_context = TransitionContext;
        return true;
    case Element::Place:
        m_currentPlace = std::make_unique<Place>();
        m_currentPlace->setId(attributeString(attributes, "id"));
        m_context = PlaceContext;
        return true;
    case Element::ReferencePlace:
        return startReferencePlace(attributes);
    case Element::Page:
        return startPage(attributes);
    case Element::Arc:
        return startArc(attributes);
    case Element::Text:
        m_collectedText.clear();
        m_pendingSpace.clear();
        m_collectingText = true;
        return true;
    case Element::Comment:
        m_currentComment = std::make_unique<Comment>();
        m_currentComment->setId(attributeString(attributes, "id"));
        m_context = CommentContext;
        return true;
    case Element::Role:
        m_roleId = attributeString(attributes, "id");
        if (m_roleId.isEmpty())
            m_roleId = attributeString(attributes, "ref");
        if (m_context == NoContext)
            m_context = RoleContext;
        return true;
    case Element::PathGraphics:
        return startPathGraphics();
    case Element::Unknown:
        diagnose("Unhandled start-element: %s", qPrintable(qName.toString()));
        return true;
    default:
        return true;
    }
}

bool PnmlHandler::startNet()
{
    if (!openPageLevel())
        return false;
    auto root = std::make_unique<Page>();
    root->subNet = std::make_unique<Net>();
    m_pageStack.append(root.get());
    m_rootPages.push_back(std::move(root));
    return true;
}

bool PnmlHandler::startPage(const QXmlStreamAttributes &attributes)
{
    Net *parentNet = openNet();
    if (!parentNet)
        return stop(QStringLiteral("page without net"));
    if (!openPageLevel())
        return false;
    auto page = std::make_unique<Page>();
    page->subNet = std::make_unique<Net>();
    page->subNet->parent = parentNet;
    page->setId(attributeString(attributes, "id"));
    m_pageStack.append(page.get());
    m_openPages.push_back(std::move(page));
    m_context = PageContext;
    return true;
}

bool PnmlHandler::startArc(const QXmlStreamAttributes &attributes)
{
    Net *net = openNet();
    if (!net)
        return stop(QStringLiteral("arc without net"));
    m_currentArc = std::make_unique<Arc>();
    m_currentArc->setId(attributeString(attributes, "id"));
    // Elements join their net at their end tag, so an arc can only name nodes
    // closed before it; a forward reference stays null and the arc is kept.
    m_currentArc->source = net->findById(attributes.value(QLatin1String("source")));
    m_currentArc->target = net->findById(attributes.value(QLatin1String("target")));
    m_currentArc->count = 1;
    m_context = ArcContext;
    return true;
}

bool PnmlHandler::startReferencePlace(const QXmlStreamAttributes &attributes)
{
    const Net *net = openNet();
    if (!net)
        return stop(QStringLiteral("No current net?"));
    if (!net->parent)
        return stop(QStringLiteral("referencePlace without parent"));
    Connectable *referred = net->parent->findById(attributes.value(QLatin1String("ref")));
    if (!referred || !referred->isPlace())
        return stop(QStringLiteral("referencePlace without parent"));

    m_currentPlace = std::make_unique<Place>();
    m_currentPlace->placeType = Place::ReferencePlace;
    m_currentPlace->reference = static_cast<Place *>(referred);
    m_currentPlace->setId(attributeString(attributes, "id"));
    m_context = PlaceContext;
    return true;
}

bool PnmlHandler::startPosition(const QXmlStreamAttributes &attributes)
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
    default:
        return true;
    }
}

bool PnmlHandler::startDimension(const QXmlStreamAttributes &attributes)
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
    default:
        diagnose("dimension not supported for this objecttype");
        return true;
    }
}

bool PnmlHandler::startPathGraphics()
{
    if (m_context != PlaceContext) {
        diagnose("pathgraphics not supported for this objecttype");
        return true;
    }
    if (!m_currentPlace)
        return stopWithoutReason(QStringLiteral("pathgraphics without its place"));
    m_currentPlace->pathPoints = std::make_unique<QList<QPoint>>();
    return true;
}

// Keeps the text trimmed as it comes, so that white space around it (a
// file may hold any amount) takes no memory; only white space inside the
// text is kept, once more text follows it.
bool PnmlHandler::characters(QStringView text)
{
    if (!m_collectingText)
        return true;
    qsizetype start = 0;
    qsizetype end = text.size();
    if (m_collectedText.isEmpty()) {
        while (start < end && text.at(start).isSpace())
            ++start;
    }
    while (end > start && text.at(end - 1).isSpace())
        --end;
    if (start == end) {
        if (!m_collectedText.isEmpty())
            m_pendingSpace.append(text.mid(start));
    } else {
        m_collectedText.append(m_pendingSpace);
        m_pendingSpace.clear();
        m_collectedText.append(text.mid(start, end - start));
        m_pendingSpace.append(text.mid(end));
    }
    if (m_collectedText.size() + m_pendingSpace.size() > m_maxTextLength) {
        return stop(QStringLiteral("A text is longer than %1 MiB (%2 characters).")
                        .arg(m_maxTextLength / (1024 * 1024))
                        .arg(QLocale(QLocale::English).toString(m_maxTextLength)));
    }
    return true;
}

// ------------------------------------------------------------------ end tags

bool PnmlHandler::endElement(QStringView qName)
{
    const Element element = elementFor(qName);
    if (element == Element::ToolSpecific)
        return true;
    if (m_elementStack.isEmpty())
        return stop(QStringLiteral("close tag without start tag?"));
    m_elementStack.removeLast();

    switch (element) {
    case Element::Transition:
    case Element::Place:
    case Element::ReferencePlace:
        return endNode(element);
    case Element::Page:
        return endPage();
    case Element::Arc:
        return endArc();
    case Element::Name:
        return endName();
    case Element::InitialMarking:
        return endInitialMarking();
    case Element::Text:
        m_collectingText = false;
        m_pendingSpace.clear();
        m_pendingSpace.squeeze();
        return true;
    case Element::Comment:
        return endComment();
    case Element::Type:
        endType();
        return true;
    case Element::TokenCaseSensitive:
        return endTokenCaseSensitive();
    case Element::Description:
        return endDescription();
    case Element::PreQuery:
    case Element::PostQuery:
        return endQuery(element);
    case Element::Mean:
    case Element::Deviation:
    case Element::Fixed:
    case Element::Variable:
        return endTimeOrCost(element);
    case Element::Emitter:
    case Element::Collector:
        return endEmitterOrCollector(element);
    case Element::Inline:
        return endInline();
    case Element::Role:
        endRole();
        return true;
    case Element::Unknown:
        diagnose("Unhandled end-element: %s", qPrintable(qName.toString()));
        return true;
    default:
        return true;
    }
}

bool PnmlHandler::endNode(Element element)
{
    Net *net = openNet();
    if (element == Element::Transition) {
        if (!net)
            return stopWithoutReason(QStringLiteral("transition outside any net"));
        net->addNode(std::move(m_currentTransition));
    } else {
        if (!net) {
            return stopWithoutReason(element == Element::Place
                                         ? QStringLiteral("place outside any net")
                                         : QStringLiteral("referencePlace outside any net"));
        }
        net->addNode(std::move(m_currentPlace));
    }
    m_context = NoContext;
    return true;
}

bool PnmlHandler::endPage()
{
    if (!openNet())
        return stop(QStringLiteral("page without parent"));
    Page *page = m_pageStack.takeLast();
    Net *parentNet = openNet();
    // Pages close in the reverse order they opened: the search starts from
    // the back, so that closing is no scan however deep the pages nest.
    const auto owned = std::find_if(m_openPages.rbegin(), m_openPages.rend(),
                                    [page](const std::unique_ptr<Page> &p) { return p.get() == page; });
    // A root page closed by a page end tag (a net nested in a page) stays
    // with the handler: nothing reachable from the result can see it.
    if (owned != m_openPages.rend() && parentNet) {
        std::unique_ptr<Page> taken = std::move(*owned);
        m_openPages.erase(std::next(owned).base());
        parentNet->addPage(taken.get());
        parentNet->addNode(std::move(taken));
    }
    m_context = NoContext;
    return true;
}

bool PnmlHandler::endArc()
{
    Net *net = openNet();
    if (!net)
        return stopWithoutReason(QStringLiteral("arc outside any net"));
    if (!m_currentArc)
        return stopWithoutReason(QStringLiteral("arc end tag without an open arc"));
    propagateThroughReferencePlaces();
    net->addArc(std::move(m_currentArc));
    m_context = NoContext;
    return true;
}

// An arc at a reference place of a sub-net also joins, one level up, the
// referred place and the page that holds the sub-net; along a chain of
// reference places this repeats up the hierarchy.
void PnmlHandler::propagateThroughReferencePlaces()
{
    const Arc &arc = *m_currentArc;
    const qsizetype n = m_pageStack.size();
    bool fromSource;
    Place *place;
    if (arc.source && arc.source->isPlace()) {
        fromSource = true;
        place = static_cast<Place *>(arc.source);
    } else if (arc.target && arc.target->isPlace()) {
        fromSource = false;
        place = static_cast<Place *>(arc.target);
    } else {
        return;
    }

    for (qsizetype i = 0; place && place->placeType == Place::ReferencePlace && i + 1 < n; ++i) {
        auto fake = std::make_unique<Arc>();
        fake->setId(arc.id() + QLatin1String("_fake") + QString::number(i));
        fake->arcType = arc.arcType;
        fake->count = arc.count;
        fake->reverseCount = arc.reverseCount;
        fake->accessFlags = arc.accessFlags;
        if (place->pathPoints)
            fake->setBendPoints(*place->pathPoints);
        if (!place->reference)
            qCDebug(lcPnml, "No reference for referencePlace ``%s''?", qPrintable(place->id()));

        Page *page = m_pageStack.at(n - 1 - i);
        if (fromSource) {
            fake->source = place->reference;
            fake->target = page;
        } else {
            fake->source = page;
            fake->target = place->reference;
        }

        switch (arc.arcType) {
        case Arc::Ordinary:
            if (fromSource) {
                const int use = place->referenceUse;
                place->referenceUse = (use == Place::OutputReference || use == Place::InputOutputReference)
                                          ? Place::InputOutputReference
                                          : Place::InputReference;
            } else {
                const int use = place->referenceUse;
                place->referenceUse = (use == Place::InputReference || use == Place::InputOutputReference)
                                          ? Place::InputOutputReference
                                          : Place::OutputReference;
            }
            break;
        case Arc::Reset:
            place->referenceUse = Place::ResetReference;
            break;
        case Arc::Inhibitor:
            place->referenceUse = Place::InhibitorReference;
            break;
        case Arc::StoreAccess:
            place->referenceUse = Place::StoreReference;
            break;
        default:
            break;
        }

        if (Net *upper = m_pageStack.at(n - 2 - i)->subNet.get())
            upper->addArc(std::move(fake));
        place = place->reference;
    }
}

bool PnmlHandler::endName()
{
    if (m_elementStack.isEmpty())
        return stop(QStringLiteral("name without object"));
    m_collectedText = m_collectedText.trimmed();
    const Element parent = parentElement();

    switch (m_context) {
    case TransitionContext:
        if (parent == Element::Transition && m_currentTransition)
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
        if (parent == Element::Net && topPage())
            topPage()->setName(m_collectedText);
        break;
    default:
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

bool PnmlHandler::endComment()
{
    Net *net = openNet();
    if (!net)
        return stopWithoutReason(QStringLiteral("comment outside any net"));
    net->addComment(std::move(m_currentComment));
    m_context = NoContext;
    return true;
}

void PnmlHandler::endType()
{
    m_collectedText = m_collectedText.trimmed().toLower();
    const QString &keyword = m_collectedText;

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
        else
            diagnose("Type ``%s'' not implemented for places", qPrintable(keyword));
    } else if (m_context == ArcContext && m_currentArc) {
        if (keyword == QLatin1String("reset")) {
            m_currentArc->arcType = Arc::Reset;
        } else if (keyword == QLatin1String("inhibitor")) {
            m_currentArc->arcType = Arc::Inhibitor;
        } else {
            // Store access is spelled with the letters c, r, u and d, found
            // anywhere in the word.
            static const struct { QChar letter; int flag; } letters[] = {
                { QLatin1Char('c'), Arc::Create },
                { QLatin1Char('r'), Arc::Read },
                { QLatin1Char('u'), Arc::Update },
                { QLatin1Char('d'), Arc::Delete },
            };
            for (const auto &entry : letters) {
                if (keyword.contains(entry.letter)) {
                    m_currentArc->arcType = Arc::StoreAccess;
                    m_currentArc->accessFlags |= entry.flag;
                }
            }
        }
    }
}

bool PnmlHandler::endTokenCaseSensitive()
{
    if (m_elementStack.isEmpty())
        return stopWithoutReason(QStringLiteral("tokenCaseSensitive outside any element"));
    if (m_context != PlaceContext) {
        diagnose("tokenCaseSensitive found outside place or store?");
        return true;
    }
    const Element parent = parentElement();
    if (m_currentPlace && (parent == Element::Place || parent == Element::ReferencePlace))
        m_currentPlace->uncolored = isTrue(m_collectedText) ? 0 : 1;
    return true;
}

bool PnmlHandler::endDescription()
{
    if (m_elementStack.isEmpty())
        return stopWithoutReason(QStringLiteral("description outside any element"));
    m_collectedText = m_collectedText.trimmed();
    const Element parent = parentElement();

    switch (m_context) {
    case TransitionContext:
        if (m_currentTransition && parent == Element::Transition)
            m_currentTransition->setDescription(m_collectedText);
        break;
    case PlaceContext:
        if (m_currentPlace && (parent == Element::Place || parent == Element::ReferencePlace))
            m_currentPlace->setDescription(m_collectedText);
        break;
    case ArcContext:
    case RoleContext:
        diagnose("Description tag not implemented for this object type");
        break;
    case PageContext:
        if (topPage() && parent == Element::Page)
            topPage()->setDescription(m_collectedText);
        break;
    case CommentContext:
        if (m_currentComment && parent == Element::Comment)
            m_currentComment->setText(m_collectedText);
        break;
    default:
        diagnose("Description tag without context?");
        break;
    }
    return true;
}

bool PnmlHandler::endQuery(Element element)
{
    if (m_elementStack.isEmpty())
        return stopWithoutReason(QStringLiteral("query outside any element"));
    if (m_context != TransitionContext) {
        if (element == Element::PreQuery)
            diagnose("prequery found in non-transition object?");
        else
            diagnose("postquery found in non-transition object?");
        return true;
    }
    if (m_currentTransition && parentElement() == Element::Transition) {
        const QString text = m_collectedText.trimmed();
        if (element == Element::PreQuery)
            m_currentTransition->preQuery = text;
        else
            m_currentTransition->postQuery = text;
    }
    return true;
}

bool PnmlHandler::endTimeOrCost(Element element)
{
    if (m_elementStack.isEmpty())
        return stopWithoutReason(QStringLiteral("time or cost outside any element"));
    if (m_context != TransitionContext || !m_currentTransition)
        return true;
    const int value = readNumber(m_collectedText, "time or cost", std::numeric_limits<int>::min(),
                                 std::numeric_limits<int>::max());
    if (value <= 0)
        return true;
    const Element parent = parentElement();
    switch (element) {
    case Element::Mean:
        if (parent == Element::ProcessingTime)
            m_currentTransition->meanTime = value;
        break;
    case Element::Deviation:
        if (parent == Element::ProcessingTime)
            m_currentTransition->timeDeviation = value;
        break;
    case Element::Fixed:
        if (parent == Element::Cost)
            m_currentTransition->fixedCost = value;
        break;
    case Element::Variable:
        if (parent == Element::Cost)
            m_currentTransition->variableCost = value;
        break;
    default:
        break;
    }
    return true;
}

bool PnmlHandler::endEmitterOrCollector(Element element)
{
    if (m_context != TransitionContext)
        return true;
    if (!openNet() || !m_currentTransition)
        return stopWithoutReason(QStringLiteral("emitter or collector without its transition"));
    if (element == Element::Emitter)
        m_currentTransition->emitter = isTrue(m_collectedText);
    else
        m_currentTransition->collector = isTrue(m_collectedText);
    return true;
}

bool PnmlHandler::endInline()
{
    if (m_context != PageContext)
        return true;
    if (!topPage())
        return stopWithoutReason(QStringLiteral("inline outside any page"));
    topPage()->transitionType = isTrue(m_collectedText) ? Transition::InlinePage : Transition::PageType;
    return true;
}

void PnmlHandler::endRole()
{
    if (m_roleId.isEmpty())
        return;
    if (m_context == TransitionContext && m_currentTransition) {
        // A role not defined (yet) in this net leaves an empty entry, which
        // addRole ignores and a later definition overwrites.
        if (Net *net = openNet())
            m_currentTransition->addRole(net->roles[m_roleId]);
    }
    m_roleId = QLatin1String("");
}
