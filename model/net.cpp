#include "model/net.h"

#include "model/arc.h"
#include "model/comment.h"
#include "model/connectable.h"
#include "model/page.h"

#include <vector>

namespace {

// Doubles an open-addressing table of {hash, pointer} slots (16 slots at
// first; null pointers for empty) and files what it held anew by the kept
// hashes, without reading any element.
template <typename Slot, typename Pointer>
void growTable(std::vector<Slot> &table, Pointer Slot::*held)
{
    const size_t size = table.empty() ? 16 : table.size() * 2;
    std::vector<Slot> old(size, Slot{ 0, nullptr });
    old.swap(table);
    const size_t mask = size - 1;
    for (const Slot &entry : old) {
        if (!(entry.*held))
            continue;
        size_t slot = entry.hash & mask;
        while (table[slot].*held)
            slot = (slot + 1) & mask;
        table[slot] = entry;
    }
}

} // namespace

Net::Net() = default;

Net::~Net()
{
    // Pages nest as deep as the file says, and each owns the next level: the
    // nets below are taken out of their pages and deleted from a list here,
    // so that no deletion recurses.
    std::vector<std::unique_ptr<Net>> below;
    const auto takeSubNets = [&below](const Net &net) {
        for (Page *page : net.pages) {
            if (page->subNet)
                below.push_back(std::move(page->subNet));
        }
    };
    takeSubNets(*this);
    while (!below.empty()) {
        std::unique_ptr<Net> net = std::move(below.back());
        below.pop_back();
        takeSubNets(*net);
    }

    qDeleteAll(nodes);
    qDeleteAll(arcs);
    qDeleteAll(comments);
}

void Net::addNode(std::unique_ptr<Connectable> node)
{
    if (!node)
        return;
    if (Page *page = node->asPage()) {
        node.release();
        addPage(std::unique_ptr<Page>(page));
        return;
    }
    own(node.release());
}

Page *Net::addPage(std::unique_ptr<Page> page)
{
    if (!page)
        return nullptr;
    if (!page->subNet)
        page->subNet = std::make_unique<Net>();
    page->subNet->parent = this;
    pages.append(page.get());
    Page *added = page.release();
    own(added);
    return added;
}

void Net::own(Connectable *node)
{
    nodes.append(node);
    // At most three quarters full, so that probes stay short.
    if ((m_idCount + 1) * 4 > m_idSlots.size() * 3)
        growTable(m_idSlots, &IdSlot::node);
    const size_t hash = idHash(node->id());
    IdSlot &first = m_idSlots[idSlot(node->id(), hash)];
    if (!first.node) {
        first = IdSlot{ hash, node };
        ++m_idCount;
    }
    setDirty(LabelsStale);
}

size_t Net::idHash(QStringView id)
{
    // Seeded per process, so that no file can choose ids that all collide.
    return qHash(id, QHashSeed::globalSeed());
}

size_t Net::idSlot(QStringView id, size_t hash) const
{
    const size_t mask = m_idSlots.size() - 1;
    size_t slot = hash & mask;
    while (const Connectable *held = m_idSlots[slot].node) {
        if (m_idSlots[slot].hash == hash && QStringView(held->id()) == id)
            break;
        slot = (slot + 1) & mask;
    }
    return slot;
}

void Net::addComment(std::unique_ptr<Comment> comment)
{
    if (!comment)
        return;
    comments.append(comment.release());
    setDirty(LabelsStale);
}

bool Net::isParallel(const Arc &a, const Arc &b)
{
    const bool sameEnds = (a.source == b.source && a.target == b.target)
        || (a.source == b.target && a.target == b.source);
    return sameEnds && a.arcType == b.arcType && a.bendPoints() == b.bendPoints();
}

size_t Net::parallelHash(const Arc &arc)
{
    // Symmetric in the two ends, so that both directions meet.
    const auto source = reinterpret_cast<quintptr>(arc.source);
    const auto target = reinterpret_cast<quintptr>(arc.target);
    QtPrivate::QHashCombine combine;
    size_t seed = combine(0, qMin(source, target));
    seed = combine(seed, qMax(source, target));
    seed = combine(seed, int(arc.arcType));
    for (const QPoint &point : arc.bendPoints()) {
        seed = combine(seed, point.x());
        seed = combine(seed, point.y());
    }
    // Mixed once more: pointers differ mostly in their middle bits, and the
    // slot is taken from the low ones.
    seed ^= seed >> 29;
    seed *= 0xbf58476d1ce4e5b9ULL;
    seed ^= seed >> 32;
    return seed;
}

size_t Net::parallelSlot(const Arc &arc, size_t hash) const
{
    const size_t mask = m_parallelArcs.size() - 1;
    size_t slot = hash & mask;
    while (const Arc *held = m_parallelArcs[slot].arc) {
        if (m_parallelArcs[slot].hash == hash && isParallel(*held, arc))
            break;
        slot = (slot + 1) & mask;
    }
    return slot;
}

void Net::putParallelArc(Arc *arc, size_t hash)
{
    m_parallelArcs[parallelSlot(*arc, hash)] = ArcSlot{ hash, arc };
}

void Net::growParallelArcs()
{
    growTable(m_parallelArcs, &ArcSlot::arc);
}

// Appends `separator` and `tail` to a text that may grow with every merged
// arc, in place and with room to grow: building a new string each time would
// copy the whole text per merge, quadratic in the number of parallel arcs.
static void appendInPlace(QString *text, QLatin1String separator, const QString &tail)
{
    text->append(separator);
    text->append(tail);
}

// Most nodes have a few arcs: room for four at once spares the list its
// first reallocations as it grows one arc at a time.
static void appendArc(QList<Arc *> *arcs, Arc *arc)
{
    if (arcs->capacity() == 0)
        arcs->reserve(4);
    arcs->append(arc);
}

Arc *Net::addArc(std::unique_ptr<Arc> arc)
{
    if (!arc)
        return nullptr;

    Arc *result = nullptr;
    const bool bothEnds = arc->source && arc->target;
    size_t hash = 0;
    if (bothEnds) {
        // At most three quarters full, so that probes stay short.
        if ((m_parallelArcCount + 1) * 4 > m_parallelArcs.size() * 3)
            growParallelArcs();
        hash = parallelHash(*arc);
        result = m_parallelArcs[parallelSlot(*arc, hash)].arc;
    }

    if (result) {
        const bool sameDirection = result->source == arc->source && result->target == arc->target;
        // The texts are taken out of the arc while they grow, so that no
        // second reference forces a copy.
        if (!arc->name().isEmpty()) {
            QString name = result->name();
            result->setName(QString());
            if (name.isEmpty())
                name = arc->name();
            else
                appendInPlace(&name, QLatin1String(", "), arc->name());
            result->setName(name);
        }
        QString id = result->id();
        result->setId(QString());
        appendInPlace(&id, QLatin1String(","), arc->id());
        result->setId(id);
        if (!arc->inscription.isNull()) {
            result->inscription = result->inscription.isNull()
                ? arc->inscription.get()
                : result->inscription.get() + QLatin1String(", ") + arc->inscription.get();
        }
        if (result->arcType == Arc::Ordinary) {
            if (sameDirection) {
                result->count += arc->count;
                result->reverseCount += arc->reverseCount;
            } else {
                result->reverseCount += arc->count;
                result->count += arc->reverseCount;
            }
        } else if (result->arcType == Arc::StoreAccess) {
            result->accessFlags |= arc->accessFlags;
        }
    } else {
        result = arc.release();
        if (result->source)
            appendArc(&result->source->arcs, result);
        if (result->target)
            appendArc(&result->target->arcs, result);
        arcs.append(result);
        if (bothEnds) {
            putParallelArc(result, hash);
            ++m_parallelArcCount;
        }
    }
    setDirty(LabelsStale);
    return result;
}

Connectable *Net::findById(QStringView id) const
{
    if (m_idSlots.empty())
        return nullptr;
    return m_idSlots[idSlot(id, idHash(id))].node;
}

bool Net::isEmpty() const
{
    return nodes.isEmpty() && arcs.isEmpty() && comments.isEmpty();
}
