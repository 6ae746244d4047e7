/*
 * Qt Test suite for the net model. Two helpers build nodes and arcs, hand them to a Net, and
 * return raw pointers for the checks. The tests cover defaults, how adding an arc merges it into
 * an equal one (counts, reverse counts, joined ids and names, access flags), node queries by arc
 * type, casts by kind, attaching pages and their sub-nets, dirty flags, emptiness, and display
 * names. Each slot builds its own Net, so no state carries over between tests.
 */
#include "model/arc.h"
#include "model/comment.h"
#include "model/net.h"
#include "render/netrenderstate.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"

#include <QtTest>

namespace marula {

namespace {

// Creates a default T, gives it the id, and moves it into the net. The raw pointer is taken before
// the move, since the unique_ptr is empty afterwards; callers keep using that pointer as the net's
// node.
template<typename T>
T *addNode(Net &net, const QString &id)
{
    auto node = std::make_unique<T>();
    node->setId(id);
    T *raw = node.get();
    net.addNode(std::move(node));
    return raw;
}

// Sets count to 1 on every new arc, so a merge shows up as count 2. The type arrives as int so
// data rows can pass it, and is cast back to Arc::Type. Returns what net.addArc returns, which the
// tests compare with an earlier arc to detect a merge.
Arc *addArc(Net &net, Connectable *source, Connectable *target, const QString &id, int type = Arc::Ordinary,
            const QList<QPoint> &bends = {}, const QString &name = QString(), int flags = 0)
{
    auto arc = std::make_unique<Arc>();
    arc->setId(id);
    arc->setName(name);
    arc->source = source;
    arc->target = target;
    arc->count = 1;
    arc->arcType = Arc::Type(type);
    arc->accessFlags = flags;
    arc->setBendPoints(bends);
    return net.addArc(std::move(arc));
}

} // namespace

// QTEST_MAIN runs each private slot as a test. A slot whose name ends in _data fills the rows that
// its namesake reads with QFETCH.
class tst_NetModel : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void mergesParallelArcs();
    void keepsArcsThatDiffer_data();
    void keepsArcsThatDiffer();
    void mergesStoreAccessFlags();
    void keepsArcsWithMissingEnds();
    void selfLoopMergesOnlyWithItsOwnKind();
    void findByIdFirstWinsCaseSensitive();
    void nodeQueries();
    void castsFollowTheKind_data();
    void castsFollowTheKind();
    void addPageAttachesThePage();
    void dirtyFlagsAndEmptiness();
    void manyArcsAtOneNodeMergeQuickly();
    void displayNames_data();
    void displayNames();
};

void tst_NetModel::defaults()
{
    const Place place;
    QCOMPARE(place.kind, 1);
    QCOMPARE(QSize(place.width, place.height), QSize(20, 20));
    QCOMPARE(place.uncolored, 1);
    QVERIFY(place.id().isNull());
    QVERIFY(place.description().isNull());
    const Page page;
    // A page is a transition: of a kind of its own, and cast as a transition.
    QCOMPARE(page.kind, Connectable::PageKind);
    QCOMPARE(page.asTransition(), &page);
    QCOMPARE(page.transitionType, 2);
    QCOMPARE(QSize(page.width, page.height), QSize(32, 32));
    const Net net;
    // A new net starts with all sixteen low flag bits set, so everything is stale before the first
    // render.
    QCOMPARE(net.renderState().dirtyFlags, 0xFFFF);
    // QRect(0, 0, 0, 0) has right and bottom at -1, which is exactly what isNull tests for.
    QCOMPARE(net.bounds, QRect(0, 0, 0, 0));
    QVERIFY(net.bounds.isNull());

    Transition transition;
    // Null and empty roles are both dropped, so only "Clerk" remains.
    transition.addRole(QString());
    transition.addRole(QStringLiteral(""));
    transition.addRole(QStringLiteral("Clerk"));
    QCOMPARE(transition.roles(), QStringList{ QStringLiteral("Clerk") });

    // Connectables are hit on their edges too.
    Place hit;
    hit.x = 100;
    hit.y = 100;
    // With the place at (100, 100) and size 20, the hit area runs from 90 to 109 on each axis. So
    // (90, 90) and (109, 109) hit, while 110 on x and 89 on y miss.
    QVERIFY(hit.contains(QPoint(90, 90)));
    QVERIFY(hit.contains(QPoint(109, 109)));
    QVERIFY(!hit.contains(QPoint(110, 100)));
    QVERIFY(!hit.contains(QPoint(100, 89)));
    // The bounding rect reaches 112, three past the last hit pixel.
    QCOMPARE(hit.boundingRect(), QRect(QPoint(90, 90), QPoint(112, 112)));
}

void tst_NetModel::mergesParallelArcs()
{
    Net net;
    Place *p = addNode<Place>(net, "p");
    Transition *t = addNode<Transition>(net, "t");
    // The second arc has the same ends, type and bends, so addArc hands back the first arc. Ids
    // are joined with a comma, names with a comma and a space.
    Arc *first = addArc(net, p, t, "a1", Arc::Ordinary, {}, "x");
    QCOMPARE(addArc(net, p, t, "a2", Arc::Ordinary, {}, "y"), first);
    QCOMPARE(net.arcs.size(), 1);
    QCOMPARE(first->count, 2);
    QCOMPARE(first->id(), QStringLiteral("a1,a2"));
    QCOMPARE(first->name(), QStringLiteral("x, y"));

    // Opposite direction adds to the reverse count; an unnamed arc keeps the name.
    QCOMPARE(addArc(net, t, p, "a3"), first);
    QCOMPARE(first->count, 2);
    QCOMPARE(first->reverseCount, 1);
    QCOMPARE(first->name(), QStringLiteral("x, y"));
    QCOMPARE(first->id(), QStringLiteral("a1,a2,a3"));
    // The merged arc appears once in the arc list of each end.
    QCOMPARE(p->arcs.size(), 1);
    QCOMPARE(t->arcs.size(), 1);
}

void tst_NetModel::keepsArcsThatDiffer_data()
{
    QTest::addColumn<int>("secondType");
    QTest::addColumn<QList<QPoint>>("secondBends");
    // The first arc runs p to t with bends (2,2),(3,3) and the second runs back t to p. Each row
    // changes one thing: the bends, their order, or the type.
    QTest::newRow("other bend points") << int(Arc::Ordinary) << QList<QPoint>{ QPoint(1, 1) };
    QTest::newRow("bend points in another order")
        << int(Arc::Ordinary) << QList<QPoint>{ QPoint(3, 3), QPoint(2, 2) };
    QTest::newRow("other type") << int(Arc::Reset) << QList<QPoint>{ QPoint(2, 2), QPoint(3, 3) };
}

void tst_NetModel::keepsArcsThatDiffer()
{
    QFETCH(int, secondType);
    QFETCH(QList<QPoint>, secondBends);
    Net net;
    Place *p = addNode<Place>(net, "p");
    Transition *t = addNode<Transition>(net, "t");
    addArc(net, p, t, "a1", Arc::Ordinary, { QPoint(2, 2), QPoint(3, 3) });
    addArc(net, t, p, "a2", secondType, secondBends);
    QCOMPARE(net.arcs.size(), 2);
    // Both ends list the same two arcs in the same order.
    QCOMPARE(p->arcs, t->arcs);
}

void tst_NetModel::mergesStoreAccessFlags()
{
    Net net;
    Place *store = addNode<Place>(net, "s");
    Transition *t = addNode<Transition>(net, "t");
    // Two store-access arcs with the same ends merge by OR-ing Read and Update into one arc.
    Arc *arc = addArc(net, t, store, "a1", Arc::StoreAccess, {}, QString(), Arc::Read);
    addArc(net, t, store, "a2", Arc::StoreAccess, {}, QString(), Arc::Update);
    QCOMPARE(net.arcs.size(), 1);
    QCOMPARE(arc->accessFlags, Arc::Read | Arc::Update);
    QCOMPARE(arc->count, 1);   // counts are for ordinary arcs only

    // Reset arcs merge by joining their ids, but their count stays at 1.
    Arc *reset = addArc(net, store, t, "r1", Arc::Reset);
    addArc(net, store, t, "r2", Arc::Reset);
    QCOMPARE(reset->count, 1);
    QCOMPARE(reset->id(), QStringLiteral("r1,r2"));
}

void tst_NetModel::keepsArcsWithMissingEnds()
{
    Net net;
    Place *p = addNode<Place>(net, "p");
    // Arcs with a null end are never merged, even when their ends match. Only the real node p
    // records them.
    addArc(net, p, nullptr, "a1");
    addArc(net, p, nullptr, "a2");
    addArc(net, nullptr, nullptr, "a3");
    QCOMPARE(net.arcs.size(), 3);
    QCOMPARE(p->arcs.size(), 2);
}

void tst_NetModel::selfLoopMergesOnlyWithItsOwnKind()
{
    // A loop at p must not be counted on an unrelated arc that leaves p.
    Net net;
    Place *p = addNode<Place>(net, "p");
    Transition *t = addNode<Transition>(net, "t");
    addArc(net, p, t, "a1");
    Arc *loop = addArc(net, p, p, "loop1");
    QCOMPARE(net.arcs.size(), 2);
    QCOMPARE(addArc(net, p, p, "loop2"), loop);
    QCOMPARE(loop->count, 2);
    // The first arc a1 from p to t keeps count 1 after the loops merge.
    QCOMPARE(net.arcs.first()->count, 1);
}

void tst_NetModel::findByIdFirstWinsCaseSensitive()
{
    Net net;
    Place *first = addNode<Place>(net, "n1");
    addNode<Transition>(net, "n1");
    addNode<Transition>(net, "");
    // Two nodes share "n1"; the Place added first is found. "N1" finds nothing, so the match is
    // case-sensitive.
    QCOMPARE(net.findById(u"n1"), first);
    QCOMPARE(net.findById(u"N1"), nullptr);
    QCOMPARE(net.findById(u"other"), nullptr);
    // A null QString finds the node added with "", the third node.
    QVERIFY(net.findById(QString()) == net.nodes.at(2));   // a missing id reads as empty
    addArc(net, first, first, "a");
    QCOMPARE(net.findById(u"a"), nullptr);   // arcs are not nodes
}

void tst_NetModel::nodeQueries()
{
    Net net;
    Transition *t = addNode<Transition>(net, "t");
    Place *in = addNode<Place>(net, "in");
    Place *out = addNode<Place>(net, "out");
    Place *store = addNode<Place>(net, "store");
    Place *block = addNode<Place>(net, "block");
    Place *clear = addNode<Place>(net, "clear");
    addArc(net, in, t, "a1");
    addArc(net, t, out, "a2");
    addArc(net, store, t, "a3", Arc::StoreAccess, {}, QString(), Arc::Read);
    addArc(net, block, t, "a4", Arc::Inhibitor);
    addArc(net, t, clear, "a5", Arc::Reset);
    // An arc with no source adds nothing to t's preset.
    addArc(net, nullptr, t, "a6");

    // Each query picks neighbours by arc type and direction. Ordinary arcs give preset and
    // postset; store access, inhibitor and reset arcs each have their own list.
    QCOMPARE(t->preset(), QList<Connectable *>{ in });
    QCOMPARE(t->postset(), QList<Connectable *>{ out });
    QCOMPARE(t->stores(), QList<Connectable *>{ store });
    QCOMPARE(t->inhibitors(), QList<Connectable *>{ block });
    QCOMPARE(t->resets(), QList<Connectable *>{ clear });
    QCOMPARE(in->postset(), QList<Connectable *>{ t });
    QCOMPARE(store->stores(), QList<Connectable *>{ t });
}

void tst_NetModel::castsFollowTheKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("place");
    QTest::addColumn<bool>("transition");
    QTest::addColumn<bool>("page");
    QTest::newRow("place") << "place" << true << false << false;
    QTest::newRow("transition") << "transition" << false << true << false;
    // A page also casts as a transition, since Page is a Transition.
    QTest::newRow("page") << "page" << false << true << true;
}

void tst_NetModel::castsFollowTheKind()
{
    QFETCH(QString, kind);
    QFETCH(bool, place);
    QFETCH(bool, transition);
    QFETCH(bool, page);
    // The node is held through the base type, so each cast starts from a Connectable.
    std::unique_ptr<Connectable> node;
    if (kind == QLatin1String("place"))
        node = std::make_unique<Place>();
    else if (kind == QLatin1String("transition"))
        node = std::make_unique<Transition>();
    else
        node = std::make_unique<Page>();
    // The const pointer exercises the const overloads of asPlace, asTransition and asPage.
    const Connectable *constNode = node.get();

    // Each cast gives the node itself or null, never a node of another kind.
    const auto same = [&node](const void *cast, bool expected) {
        // Addresses are compared as void pointers, so a true row needs the exact node address and
        // a false row needs null.
        return cast == (expected ? static_cast<const void *>(node.get()) : nullptr);
    };
    QVERIFY(same(dynamic_cast<const Place *>(node.get()), place));
    QVERIFY(same(node->asPlace(), place));
    QVERIFY(same(constNode->asPlace(), place));
    QVERIFY(same(dynamic_cast<const Transition *>(node.get()), transition));
    QVERIFY(same(node->asTransition(), transition));
    QVERIFY(same(constNode->asTransition(), transition));
    QVERIFY(same(dynamic_cast<const Page *>(node.get()), page));
    QVERIFY(same(node->asPage(), page));
    QVERIFY(same(constNode->asPage(), page));
}

void tst_NetModel::addPageAttachesThePage()
{
    Net net;
    // A null page is refused with null, and the net stays empty.
    QCOMPARE(net.addPage(nullptr), nullptr);
    QVERIFY(net.isEmpty());

    // A page without a sub-net gets an empty one below the net.
    auto bare = std::make_unique<Page>();
    bare->setId(QStringLiteral("pg1"));
    Page *first = net.addPage(std::move(bare));
    QVERIFY(first);
    QVERIFY(first->subNet);
    QVERIFY(first->subNet->isEmpty());
    QCOMPARE(first->subNet->parent, &net);

    // A page brought with its sub-net keeps it, linked to its new parent.
    auto full = std::make_unique<Page>();
    full->setId(QStringLiteral("pg2"));
    full->subNet = std::make_unique<Net>();
    Net *fullSub = full->subNet.get();
    // The sub-net is given a node so that it differs from one addPage would create.
    fullSub->addNode(std::make_unique<Place>());
    Page *second = net.addPage(std::move(full));
    QCOMPARE(second->subNet.get(), fullSub);
    QCOMPARE(fullSub->parent, &net);

    // A page handed over as a plain node is attached all the same.
    auto asNode = std::make_unique<Page>();
    asNode->setId(QStringLiteral("pg3"));
    Page *third = asNode.get();
    net.addNode(std::move(asNode));
    QVERIFY(third->subNet);
    QCOMPARE(third->subNet->parent, &net);

    net.addNode(std::make_unique<Place>());
    QCOMPARE(net.nodes.size(), 4);
    // Pages also sit in the nodes list in insertion order. The pages list includes pg3 even though
    // it came through addNode.
    QCOMPARE(net.nodes.mid(0, 3), (QList<Connectable *>{ first, second, third }));
    // The Place added last appears in nodes but not in pages.
    QCOMPARE(net.pages, (QList<Page *>{ first, second, third }));
    QCOMPARE(net.findById(QStringLiteral("pg2")), second);
    QCOMPARE(net.findById(QStringLiteral("pg3")), third);
}

void tst_NetModel::dirtyFlagsAndEmptiness()
{
    Net net;
    QVERIFY(net.isEmpty());
    // Roles do not count towards emptiness, but a page does.
    net.roles.insert("r", "Role");
    QVERIFY(net.isEmpty());

    Net *sub = net.addPage(std::make_unique<Page>())->subNet.get();
    QVERIFY(!net.isEmpty());

    net.renderState().dirtyFlags = 0;
    sub->renderState().dirtyFlags = 0;
    // Without the second argument, the flag stays on this net and the sub-net is not touched.
    net.setDirty(Net::PlacementStale);
    QCOMPARE(net.renderState().dirtyFlags, int(Net::PlacementStale));
    QCOMPARE(sub->renderState().dirtyFlags, 0);
    // With true, the flag also reaches the sub-net, which gets PictureStale alone.
    net.setDirty(Net::PictureStale, true);
    QCOMPARE(net.renderState().dirtyFlags, int(Net::PlacementStale | Net::PictureStale));
    QCOMPARE(sub->renderState().dirtyFlags, int(Net::PictureStale));

    Net comments;
    comments.renderState().dirtyFlags = 0;
    comments.addComment(std::make_unique<Comment>());
    QVERIFY(!comments.isEmpty());
    // Adding a comment marks only the labels stale.
    QCOMPARE(comments.renderState().dirtyFlags, int(Net::LabelsStale));
    // Render states of different nets give different cache keys.
    QVERIFY(comments.renderState().cacheKey() != net.renderState().cacheKey());
}

void tst_NetModel::manyArcsAtOneNodeMergeQuickly()
{
    // A hub with 20,000 distinct neighbours and every arc doubled: merging
    // must find the parallel arc without walking the hub's arc list.
    Net net;
    Transition *hub = addNode<Transition>(net, "hub");
    QList<Place *> places;
    for (int i = 0; i < 20000; ++i)
        places.append(addNode<Place>(net, QString::number(i)));
    // The second round repeats every source, target and id, so each arc merges into its twin. The
    // arc count stays at 20000 and each count becomes 2.
    for (int round = 0; round < 2; ++round) {
        for (Place *place : places)
            addArc(net, place, hub, place->id());
    }
    QCOMPARE(net.arcs.size(), 20000);
    QCOMPARE(hub->arcs.size(), 20000);
    // The last arc having count 2 shows that the second round merged instead of appending.
    QCOMPARE(net.arcs.last()->count, 2);
}

void tst_NetModel::displayNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("treeName");

    QTest::newRow("named") << QStringLiteral("Check stock") << QStringLiteral("Check stock")
                           << QStringLiteral("Check stock");
    // A null name falls back to the id everywhere.
    QTest::newRow("never named") << QString() << QStringLiteral("p7") << QStringLiteral("p7");
    // A name given empty: files and logs need a word, the tree shows it as given.
    QTest::newRow("named empty") << QString(QLatin1String("")) << QStringLiteral("p7") << QString(QLatin1String(""));
}

void tst_NetModel::displayNames()
{
    QFETCH(QString, name);
    QFETCH(QString, displayName);
    QFETCH(QString, treeName);
    Page page;
    page.setId(QStringLiteral("p7"));
    page.setName(name);
    QCOMPARE(page.displayName(), displayName);
    QCOMPARE(page.treeName(), treeName);
    // QString comparison treats null and empty as equal, so null-ness is checked on its own.
    QCOMPARE(page.treeName().isNull(), treeName.isNull());
    Place place;
    place.setId(QStringLiteral("p7"));
    place.setName(name);
    // Place uses the same displayName fallback as Page.
    QCOMPARE(place.displayName(), displayName);
}

} // namespace marula

// The moc include is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(marula::tst_NetModel)
#include "tst_netmodel.moc"
