#include "model/net.h"

#include "model/arc.h"
#include "model/comment.h"
#include "model/connectable.h"
#include "model/page.h"
#include "render/labelplacer.h"

#include <QPixmapCache>

// The cache holds the nets' screen pictures; Net::draw never caches a single
// picture above this size.
static constexpr int PixmapCacheKiB = 5120;

Net::Net()
    : labelPlacer(std::make_unique<LabelPlacer>())
{
    QPixmapCache::setCacheLimit(PixmapCacheKiB);
}

Net::~Net()
{
    QPixmapCache::remove(cacheKey());
    qDeleteAll(nodes);
    qDeleteAll(arcs);
    qDeleteAll(comments);
}

QString Net::cacheKey() const
{
    return QString::asprintf("%p", static_cast<const void *>(this));
}

void Net::addNode(std::unique_ptr<Connectable> node)
{
    if (!node)
        return;
    Connectable *added = node.release();
    nodes.append(added);
    const QStringView id = added->id();
    if (!m_nodeById.contains(id))
        m_nodeById.insert(id, added);
    setDirty(LabelsStale);
}

void Net::addPage(Page *page)
{
    if (page)
        pages.append(page);
}

void Net::addComment(std::unique_ptr<Comment> comment)
{
    if (!comment)
        return;
    comments.append(comment.release());
    setDirty(LabelsStale);
}

Net::NodePair Net::unorderedPair(const Connectable *a, const Connectable *b)
{
    return std::less<const Connectable *>()(a, b) ? NodePair(a, b) : NodePair(b, a);
}

// The first arc at the new arc's source that joins the same two nodes, in
// either direction, with equal bend points and the same type. Every arc that
// joins a pair was appended to both ends' lists when it was added, so the
// pair's list is in the order of the source's arcs.
Arc *Net::findParallelArc(const Arc &arc, bool *sameDirection) const
{
    for (Arc *existing = m_firstArcByEnds.value(unorderedPair(arc.source, arc.target)); existing;
         existing = m_nextArcByEnds.value(existing)) {
        if (existing->arcType != arc.arcType || existing->bendPoints() != arc.bendPoints())
            continue;
        *sameDirection = existing->source == arc.source && existing->target == arc.target;
        if (*sameDirection || (existing->source == arc.target && existing->target == arc.source))
            return existing;
    }
    return nullptr;
}

void Net::indexByEnds(Arc *arc)
{
    Arc *&first = m_firstArcByEnds[unorderedPair(arc->source, arc->target)];
    if (!first) {
        first = arc;
        return;
    }
    Arc *last = first;
    while (Arc *next = m_nextArcByEnds.value(last))
        last = next;
    m_nextArcByEnds.insert(last, arc);
}

Arc *Net::addArc(std::unique_ptr<Arc> arc)
{
    if (!arc)
        return nullptr;

    Arc *result = nullptr;
    bool sameDirection = true;
    if (arc->source && arc->target)
        result = findParallelArc(*arc, &sameDirection);

    if (result) {
        if (!arc->name().isEmpty()) {
            result->setName(result->name().isEmpty()
                                ? arc->name()
                                : result->name() + QLatin1String(", ") + arc->name());
        }
        result->setId(result->id() + QLatin1Char(',') + arc->id());
        if (!arc->inscription.isNull()) {
            result->inscription = result->inscription.isNull()
                ? arc->inscription
                : result->inscription + QLatin1String(", ") + arc->inscription;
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
            result->source->arcs.append(result);
        if (result->target)
            result->target->arcs.append(result);
        arcs.append(result);
        if (result->source && result->target)
            indexByEnds(result);
    }
    setDirty(LabelsStale);
    return result;
}

Connectable *Net::findById(QStringView id) const
{
    return m_nodeById.value(id, nullptr);
}

void Net::setDirty(int flags, bool recursive)
{
    dirtyFlags |= flags;
    if (!recursive)
        return;
    for (const Page *page : pages) {
        if (page->subNet)
            page->subNet->setDirty(flags, true);
    }
}

bool Net::isEmpty() const
{
    return nodes.isEmpty() && arcs.isEmpty() && comments.isEmpty();
}
