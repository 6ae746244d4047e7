#include "model/net.h"

#include "model/arc.h"
#include "model/comment.h"
#include "model/connectable.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace marula {

namespace {

// Doubles an open-addressing table of {key, pointer} slots (16 slots at
// first; null pointers for empty) and files what it held anew by the hashes
// of the kept keys, without reading any element.
template <typename Slot, typename Pointer, typename Hash>
void growTable(std::vector<Slot, NetTableAllocator<Slot>> &table, Pointer Slot::*held, Hash hashOf)
{
    const size_t size = table.empty() ? 16 : table.size() * 2;
    std::vector<Slot, NetTableAllocator<Slot>> old(size, Slot{ 0, nullptr });
    old.swap(table);
    const size_t mask = size - 1;
    for (const Slot &entry : old) {
        if (!(entry.*held))
            continue;
        size_t slot = hashOf(entry) & mask;
        while (table[slot].*held)
            slot = (slot + 1) & mask;
        table[slot] = entry;
    }
}

// Blocks of elements grow to 2 MiB, which the system may back with one huge
// page: a big net's elements are then first touched with one page fault per
// 2 MiB instead of one per 4 KiB.
constexpr size_t LargestBlock = 2 * 1024 * 1024;

// Elements of one class side by side in blocks, each made in place and
// destroyed with the pool. Nothing is freed one by one: an element given
// back (an arc merged into another) is made anew and handed out next.
template <typename T>
class Pool
{
public:
    Pool() = default;
    Q_DISABLE_COPY_MOVE(Pool)
    ~Pool()
    {
        for (const Block &block : m_blocks) {
            for (size_t i = 0; i < block.used; ++i)
                block.items[i].~T();
            freeNetMemory(block.items, block.bytes);
        }
    }

    T *make()
    {
        if (T *spare = m_spare) {
            m_spare = nullptr;
            return spare;
        }
        if (m_blocks.empty() || m_blocks.back().used == m_blocks.back().capacity) {
            // From 16 elements, doubling, to blocks of LargestBlock bytes.
            size_t capacity = m_blocks.empty() ? 16 : m_blocks.back().capacity * 2;
            size_t bytes = capacity * sizeof(T);
            if (bytes >= LargestBlock) {
                capacity = LargestBlock / sizeof(T);
                bytes = LargestBlock;
            }
            T *items = static_cast<T *>(allocateNetMemory(bytes));
            m_blocks.push_back(Block{ items, 0, capacity, bytes });
        }
        Block &block = m_blocks.back();
        return new (block.items + block.used++) T();
    }

    // `item`, made here, is no longer used: it becomes a new element, the
    // next one made (one at a time; a second one waits with the pool).
    void giveBack(T *item)
    {
        if (m_spare)
            return;
        item->~T();
        m_spare = new (item) T();
    }

private:
    struct Block {
        T *items;
        size_t used;
        size_t capacity;
        size_t bytes;
    };
    std::vector<Block> m_blocks;
    T *m_spare = nullptr;
};

// Spreads a key over all bits, so that the low ones a slot is taken from
// depend on all of it.
inline quint64 mix(quint64 x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// Keys of ids of up to seven ASCII characters hold the characters and the
// length, with the top bit set; other keys are hashes with the top bit clear.
constexpr quint64 PackedKey = quint64(1) << 63;

} // namespace

void *allocateNetMemory(size_t bytes)
{
    if (bytes < LargestBlock) {
        void *memory = std::malloc(bytes);
        if (!memory)
            throw std::bad_alloc();
        return memory;
    }
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    // Straight from the system and back to it when freed: from the heap, a
    // table freed as it grows would leave a hole that the heap keeps.
    // Mapped with a huge page's room to spare, then trimmed to start on one.
    const size_t length = (bytes + LargestBlock - 1) / LargestBlock * LargestBlock;
    void *mapped = mmap(nullptr, length + LargestBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<quintptr>(mapped);
    const quintptr aligned = (start + LargestBlock - 1) & ~quintptr(LargestBlock - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (aligned + length < start + length + LargestBlock)
        munmap(reinterpret_cast<void *>(aligned + length), start + LargestBlock - aligned);
    void *memory = reinterpret_cast<void *>(aligned);
    madvise(memory, length, MADV_HUGEPAGE);
    return memory;
#else
    void *memory = std::malloc(bytes);
    if (!memory)
        throw std::bad_alloc();
    return memory;
#endif
}

void freeNetMemory(void *memory, size_t bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    if (bytes >= LargestBlock) {
        munmap(memory, (bytes + LargestBlock - 1) / LargestBlock * LargestBlock);
        return;
    }
#else
    Q_UNUSED(bytes);
#endif
    std::free(memory);
}

struct Net::ElementStore {
    Pool<Place> places;
    Pool<Transition> transitions;
    Pool<Arc> arcs;
};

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

    // Elements made by make*() go with the store.
    for (Drawable *element : m_ownedElements)
        delete element;
    qDeleteAll(comments);
}

Place *Net::makePlace()
{
    if (!m_store)
        m_store = std::make_unique<ElementStore>();
    return m_store->places.make();
}

Transition *Net::makeTransition()
{
    if (!m_store)
        m_store = std::make_unique<ElementStore>();
    return m_store->transitions.make();
}

Arc *Net::makeArc()
{
    if (!m_store)
        m_store = std::make_unique<ElementStore>();
    return m_store->arcs.make();
}

void Net::joinNode(Connectable *made)
{
    if (made)
        own(made);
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
    m_ownedElements.push_back(node.get());
    own(node.release());
}

Page *Net::addPage(std::unique_ptr<Page> page)
{
    if (!page)
        return nullptr;
    if (!page->subNet)
        page->subNet = std::make_unique<Net>();
    page->subNet->parent = this;
    // The net takes ownership before anything else can fail: should memory
    // run out on the way, the page is either freed here or owned and freed
    // with the net, never lost.
    m_ownedElements.push_back(page.get());
    Page *added = page.release();
    pages.append(added);
    own(added);
    return added;
}

void Net::own(Connectable *node)
{
    nodes.append(node);
    // At most three quarters full, so that probes stay short.
    if ((m_idCount + 1) * 4 > m_idSlots.size() * 3)
        growTable(m_idSlots, &IdSlot::node, [](const IdSlot &entry) { return slotHash(entry.key); });
    const quint64 key = idKey(node->id());
    IdSlot &first = m_idSlots[idSlot(node->id(), key)];
    if (!first.node) {
        first = IdSlot{ key, node };
        ++m_idCount;
    }
    setDirty(LabelsStale);
}

quint64 Net::idKey(QStringView id)
{
    if (id.size() <= 7) {
        quint64 key = PackedKey | (quint64(id.size()) << 56);
        bool ascii = true;
        for (qsizetype i = 0; i < id.size(); ++i) {
            const char16_t c = id.at(i).unicode();
            ascii = ascii && c < 0x80;
            key |= quint64(c & 0x7f) << (8 * i);
        }
        if (ascii)
            return key;
    }
    return quint64(qHash(id, QHashSeed::globalSeed())) & ~PackedKey;
}

size_t Net::slotHash(quint64 key)
{
    // Seeded per process, so that no file can choose ids that all collide.
    return size_t(mix(key ^ quint64(QHashSeed::globalSeed())));
}

size_t Net::idSlot(QStringView id, quint64 key) const
{
    const size_t mask = m_idSlots.size() - 1;
    size_t slot = slotHash(key) & mask;
    while (const Connectable *held = m_idSlots[slot].node) {
        if (m_idSlots[slot].key == key && ((key & PackedKey) || QStringView(held->id()) == id))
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
    growTable(m_parallelArcs, &ArcSlot::arc, [](const ArcSlot &entry) { return entry.hash; });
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
    // Room in the owners' list first: once placed, the arc is listed at its
    // nodes, so a failure after that could neither free it nor keep it.
    if (m_ownedElements.size() == m_ownedElements.capacity())
        m_ownedElements.reserve(std::max<std::size_t>(16, 2 * m_ownedElements.capacity()));
    bool merged = false;
    Arc *result = placeArc(arc.get(), &merged);
    if (!merged)
        m_ownedElements.push_back(arc.release());
    return result;
}

Arc *Net::joinArc(Arc *made)
{
    if (!made)
        return nullptr;
    bool merged = false;
    Arc *result = placeArc(made, &merged);
    if (merged)
        m_store->arcs.giveBack(made);
    return result;
}

Arc *Net::placeArc(Arc *arc, bool *merged)
{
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

    *merged = result != nullptr;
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
        if (!result->rawLabels.isNull() || !arc->rawLabels.isNull()) {
            // One part for each id, in the order of the ids (an empty one
            // for an arc without such a label), so that each arc written
            // back gets its own label again.
            const qsizetype arcCommas = arc->id().count(QLatin1Char(','));
            const qsizetype resultCommas = result->id().count(QLatin1Char(',')) - 1 - arcCommas;
            QString parts = result->rawLabels.isNull() ? QString(resultCommas, Arc::RawLabelSeparator)
                                                       : result->rawLabels.get();
            parts += Arc::RawLabelSeparator;
            parts += arc->rawLabels.isNull() ? QString(arcCommas, Arc::RawLabelSeparator) : arc->rawLabels.get();
            result->rawLabels = parts;
        }
        result->unknownKind = result->unknownKind || arc->unknownKind;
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
        result = arc;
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

bool Net::isHighLevel() const
{
    for (const char *word : { "highlevelnet", "symmetricnet", "hlpn", "hlpng" }) {
        if (type.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

Connectable *Net::findById(QStringView id) const
{
    if (m_idSlots.empty())
        return nullptr;
    return m_idSlots[idSlot(id, idKey(id))].node;
}

void Net::prefetchId(QStringView id) const
{
    if (m_idSlots.empty())
        return;
#if defined(Q_CC_GNU) || defined(Q_CC_CLANG)
    __builtin_prefetch(&m_idSlots[slotHash(idKey(id)) & (m_idSlots.size() - 1)]);
#else
    Q_UNUSED(id);
#endif
}

bool Net::isEmpty() const
{
    return nodes.isEmpty() && arcs.isEmpty() && comments.isEmpty();
}

} // namespace marula
