#include "pnml/pnmlhandler.h"

#include "model/arc.h"
#include "model/comment.h"
#include "model/net.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"
#include "pnml/libxmlreader.h"
#include "pnml/pnmlattributes.h"
#include "pnml/pnmlforms.h"

#include <QIODevice>
#include <QLocale>

#include <cmath>
#include <cstdarg>
#include <limits>

namespace marula {

Q_LOGGING_CATEGORY(lcPnml, "marula.pnml")

using Element = PnmlHandler::Element;
using namespace PnmlForms;

namespace {

// Element names are matched after lower-casing what the document wrote, so
// referencePlace, initialMarking and PLACE all read alike.
Element elementForLowerCase(QStringView lower)
{
    // Each family of forms claims the names it reads; length and first
    // letter rule out nearly every entry at once.
    static const PnmlForms::ElementClaims claims[] = {
        PnmlForms::standardClaims(), PnmlForms::workflowClaims(), PnmlForms::timedNetClaims(),
        PnmlForms::processMiningClaims(),
    };
    const char16_t first = lower.isEmpty() ? 0 : lower.front().unicode();
    for (const PnmlForms::ElementClaims &family : claims) {
        for (const PnmlForms::ElementClaim *entry = family.begin; entry != family.end; ++entry) {
            if (entry->name.size() == lower.size() && char16_t(entry->name.front().unicode()) == first
                && entry->name == lower)
                return entry->element;
        }
    }
    return Element::Unknown;
}

// Called for every tag of files with hundreds of thousands of elements, so
// plain ASCII names are lower-cased on the stack; anything else takes the
// full Unicode lower-casing.
Element elementFor(QStringView name)
{
    constexpr qsizetype MaxKnownLength = 19;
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

} // namespace

namespace PnmlForms {

QString attributeString(const PnmlAttributes &attributes, const char *name)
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

// An attribute's value, null (not empty) when the element does not carry it.
QString optionalAttribute(const PnmlAttributes &attributes, const char *name)
{
    const QStringView value = attributes.value(QLatin1String(name));
    return value.isNull() ? QString() : value.toString();
}

// A plain decimal number with no sign, blank or point, as some tools name
// their arcs by weight.
bool isPlainNumber(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace PnmlForms

PnmlHandler::PnmlHandler() = default;

// The root pages own their nets; a net taken by the caller survives.
PnmlHandler::~PnmlHandler() = default;

bool PnmlHandler::parse(QIODevice *device)
{
    PnmlXmlFailure failure;
    if (!readXml(device, this, &failure)) {
        // A stop of the handler carries its own reason.
        const QString reason = !failure.message.isNull() ? failure.message
            : !m_errorString.isNull()                   ? m_errorString
                                                        : m_stopText;
        return fatalError(failure.line, failure.column, reason);
    }
    const bool resolved = resolve();
    // What was found once the document had been read joins the diagnostics
    // of the reading itself in document order.
    std::stable_sort(m_diagnostics.begin(), m_diagnostics.end(),
                     [](const PnmlDiagnostic &a, const PnmlDiagnostic &b) {
                         return a.line != b.line ? a.line < b.line : a.column < b.column;
                     });
    if (!resolved)
        return fatalError(m_failureLine, m_failureColumn, m_failure);
    return true;
}

// Entities kept in other files are never loaded (a file must not make the
// reader open others); their references read as nothing.
void PnmlHandler::externalEntityDeclared(const QString &name)
{
    diagnose("Entity ``%s'' is defined outside the file and is not read", qPrintable(name));
}

// A DTD of another file is never loaded either; the file reads as if it had
// none, and nothing of a net depends on one.
void PnmlHandler::externalDtdIgnored(const QString &location)
{
    diagnoseKind(PnmlDiagnostic::ReadPast, "The document type ``%s'' is kept in another file and is not read",
                 qPrintable(location.left(200)));
}

void PnmlHandler::diagnose(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    record(currentLine(), currentColumn(), format, args);
    va_end(args);
}

void PnmlHandler::diagnoseAt(qint64 line, qint64 column, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    record(line, column, format, args);
    va_end(args);
}

void PnmlHandler::diagnoseKind(PnmlDiagnostic::Kind kind, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    record(currentLine(), currentColumn(), format, args, kind);
    va_end(args);
}

void PnmlHandler::record(qint64 line, qint64 column, const char *format, va_list args, PnmlDiagnostic::Kind kind)
{
    if (kind == PnmlDiagnostic::ReadPast)
        ++m_readPastCount;
    else
        ++m_diagnosticCount;
    const bool keep = m_diagnostics.size() < MaxKeptDiagnostics;
    // Past the kept ones, a message is built only for the log.
    if (!keep && !lcPnml().isWarningEnabled())
        return;
    const QString message = QString::vasprintf(format, args);
    qCWarning(lcPnml, "%s",
              qPrintable(logLine(line, column, kind == PnmlDiagnostic::ReadPast ? "note" : "warning", message)));
    if (keep)
        m_diagnostics.append(PnmlDiagnostic{ line, column, message, kind });
}

QString PnmlHandler::logLine(qint64 line, qint64 column, const char *kind, const QString &text) const
{
    QString place = m_fileName.isEmpty() ? QStringLiteral("<input>") : m_fileName;
    if (line > 0) {
        place += QLatin1Char(':') + QString::number(line);
        if (column > 0)
            place += QLatin1Char(':') + QString::number(column);
    }
    return QStringLiteral("%1: %2: %3").arg(place, QLatin1String(kind), text);
}

void PnmlHandler::notice(qint64 line, const QString &message)
{
    ++m_noticeCount;
    if (m_noticeCount < MaxKeptNotices) {
        m_notices.append(QStringLiteral("Line %1: %2").arg(line).arg(message));
        return;
    }
    // The last kept line counts everything past it.
    const QString more = QStringLiteral("... and %1 more such problems.").arg(m_noticeCount - MaxKeptNotices + 1);
    if (m_notices.size() < MaxKeptNotices)
        m_notices.append(more);
    else
        m_notices.last() = more;
}

qint64 PnmlHandler::currentLine() const
{
    return m_locator ? m_locator->line() : 0;
}

qint64 PnmlHandler::currentColumn() const
{
    return m_locator ? m_locator->column() : 0;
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
    qCWarning(lcPnml, "%s", qPrintable(logLine(line, column, "error", message)));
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

Net *PnmlHandler::elementStore()
{
    if (Net *net = openNet())
        return net;
    if (!m_looseElements)
        m_looseElements = std::make_unique<Net>();
    return m_looseElements.get();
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

std::vector<std::unique_ptr<Net>> PnmlHandler::takePrecedingNets()
{
    std::vector<std::unique_ptr<Net>> nets;
    for (std::size_t i = 0; i + 1 < m_rootPages.size(); ++i) {
        if (m_rootPages[i]->subNet)
            nets.push_back(std::move(m_rootPages[i]->subNet));
    }
    return nets;
}

// Each net is named by its own name element: the last net's, not the first's.
QString PnmlHandler::netName() const
{
    return m_rootPages.empty() ? QString() : m_rootPages.back()->name();
}

// ---------------------------------------------------------------- start tags

bool PnmlHandler::startElement(QStringView qName, const PnmlAttributes &attributes)
{
    if (m_rawDepth > 0) {
        ++m_rawDepth;
        appendRawStart(qName, attributes);
    }
    if (m_termDepth > 0) {
        ++m_termDepth;
        m_termBuilder.start(qName, attributes);
        return true;
    }
    const Element element = elementFor(qName);
    if (!m_insidePnml && element != Element::Pnml)
        return stop(QStringLiteral("The file is not a PNML file."));
    if (element == Element::Structure && startsTerm(parentElement())) {
        m_termDepth = 1;
        m_termParent = parentElement();
        m_termBuilder.clear();
        return true;
    }
    if (element != Element::ToolSpecific)
        m_elementStack.append(element);
    else
        startToolBlock(attributes);
    if (m_rawDepth == 0 && startsRawLabel(element)) {
        m_rawDepth = 1;
        m_rawXml.clear();
        m_rawContext = m_context;
        m_rawLabel = element;
        appendRawStart(qName, attributes);
    }

    switch (element) {
    case Element::Pnml:
        m_insidePnml = true;
        return true;
    case Element::Net:
        return startNet(attributes);
    case Element::Position:
        return startPosition(attributes);
    case Element::Dimension:
        return startDimension(attributes);
    case Element::Transition:
        m_transitionNet = elementStore();
        m_currentTransition = m_transitionNet->makeTransition();
        m_currentTransition->setId(attributeString(attributes, "id"));
        // Its slot in the id index, wanted at the end tag.
        m_transitionNet->prefetchId(m_currentTransition->id());
        readNodeAttributes(m_currentTransition, attributes);
        m_context = TransitionContext;
        return true;
    case Element::Place:
        if (m_finalMarkingsDepth > 0) {
            startFinalMarkingPlace(attributes);
            return true;
        }
        m_placeNet = elementStore();
        m_currentPlace = m_placeNet->makePlace();
        m_currentPlace->setId(attributeString(attributes, "id"));
        m_placeNet->prefetchId(m_currentPlace->id());
        readNodeAttributes(m_currentPlace, attributes);
        m_context = PlaceContext;
        return true;
    case Element::ReferencePlace:
        return startReferencePlace(attributes);
    case Element::ReferenceTransition:
        return startReferenceTransition(attributes);
    case Element::Page:
        return startPage(attributes);
    case Element::Arc:
    case Element::InputArc:
    case Element::OutputArc:
    case Element::InhibitorArc:
    case Element::TransportArc:
        if (!startArc(attributes))
            return false;
        readArcKindOfTool(element, attributes);
        return true;
    case Element::Text:
        startText();
        return true;
    case Element::Value:
        startValue();
        return true;
    case Element::Name:
        if (attributes.hasAttribute(QLatin1String("text"))) {
            notice(currentLine(), QStringLiteral("the name ``%1'' is an attribute, not a text element; it is ignored.")
                                      .arg(attributes.value(QLatin1String("text"))));
        }
        return true;
    case Element::FinalMarkings:
        ++m_finalMarkingsDepth;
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
    case Element::Type:
        m_typeValue = optionalAttribute(attributes, "value");
        m_collectedText.clear();
        m_pendingSpace.clear();
        return true;
    case Element::Declaration:
        diagnoseKind(PnmlDiagnostic::ReadPast,
                     "Declarations are read for the names their terms use; the declarations themselves are not shown");
        return true;
    case Element::InitialMarking:
    case Element::TokenCaseSensitive:
    case Element::PreQuery:
    case Element::PostQuery:
    case Element::Description:
    case Element::Collector:
    case Element::Emitter:
    case Element::Inline:
        // These take their value from a text element inside them; without
        // one, the text read last belongs to some other element and must not
        // become this one's value.
        m_collectedText.clear();
        m_pendingSpace.clear();
        return true;
    case Element::Fixed:
    case Element::Variable:
    case Element::Mean:
    case Element::Deviation:
        // The same, but these names also occur in the terms of high-level
        // labels (a variable after the label's text), whose text must stay.
        // (The element itself is on the stack already.)
        if (const Element parent = m_elementStack.size() >= 2 ? m_elementStack.at(m_elementStack.size() - 2)
                                                                : Element::Unknown;
            parent == Element::ProcessingTime || parent == Element::Cost) {
            m_collectedText.clear();
            m_pendingSpace.clear();
        }
        return true;
    case Element::Unknown:
    case Element::Structure: // a tree where no term is expected
        diagnoseUnknown(qName);
        return true;
    default:
        return true;
    }
}

// Elements read past on purpose, with nothing of the net lost: how labels
// and nodes are offset, filled, lined and lettered (the drawing has its
// own placement, colours and fonts), and the blocks of tools whose content
// is theirs alone.
bool PnmlHandler::insideGraphics() const
{
    return std::find(m_elementStack.crbegin(), m_elementStack.crend(), Element::Graphics) != m_elementStack.crend();
}

bool PnmlHandler::insideOwnToolBlock() const
{
    return !m_toolBlocks.empty() && m_toolBlocks.back();
}

void PnmlHandler::diagnoseUnknown(QStringView qName)
{
    // Whatever a graphics element holds besides positions, sizes and bend
    // points only says how a tool drew the element.
    const bool graphics = insideGraphics();
    const bool ownTool = insideOwnToolBlock();
    const PnmlDiagnostic::Kind kind = graphics || ownTool ? PnmlDiagnostic::ReadPast : PnmlDiagnostic::NotUnderstood;
    if (m_diagnostics.size() >= MaxKeptDiagnostics && !lcPnml().isWarningEnabled()) {
        ++(kind == PnmlDiagnostic::ReadPast ? m_readPastCount : m_diagnosticCount);
        return;
    }
    const QByteArray name = qName.toLocal8Bit();
    if (graphics)
        diagnoseKind(kind, "Graphics element ``%s'' read past: the drawing places and styles the net itself",
                     name.constData());
    else if (ownTool)
        diagnoseKind(kind, "Element ``%s'' of another tool's block read past: it holds that tool's settings",
                     name.constData());
    else
        diagnoseKind(kind, "Unhandled start-element: %s", name.constData());
}

// Tools whose blocks hold only their own settings (window state, layout
// hints, simulation options, unit structures), nothing this viewer shows.
bool PnmlHandler::isKnownTool(QStringView tool)
{
    static const QLatin1String known[] = {
        QLatin1String("nupn"),      QLatin1String("Tina"),        QLatin1String("WoPeD"),
        QLatin1String("ProM"),      QLatin1String("StochasticPetriNet"), QLatin1String("Macao"),
        QLatin1String("TAPAAL"),    QLatin1String("org.pnml.tool"), QLatin1String("org.pnml.tool.text"),
        QLatin1String("org.pnml.tools.epnk.diagraminfo"),
    };
    const QStringView trimmed = tool.trimmed();
    return std::any_of(std::begin(known), std::end(known),
                       [trimmed](QLatin1String name) { return trimmed.compare(name, Qt::CaseInsensitive) == 0; });
}

bool PnmlHandler::startNet(const PnmlAttributes &attributes)
{
    if (netFillsOpenPage()) {
        m_netLevels.push_back(0);
        return true;
    }
    m_netLevels.push_back(1);
    // The net read before, kept open for what followed it, is done.
    if (m_keptRoot && topPage() == m_keptRoot) {
        m_pageStack.removeLast();
        m_pageRoots.removeLast();
    }
    m_keptRoot = nullptr;
    if (!openPageLevel())
        return false;
    auto root = std::make_unique<Page>();
    root->subNet = std::make_unique<Net>();
    root->subNet->id = optionalAttribute(attributes, "id");
    root->subNet->type = optionalAttribute(attributes, "type");
    m_pageOfNet.insert(root->subNet.get(), root.get());
    m_pageStack.append(root.get());
    m_pageRoots.append(int(m_rootPages.size()));
    m_rootPages.push_back(std::move(root));
    m_numberedArcCount.push_back(0);
    m_arcCount.push_back(0);
    m_deferredArcCount.push_back(0);
    return true;
}

// A net inside a page closes at its end tag, so that what follows it in
// the page joins the page. The outermost net stays open until another one
// starts: content after its end tag has always joined it.
void PnmlHandler::endNet()
{
    const bool ownLevel = m_netLevels.empty() || m_netLevels.back();
    if (!m_netLevels.empty())
        m_netLevels.pop_back();
    if (!ownLevel || m_pageStack.isEmpty())
        return;
    if (m_pageStack.size() == 1) {
        m_keptRoot = m_pageStack.last();
        return;
    }
    m_pageStack.removeLast();
    m_pageRoots.removeLast();
}

void PnmlHandler::startText()
{
    m_collectedText.clear();
    m_pendingSpace.clear();
    m_pendingSpaceOverflows = false;
    m_collectingText = true;
    m_textParent = m_elementStack.size() >= 2 ? m_elementStack.at(m_elementStack.size() - 2) : Element::Unknown;
}

bool PnmlHandler::startPage(const PnmlAttributes &attributes)
{
    Net *parentNet = openNet();
    if (!parentNet)
        return stop(QStringLiteral("page without net"));
    if (!openPageLevel())
        return false;
    auto page = std::make_unique<Page>();
    page->subNet = std::make_unique<Net>();
    // Linked up already while it is read, so that its reference places find
    // their places; Net::addPage attaches the page at its end tag.
    page->subNet->parent = parentNet;
    page->setId(attributeString(attributes, "id"));
    m_pageOfNet.insert(page->subNet.get(), page.get());
    m_pageRoots.append(currentRoot());
    m_pageStack.append(page.get());
    m_openPages.push_back(std::move(page));
    m_context = PageContext;
    return true;
}

bool PnmlHandler::startArc(const PnmlAttributes &attributes)
{
    Net *net = openNet();
    if (!net)
        return stop(QStringLiteral("arc without net"));
    // An end named by a node read before is taken now (the first node of an
    // id stays the first); the others are looked up once the whole document
    // has been read, so an arc may name nodes further down the file. Only
    // the ids of ends not found are kept.
    const QStringView source = attributes.value(QLatin1String("source"));
    const QStringView target = attributes.value(QLatin1String("target"));
    net->prefetchId(source);
    net->prefetchId(target);
    m_currentArc = net->makeArc();
    m_currentArc->setId(attributeString(attributes, "id"));
    const auto end = [&](QStringView written, Connectable **node, QString *id) {
        *node = written.isEmpty() ? nullptr : net->findById(written);
        *id = *node ? QString() : written.isNull() ? QString(QLatin1String("")) : written.toString();
    };
    end(source, &m_arcSource, &m_arcSourceId);
    end(target, &m_arcTarget, &m_arcTargetId);
    m_arcNet = net;
    m_arcLine = currentLine();
    m_arcColumn = currentColumn();
    m_currentArc->count = 1;
    m_context = ArcContext;
    return true;
}

bool PnmlHandler::startReferencePlace(const PnmlAttributes &attributes)
{
    const Net *net = openNet();
    if (!net)
        return stop(QStringLiteral("No current net?"));
    m_placeNet = openNet();
    m_currentPlace = m_placeNet->makePlace();
    m_currentPlace->placeType = Place::ReferencePlace;
    m_currentPlace->setId(attributeString(attributes, "id"));
    m_context = PlaceContext;

    // A place one level up that closed before is taken at once, as sub-nets
    // of our own files refer; anything else in the net (another page, further
    // down the file, another reference) is resolved once the net is read.
    Connectable *referred = net->parent ? net->parent->findById(attributes.value(QLatin1String("ref"))) : nullptr;
    if (Place *referredPlace = referred ? referred->asPlace() : nullptr) {
        m_currentPlace->reference = referredPlace;
    } else {
        m_pendingReferences.push_back(PendingReference{ m_currentPlace, attributeString(attributes, "ref"),
                                                        currentRoot(), currentLine(), currentColumn() });
    }
    return true;
}

bool PnmlHandler::startReferenceTransition(const PnmlAttributes &attributes)
{
    if (!openNet())
        return stop(QStringLiteral("No current net?"));
    m_transitionNet = openNet();
    m_currentTransition = m_transitionNet->makeTransition();
    m_currentTransition->setId(attributeString(attributes, "id"));
    m_context = TransitionContext;
    m_pendingReferences.push_back(PendingReference{ m_currentTransition, attributeString(attributes, "ref"),
                                                    currentRoot(), currentLine(), currentColumn() });
    return true;
}

// Keeps the text trimmed as it comes, so that white space around it (a
// file may hold any amount) takes no memory; only white space inside the
// text is kept, once more text follows it. The length limit counts the
// text kept: white space that ends a text never counts.
bool PnmlHandler::characters(QStringView text)
{
    if (m_rawDepth > 0) {
        appendRawText(text);
    }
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
    if (start < end && m_pendingSpaceOverflows)
        return stopTextTooLong();
    if (start == end) {
        if (!m_collectedText.isEmpty())
            appendPendingSpace(text.mid(start));
    } else if (m_collectedText.isEmpty()) {
        // Most texts come in one piece: one string of their exact size,
        // which the element keeps.
        if (end - start > m_maxTextLength)
            return stopTextTooLong();
        m_collectedText = text.mid(start, end - start).toString();
        appendPendingSpace(text.mid(end));
    } else {
        if (m_collectedText.size() + m_pendingSpace.size() + (end - start) > m_maxTextLength)
            return stopTextTooLong();
        m_collectedText.append(m_pendingSpace);
        m_pendingSpace.clear();
        m_collectedText.append(text.mid(start, end - start));
        appendPendingSpace(text.mid(end));
    }
    return true;
}

// White space after the text so far is kept only while more text could
// follow it within the limit; beyond that, any further text makes the text
// too long, and the white space need not be held.
void PnmlHandler::appendPendingSpace(QStringView space)
{
    if (space.isEmpty() || m_pendingSpaceOverflows)
        return;
    if (m_collectedText.size() + m_pendingSpace.size() + space.size() >= m_maxTextLength) {
        m_pendingSpaceOverflows = true;
        m_pendingSpace.clear();
        m_pendingSpace.squeeze();
        return;
    }
    m_pendingSpace.append(space);
}

bool PnmlHandler::stopTextTooLong()
{
    return stop(QStringLiteral("A text is longer than %1 MiB (%2 characters).")
                    .arg(m_maxTextLength / (1024 * 1024))
                    .arg(QLocale(QLocale::English).toString(m_maxTextLength)));
}

// ------------------------------------------------------------------ end tags

bool PnmlHandler::endElement(QStringView qName)
{
    if (m_rawDepth > 0) {
        appendRawEnd(qName);
        if (--m_rawDepth == 0)
            keepRawLabel();
    }
    if (m_termDepth > 0) {
        if (--m_termDepth == 0)
            endTerm();
        else
            m_termBuilder.end();
        return true;
    }
    const Element element = elementFor(qName);
    if (element == Element::ToolSpecific) {
        if (!m_toolBlocks.empty())
            m_toolBlocks.pop_back();
        return true;
    }
    if (m_elementStack.isEmpty())
        return stop(QStringLiteral("close tag without start tag?"));
    m_elementStack.removeLast();

    switch (element) {
    case Element::Place:
        if (m_finalMarkingsDepth > 0) {
            endFinalMarkingPlace();
            return true;
        }
        return endNode(element);
    case Element::Transition:
    case Element::ReferencePlace:
    case Element::ReferenceTransition:
        return endNode(element);
    case Element::Page:
        return endPage();
    case Element::Net:
        endNet();
        return true;
    case Element::Arc:
    case Element::InputArc:
    case Element::OutputArc:
    case Element::InhibitorArc:
    case Element::TransportArc:
        return endArc();
    case Element::Inscription:
    case Element::HlInscription:
    case Element::HlInitialMarking:
    case Element::Condition:
        endLabelText(element);
        return true;
    case Element::Value:
        endValue();
        return true;
    case Element::FinalMarkings:
        m_finalMarkingsDepth = std::max(0, m_finalMarkingsDepth - 1);
        return true;
    case Element::Name:
        return endName();
    case Element::InitialMarking:
        return endInitialMarking();
    case Element::Text:
        m_collectingText = false;
        m_pendingSpace.clear();
        m_pendingSpace.squeeze();
        m_pendingSpaceOverflows = false;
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
        // Logged for developers only: the element was reported, and counted
        // for the user, at its start tag. One read past on purpose needs
        // no second line.
        if (!lcPnml().isWarningEnabled() || insideGraphics() || insideOwnToolBlock())
            return true;
        qCWarning(lcPnml, "%s",
                  qPrintable(logLine(currentLine(), currentColumn(), "note",
                                     QStringLiteral("Unhandled end-element: %1").arg(qName.toString()))));
        return true;
    default:
        return true;
    }
}

bool PnmlHandler::endNode(Element element)
{
    Net *net = openNet();
    if (element == Element::Transition || element == Element::ReferenceTransition) {
        if (!net)
            return stopWithoutReason(QStringLiteral("transition outside any net"));
        // The same net as at the start tag: page and net levels open and
        // close in pairs.
        if (net == m_transitionNet) {
            if (!net->pages.isEmpty() && element == Element::Transition && !m_currentTransition->id().isEmpty()) {
                Connectable *twin = net->findById(m_currentTransition->id());
                if (twin && twin->kind == Connectable::PageKind)
                    pairWithTwin(twin, m_currentTransition);
            }
            registerNode(m_currentTransition, net);
            net->joinNode(m_currentTransition);
        }
        m_currentTransition = nullptr;
    } else {
        if (!net) {
            return stopWithoutReason(element == Element::Place
                                         ? QStringLiteral("place outside any net")
                                         : QStringLiteral("referencePlace outside any net"));
        }
        if (net == m_placeNet) {
            registerNode(m_currentPlace, net);
            net->joinNode(m_currentPlace);
        }
        m_currentPlace = nullptr;
    }
    m_context = NoContext;
    return true;
}

bool PnmlHandler::endPage()
{
    if (!openNet())
        return stop(QStringLiteral("page without parent"));
    Page *page = m_pageStack.takeLast();
    m_pageRoots.removeLast();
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
        if (Connectable *twin = taken->id().isEmpty() ? nullptr : parentNet->findById(taken->id()))
            pairWithTwin(taken.get(), twin);
        registerNode(taken.get(), parentNet);
        parentNet->addPage(std::move(taken));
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
    Arc *arc = m_currentArc;
    m_currentArc = nullptr;
    m_context = NoContext;
    // The arc was made by the net open at its start tag, which is the one
    // open here: page and net levels open and close in pairs.
    if (net != m_arcNet)
        return true;
    arc->source = m_arcSource;
    arc->target = m_arcTarget;
    const int root = currentRoot();
    // Where most arcs of a net are named by a plain number, such names are
    // the weights of the arcs without an inscription (see resolveArcs).
    ++m_arcCount[std::size_t(root)];
    if (arc->inscription.isNull() && isPlainNumber(arc->name()))
        ++m_numberedArcCount[std::size_t(root)];
    // Arcs join their nets in document order. One whose ends are both known
    // plain nodes joins at once, in a net none of whose arcs so far is named
    // by a number, unless an arc before it waits; the others wait for the
    // end of the document. So a big net holds no list of waiting arcs.
    const auto plain = [](const Connectable *node) {
        const Place *place = node ? node->asPlace() : nullptr;
        return node && !(place && place->placeType == Place::ReferencePlace);
    };
    const bool ready = plain(arc->source) && plain(arc->target);
    if (m_numberedArcCount[std::size_t(root)] == 0 && m_deferredArcCount[std::size_t(root)] == 0 && ready) {
        net->joinArc(arc);
    } else {
        ++m_deferredArcCount[std::size_t(root)];
        int missingEnds = -1;
        if (!m_arcSourceId.isEmpty() || !m_arcTargetId.isEmpty()) {
            missingEnds = int(m_missingArcEnds.size());
            m_missingArcEnds.push_back(MissingArcEnds{ m_arcSourceId, m_arcTargetId, m_arcLine, m_arcColumn });
        }
        m_pendingArcs.push_back(PendingArc{ arc, net, root, missingEnds });
    }
    return true;
}

void PnmlHandler::registerNode(Connectable *node, Net *net)
{
    if (!node || m_rootPages.empty())
        return;
    m_registered.push_back(RegisteredNode{ node, net, currentRoot() });
}

// Most files need neither index (their references and arc ends are found
// in the net itself), so they are built on the first question.
const QHash<QString, Connectable *> &PnmlHandler::nodesOfRoot(int root)
{
    if (m_nodesByRoot.size() != m_rootPages.size()) {
        m_nodesByRoot.assign(m_rootPages.size(), {});
        for (const RegisteredNode &registered : m_registered) {
            QHash<QString, Connectable *> &byId = m_nodesByRoot[std::size_t(registered.root)];
            if (!byId.contains(registered.node->id()))
                byId.insert(registered.node->id(), registered.node);
        }
    }
    return m_nodesByRoot[std::size_t(root)];
}

Net *PnmlHandler::netOfNode(const Connectable *node)
{
    if (m_netOfNode.isEmpty() && !m_registered.empty()) {
        for (const RegisteredNode &registered : m_registered)
            m_netOfNode.insert(registered.node, registered.net);
    }
    return m_netOfNode.value(node);
}

// ------------------------------------------------- after the document is read

bool PnmlHandler::resolve()
{
    if (!resolveReferences())
        return false;
    resolveArcs();
    resolveFinalMarkings();
    markSilentTransitions();
    return true;
}

Connectable *PnmlHandler::findInOtherNet(int root, const QString &id)
{
    for (std::size_t i = 0; i < m_rootPages.size(); ++i) {
        if (int(i) == root)
            continue;
        if (Connectable *node = nodesOfRoot(int(i)).value(id))
            return node;
    }
    return nullptr;
}

bool PnmlHandler::resolveReferences()
{
    const auto fail = [this](const PendingReference &pending, const QString &message) {
        m_failure = message;
        m_failureLine = pending.line;
        m_failureColumn = pending.column;
        return false;
    };
    for (const PendingReference &pending : m_pendingReferences) {
        Place *place = pending.node->asPlace();
        const QString what = place ? QStringLiteral("referencePlace") : QStringLiteral("referenceTransition");
        const QString id = pending.node->id();
        Connectable *referred = pending.root >= 0 && std::size_t(pending.root) < m_rootPages.size()
            ? nodesOfRoot(pending.root).value(pending.ref)
            : nullptr;
        if (!referred) {
            if (findInOtherNet(pending.root, pending.ref)) {
                return fail(pending, QStringLiteral("%1 ``%2'' refers to ``%3'', a node of another net.")
                                         .arg(what, id, pending.ref));
            }
            return fail(pending, QStringLiteral("%1 ``%2'' refers to ``%3'', which is not in the net.")
                                     .arg(what, id, pending.ref));
        }
        if (place) {
            if (!referred->asPlace())
                return fail(pending, QStringLiteral("%1 ``%2'' refers to ``%3'', which is not a place.").arg(what, id, pending.ref));
            place->reference = referred->asPlace();
        } else {
            // Pages are transitions too, but none that a reference stands for.
            if (referred->kind != Connectable::TransitionKind)
                return fail(pending, QStringLiteral("%1 ``%2'' refers to ``%3'', which is not a transition.").arg(what, id, pending.ref));
            pending.node->asTransition()->reference = referred->asTransition();
        }
    }

    // Every cycle holds a reference resolved here: the others refer to
    // nodes closed before them. Chains already walked are not walked again.
    QHash<const Connectable *, int> state; // 1 on the current walk, 2 known to end
    const auto next = [](const Connectable *node) -> const Connectable * {
        switch (node->kind) {
        case Connectable::PlaceKind:
            return node->asPlace()->reference;
        case Connectable::TransitionKind:
            return node->asTransition()->reference;
        case Connectable::PageKind:
            break;
        }
        return nullptr;
    };
    for (const PendingReference &pending : m_pendingReferences) {
        QList<const Connectable *> walk;
        const Connectable *node = pending.node;
        while (node && state.value(node) == 0) {
            state.insert(node, 1);
            walk.append(node);
            node = next(node);
        }
        if (node && state.value(node) == 1) {
            return fail(pending, QStringLiteral("%1 ``%2'' is part of a cycle of references.")
                                     .arg(pending.node->asPlace() ? QStringLiteral("referencePlace")
                                                                  : QStringLiteral("referenceTransition"),
                                          pending.node->id()));
        }
        for (const Connectable *walked : walk)
            state.insert(walked, 2);
    }
    return true;
}

void PnmlHandler::resolveArcs()
{
    // Where most arcs of a net are named by a plain number, an arc so named
    // without an inscription takes the number as its weight (as a
    // process-mining export writes them), not as a label. (No arc named so
    // joined its net early.)
    for (PendingArc &pending : m_pendingArcs) {
        Arc *arc = pending.arc;
        if (pending.root >= 0 && namesAreWeights(pending.root) && arc->inscription.isNull()
            && isPlainNumber(arc->name())) {
            arc->inscription = arc->name();
            arc->setName(QString());
        }
        const MissingArcEnds *missing = pending.missingEnds >= 0 ? &m_missingArcEnds[size_t(pending.missingEnds)] : nullptr;
        const auto end = [&](const QString &id, const char *side) -> Connectable * {
            if (id.isEmpty())
                return nullptr;
            if (Connectable *node = pending.net->findById(id))
                return node;
            const QByteArray arcId = arc->id().toLocal8Bit();
            const QByteArray nodeId = id.toLocal8Bit();
            QString problem;
            if (pending.root >= 0 && nodesOfRoot(pending.root).contains(id)) {
                problem = QStringLiteral("the arc ``%1'' joins ``%2'' on another page; it is not drawn.");
                diagnoseAt(missing->line, missing->column, "Arc ``%s'': its %s ``%s'' lies on another page",
                           arcId.constData(), side, nodeId.constData());
            } else if (findInOtherNet(pending.root, id)) {
                problem = QStringLiteral("the arc ``%1'' names ``%2'' of another net; it is not drawn.");
                diagnoseAt(missing->line, missing->column, "Arc ``%s'': its %s ``%s'' is a node of another net",
                           arcId.constData(), side, nodeId.constData());
            } else {
                problem = QStringLiteral("the arc ``%1'' names ``%2'', which is not in the net; it is not drawn.");
                diagnoseAt(missing->line, missing->column, "Arc ``%s'': no node ``%s'' for its %s",
                           arcId.constData(), nodeId.constData(), side);
            }
            notice(missing->line, problem.arg(arc->id(), id));
            return nullptr;
        };
        if (missing && !arc->source)
            arc->source = end(missing->sourceId, "source");
        if (missing && !arc->target)
            arc->target = end(missing->targetId, "target");
        propagateThroughReferencePlaces(*arc, pending.net);
        pending.net->joinArc(arc);
    }
    m_pendingArcs.clear();
    m_missingArcEnds.clear();
}

// An arc at a reference place of a sub-net also joins, one level up, the
// referred place and the page that holds the sub-net; along a chain of
// reference places this repeats up the hierarchy. References to anything
// but a place one level up (elsewhere in the net) add no such arcs.
void PnmlHandler::propagateThroughReferencePlaces(const Arc &arc, Net *net)
{
    bool fromSource;
    Place *place;
    if (arc.source && arc.source->asPlace()) {
        fromSource = true;
        place = arc.source->asPlace();
    } else if (arc.target && arc.target->asPlace()) {
        fromSource = false;
        place = arc.target->asPlace();
    } else {
        return;
    }

    // The use is recorded on every reference place the arc reaches, so that
    // it shows how the place is used wherever its referred place lies.
    const auto recordUse = [&arc, fromSource](Place *reference) {
        const Place::ReferenceUse use = reference->referenceUse;
        switch (arc.arcType) {
        case Arc::Ordinary:
            if (fromSource) {
                reference->referenceUse = (use == Place::OutputReference || use == Place::InputOutputReference)
                                              ? Place::InputOutputReference
                                              : Place::InputReference;
            } else {
                reference->referenceUse = (use == Place::InputReference || use == Place::InputOutputReference)
                                              ? Place::InputOutputReference
                                              : Place::OutputReference;
            }
            break;
        case Arc::Reset:
            reference->referenceUse = Place::ResetReference;
            break;
        case Arc::Inhibitor:
            reference->referenceUse = Place::InhibitorReference;
            break;
        case Arc::StoreAccess:
            reference->referenceUse = Place::StoreReference;
            break;
        }
    };

    Net *lower = net;
    for (int i = 0; place && place->placeType == Place::ReferencePlace && lower; ++i) {
        Net *upper = lower->parent;
        recordUse(place);
        if (!upper || (place->reference && netOfNode(place->reference) != upper))
            break;
        Arc *fake = upper->makeArc();
        fake->setId(arc.id() + QLatin1String("_fake") + QString::number(i));
        fake->arcType = arc.arcType;
        fake->count = arc.count;
        fake->reverseCount = arc.reverseCount;
        fake->accessFlags = arc.accessFlags;
        fake->inscription = arc.inscription;
        if (place->pathPoints)
            fake->setBendPoints(*place->pathPoints);
        if (!place->reference)
            qCDebug(lcPnml, "%s",
                    qPrintable(logLine(0, 0, "note",
                                       QStringLiteral("No reference for referencePlace ``%1''?").arg(place->id()))));

        Page *page = m_pageOfNet.value(lower);
        if (fromSource) {
            fake->source = place->reference;
            fake->target = page;
        } else {
            fake->source = page;
            fake->target = place->reference;
        }
        upper->joinArc(fake);
        place = place->reference;
        lower = upper;
    }
}

} // namespace marula
