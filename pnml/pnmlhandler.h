#pragma once

#include "pnml/termprinter.h"

#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <cstdarg>
#include <deque>
#include <memory>
#include <vector>

class QIODevice;

namespace marula {

class Arc;
class Comment;
class Connectable;
class Net;
class Page;
class Place;
class PnmlAttributes;
class PnmlLocator;
class Transition;

// Diagnostics about what the reader skips or cannot use. Real files are full
// of elements this reader does not know, so the channel can be switched off.
Q_DECLARE_LOGGING_CATEGORY(lcPnml)

// One thing the reader skipped or could not use, with where it stood in the
// document (line and column from 1; 0 when not known).
struct PnmlDiagnostic {
    // NotUnderstood: part of the file whose meaning the model does not keep.
    // ReadPast: an element the reader passes over on purpose, knowing that
    // nothing of the net is lost (label offsets, fill, line and font
    // graphics, the blocks of tools it knows).
    enum Kind { NotUnderstood, ReadPast };
    qint64 line = 0;
    qint64 column = 0;
    QString message;
    Kind kind = NotUnderstood;
};

// Builds the net model from a PNML document, one start tag, end tag and
// chunk of character data at a time. One handler serves one parse.
//
// Callbacks return false to stop the parse; errorString() then says why.
// After a successful parse takeNet() hands the top-level net to the caller
// (null when the document had no net element).
class PnmlHandler
{
public:
    PnmlHandler();
    ~PnmlHandler();
    Q_DISABLE_COPY_MOVE(PnmlHandler)

    // Reads the whole document from `device` (already open), feeding the
    // callbacks below. Malformed XML and stops of the handler both end in
    // fatalError(); returns false then, with errorMessage() set.
    bool parse(QIODevice *device);

    bool startElement(QStringView qName, const PnmlAttributes &attributes);
    bool endElement(QStringView qName);
    bool characters(QStringView text);
    // False while no text is being read, so that the parser need not decode
    // the white space between tags.
    bool collectsText() const { return m_collectingText || m_rawDepth > 0; }
    // The document declares an entity kept in another file (never read).
    void externalEntityDeclared(const QString &name);
    // The document names a DTD kept in another file (never read).
    void externalDtdIgnored(const QString &location);
    // Where the parser stands while it calls back; null outside a parse.
    void setLocator(const PnmlLocator *locator) { m_locator = locator; }
    // The file being read, as the log names it: each diagnostic is logged as
    // "file:line:column: kind: text", the kind "error" (the parse stopped),
    // "warning" (meaning lost) or "note" (read past on purpose).
    void setFileName(const QString &fileName) { m_fileName = fileName; }
    // Records the user's message for a stop at `line` and `column` (from 1);
    // always returns false.
    bool fatalError(qint64 line, qint64 column, const QString &message);
    QString errorString() const { return m_errorString; }

    // The top-level net built so far (the last net of the document); still
    // owned by the handler.
    Net *net() const;
    std::unique_ptr<Net> takeNet();
    // The nets of the document before the last one, in document order.
    std::vector<std::unique_ptr<Net>> takePrecedingNets();
    // The name of the top-level (last) net, null when it has none.
    QString netName() const;
    QString errorMessage() const { return m_errorMessage; }

    // What the reader skipped or could not use, in document order. Only the
    // first MaxKeptDiagnostics are kept; diagnosticCount() counts them all.
    static constexpr int MaxKeptDiagnostics = 10000;

    // Limits on what a file may hold, far beyond any real net. Deeper pages
    // and longer texts fail the file; coordinates, sizes and numbers beyond
    // their range are clamped with a diagnostic.
    static constexpr int MaxPageDepth = 1000;
    static constexpr qsizetype MaxTextLength = 64 * 1024 * 1024;
    static constexpr int MaxCoordinate = 10000000;
    // A lower limit on texts, for tests that show the refusal without
    // reading 64 MiB.
    void setMaxTextLength(qsizetype length) { m_maxTextLength = length; }

    const QList<PnmlDiagnostic> &diagnostics() const { return m_diagnostics; }
    // Counts of the diagnostics whose meaning is lost (NotUnderstood) and of
    // those read past on purpose (ReadPast).
    qint64 diagnosticCount() const { return m_diagnosticCount; }
    qint64 readPastCount() const { return m_readPastCount; }
    // Faults of the document a user should know about although the file
    // opened (arcs whose ends cannot be found, names given as attributes,
    // elements only partly understood), each one line that starts with the
    // line number. At most MaxKeptNotices, the last one saying how many more.
    static constexpr int MaxKeptNotices = 20;
    const QStringList &notices() const { return m_notices; }

    // Element kinds the reader knows; every other name is Unknown.
    enum class Element {
        Unknown, Pnml, Net, Page, Place, ReferencePlace, Transition, Arc, Graphics,
        Position, Dimension, Name, Text, InitialMarking, ToolSpecific, Comment, Role,
        PathGraphics, TokenCaseSensitive, Type, PreQuery, PostQuery, Description,
        Collector, Emitter, Actor, Cost, ProcessingTime, Fixed, Variable, Mean,
        Deviation, Inline, Roles, ReferenceTransition, Inscription, HlInscription,
        HlInitialMarking, Condition, FinalMarkings, Marking, InputArc, OutputArc,
        InhibitorArc, TransportArc, Value, Structure, Declaration
    };
    // What the elements nested in the current one describe.
    enum Context {
        TransitionContext = 0,
        PlaceContext = 1,
        ArcContext = 2,
        PageContext = 3,
        CommentContext = 4,
        RoleContext = 5,
        NoContext = 6
    };

private:
    bool stop(const QString &reason);
    bool stopTextTooLong();
    void appendPendingSpace(QStringView space);
    // Records a diagnostic at the reader's current place and logs it to
    // lcPnml (printf-style, like qWarning).
    void diagnose(const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(2, 3);
    // The same for a place in the document other than the reader's current one.
    void diagnoseAt(qint64 line, qint64 column, const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(4, 5);
    void diagnoseKind(PnmlDiagnostic::Kind kind, const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(3, 4);
    void record(qint64 line, qint64 column, const char *format, va_list args,
                PnmlDiagnostic::Kind kind = PnmlDiagnostic::NotUnderstood);
    void diagnoseUnknown(QStringView qName);
    // Where an unknown element is read past on purpose: how a tool drew
    // something, or a block of a known tool's own settings.
    bool insideGraphics() const;
    bool insideOwnToolBlock() const;
    static bool isKnownTool(QStringView tool);
    // A tool's block opens: its tool is known or not, names the net's writer
    // when it is the first, and may mark the transition read as silent.
    void startToolBlock(const PnmlAttributes &attributes);
    // In the nets written by process-mining tools, the transitions named
    // "tau" or not at all are silent steps, as those tools mean them.
    void markSilentTransitions();
    void notice(qint64 line, const QString &message);
    // "file:line:column: kind: text" for the log; the column and then the
    // line are left out where they are 0 (not known).
    QString logLine(qint64 line, qint64 column, const char *kind, const QString &text) const;
    qint64 currentLine() const;
    qint64 currentColumn() const;
    bool stopWithoutReason(const QString &explanation);
    Net *openNet() const;
    Page *topPage() const { return m_pageStack.isEmpty() ? nullptr : m_pageStack.last(); }
    // The index in m_rootPages of the net element the open page belongs to.
    int currentRoot() const { return m_pageRoots.isEmpty() ? int(m_rootPages.size()) - 1 : m_pageRoots.last(); }
    // The net that holds what is read now: the open one, or, outside any
    // net, one of the handler's own that nothing reaches.
    Net *elementStore();
    Element parentElement() const;

    bool startNet(const PnmlAttributes &attributes);
    void endNet();
    bool startPage(const PnmlAttributes &attributes);
    bool startArc(const PnmlAttributes &attributes);
    bool startReferencePlace(const PnmlAttributes &attributes);
    bool startReferenceTransition(const PnmlAttributes &attributes);
    void startFinalMarkingPlace(const PnmlAttributes &attributes);
    void startText();
    bool startPosition(const PnmlAttributes &attributes);
    bool startDimension(const PnmlAttributes &attributes);
    bool startPathGraphics();

    bool endNode(Element element);
    bool endPage();
    bool endArc();
    bool endName();
    bool endInitialMarking();
    bool endComment();
    void endType();
    bool endTokenCaseSensitive();
    bool endDescription();
    bool endQuery(Element element);
    bool endTimeOrCost(Element element);
    bool endEmitterOrCollector(Element element);
    bool endInline();
    void endRole();
    void endLabelText(Element element);
    void endFinalMarkingPlace();
    // The arc kind a type element or attribute names (workflowforms.cpp).
    void applyArcKind(const QString &keyword);
    // WoPeD's sub-processes (wopedforms.cpp).
    void pairWithTwin(Connectable *page, Connectable *other);
    bool netFillsOpenPage() const;
    // The timed-net tool's forms (timednetforms.cpp).
    void noticeTransportArc();
    void readNodeAttributes(Connectable *node, const PnmlAttributes &attributes);
    void readArcKindOfTool(Element element, const PnmlAttributes &attributes);
    void startValue();
    void endValue();
    // Several inscriptions on one arc (nestednetforms.cpp).
    void addInscription(const QString &text);
    // High-level terms given as a tree: a structure inside a label is
    // printed as its text, one inside a declaration gives the names terms
    // use. While one is read, its elements go to m_termBuilder alone.
    bool startsTerm(Element element) const;
    void endTerm();
    // The text the label `element` ends with: its own text, else the term
    // of its structure; null when it has neither.
    QString labelText(Element element, bool ownText);

    // The labels of high-level nets are also kept as the file wrote them
    // (standardlabels.cpp), for writing the net back: from the start tag of
    // a label that startsRawLabel() accepts to its end tag, every tag and
    // text goes to m_rawXml as well, and keepRawLabel() hands it to the
    // element the label belongs to.
    bool startsRawLabel(Element element) const;
    void appendRawStart(QStringView qName, const PnmlAttributes &attributes);
    void appendRawEnd(QStringView qName);
    void appendRawText(QStringView text);
    void keepRawLabel();

    // Records a node that has joined its net, for the look-ups made once the
    // document has been read.
    void registerNode(Connectable *node, Net *net);
    // What is resolved once the whole document has been read: reference
    // nodes, arc ends (then arcs join their nets, merged and propagated in
    // document order), final markings. False with m_failure set when a
    // reference cannot be resolved.
    bool resolve();
    bool resolveReferences();
    void resolveArcs();
    void resolveFinalMarkings();
    Connectable *findInOtherNet(int root, const QString &id);
    // The first node of each id on any page of the root's net, and the net
    // each node joined.
    const QHash<QString, Connectable *> &nodesOfRoot(int root);
    Net *netOfNode(const Connectable *node);
    void propagateThroughReferencePlaces(const Arc &arc, Net *net);

    // The number in `text` (an attribute or a text) as an integer in
    // [min, max]; see the definition. `what` names it in diagnostics.
    int readNumber(QStringView text, const char *what, int min, int max, int fallback = 0);
    bool openPageLevel();

    bool m_insidePnml = false;
    bool m_collectingText = false;
    // The current text, kept trimmed as it comes: white space that may still
    // turn out to end the text waits in m_pendingSpace.
    QString m_collectedText;
    QString m_pendingSpace;
    // White space after the text is beyond the length limit: any more text
    // fails the file.
    bool m_pendingSpaceOverflows = false;
    qsizetype m_maxTextLength = MaxTextLength;
    QList<Element> m_elementStack;
    QList<Page *> m_pageStack;
    // For each page of m_pageStack, its index in m_rootPages.
    QList<int> m_pageRoots;
    // A net closes its level at its end tag, except the outermost one, which
    // stays open (what follows it joins it) until another net starts.
    Page *m_keptRoot = nullptr;
    // The root page of each net element read (it owns that net); the last
    // one holds the result.
    std::vector<std::unique_ptr<Page>> m_rootPages;
    // Pages between their start and end tag, before a net owns them.
    std::vector<std::unique_ptr<Page>> m_openPages;
    // The elements being read, made in the store of the net open at their
    // start tag (which owns them from then on, so that an element never
    // finished is freed with its net) and joining it at their end tag.
    Transition *m_currentTransition = nullptr;
    Place *m_currentPlace = nullptr;
    Net *m_transitionNet = nullptr;
    Net *m_placeNet = nullptr;
    Arc *m_currentArc = nullptr;
    // Where places and transitions outside any net are made.
    std::unique_ptr<Net> m_looseElements;
    std::unique_ptr<Comment> m_currentComment;
    QString m_roleId;
    Context m_context = NoContext;
    QString m_errorString;
    // What the user reads for a stop that sets no errorString.
    QString m_stopText;
    QString m_errorMessage;
    const PnmlLocator *m_locator = nullptr;
    QString m_fileName;
    QList<PnmlDiagnostic> m_diagnostics;
    qint64 m_diagnosticCount = 0;
    qint64 m_readPastCount = 0;
    // For each toolspecific block open: whether its tool is one whose
    // settings are read past on purpose.
    std::vector<char> m_toolBlocks;
    // For each net element open: whether it opened a level of its own (a
    // net inside a page is that page's content).
    std::vector<char> m_netLevels;
    QStringList m_notices;
    qint64 m_noticeCount = 0;
    // The element a text (or an inscription's value) was read in, so that
    // labels take only their own text.
    Element m_textParent = Element::Unknown;
    // Inside a finalmarkings block a place element names a place by idref.
    int m_finalMarkingsDepth = 0;
    QString m_finalMarkingRef;
    qint64 m_finalMarkingLine = 0;
    // The value attribute of the type element being read.
    QString m_typeValue;
    int m_termDepth = 0;
    Element m_termParent = Element::Unknown;
    TermBuilder m_termBuilder;
    TermPrinter m_termPrinter;
    // The printed structure of the label still open, and that label.
    QString m_termText;
    Element m_termLabel = Element::Unknown;
    // The high-level label being kept as written: its depth of elements,
    // its text so far, what it describes and which label it is.
    int m_rawDepth = 0;
    QString m_rawXml;
    Context m_rawContext = NoContext;
    Element m_rawLabel = Element::Unknown;
    // The label grew beyond the text limit: only its text is kept.
    bool m_rawDropped = false;
    // The last start tag kept still lacks its closing bracket.
    bool m_rawTagOpen = false;

    struct PendingReference {
        Connectable *node;
        QString ref;
        int root;
        qint64 line;
        qint64 column;
    };
    struct PendingArc {
        // Made by `net`, which it joins.
        Arc *arc;
        Net *net;
        int root;
        // Its entry in m_missingArcEnds, or -1 when the start tag found
        // every end it named (nearly every arc: a big net waits with a
        // small entry per arc).
        int missingEnds;
    };
    // The ids an arc named of ends not found at its start tag (empty for an
    // end found or not named), and where the arc stood.
    struct MissingArcEnds {
        QString sourceId;
        QString targetId;
        qint64 line;
        qint64 column;
    };
    // Whether most arcs of the net element `root` are named by plain
    // numbers, which are then their weights.
    bool namesAreWeights(int root) const;
    struct PendingFinalMarking {
        QString ref;
        int value;
        int root;
        qint64 line;
        qint64 column;
    };
    std::vector<PendingReference> m_pendingReferences;
    // A deque: no copy of the whole list as it grows (a big net has
    // hundreds of thousands of arcs).
    std::deque<PendingArc> m_pendingArcs;
    std::vector<MissingArcEnds> m_missingArcEnds;
    // For each net element read (parallel to m_rootPages): how many of its
    // arcs are named by plain numbers with no inscription, how many arcs it
    // has, and how many of them wait in m_pendingArcs.
    std::vector<qint64> m_numberedArcCount;
    std::vector<qint64> m_arcCount;
    std::vector<int> m_deferredArcCount;
    std::vector<PendingFinalMarking> m_pendingFinalMarkings;
    // Every node that joined a net, in the order they joined, with the index
    // of its net element in m_rootPages.
    struct RegisteredNode {
        Connectable *node;
        Net *net;
        int root;
    };
    std::deque<RegisteredNode> m_registered;
    // Built from m_registered when first needed (see nodesOfRoot, netOfNode).
    std::vector<QHash<QString, Connectable *>> m_nodesByRoot;
    QHash<const Connectable *, Net *> m_netOfNode;
    QHash<const Net *, Page *> m_pageOfNet;
    // Where the arc being read stood, and the ids it named of ends not found
    // at its start tag.
    QString m_arcSourceId;
    QString m_arcTargetId;
    // The ends found at the start tag, in the net open there.
    Connectable *m_arcSource = nullptr;
    Connectable *m_arcTarget = nullptr;
    Net *m_arcNet = nullptr;
    qint64 m_arcLine = 0;
    qint64 m_arcColumn = 0;
    // A reference that cannot be resolved fails the file at its place.
    QString m_failure;
    qint64 m_failureLine = 0;
    qint64 m_failureColumn = 0;
};

} // namespace marula
