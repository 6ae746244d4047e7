/*
 * Tests fillPageTree, which adds a net's pages as child items under a given QTreeWidgetItem, each
 * item linked to its page's sub-net, read back through treeItemNet. Each test builds pages with
 * addPage and nests them through each page's subNet. It then checks the filled tree: page order
 * and nesting, item text from name or id, pages without a sub-net left out, and an empty net
 * adding nothing. One test fills and walks a 20000-deep chain on a thread with a 512 KiB stack.
 */
#include "app/pagetree.h"
#include "model/net.h"
#include "model/page.h"
#include "model/place.h"

#include <QThread>
#include <QTreeWidgetItem>
#include <QtTest>

#include <memory>

namespace marula {

namespace {

// Adds a page to `net` as the reader does; without `withSubNet` its sub-net
// is taken away again.
Page *addPage(Net &net, const QString &id, const QString &name, bool withSubNet = true)
{
    auto page = std::make_unique<Page>();
    page->setId(id);
    page->setName(name);
    Page *added = net.addPage(std::move(page));
    // The page stays in the net's pages but has no sub-net, which is the case fillPageTree must
    // skip.
    if (!withSubNet)
        added->subNet.reset();
    return added;
}

Net *netOf(const QTreeWidgetItem *item)
{
    return treeItemNet(item);
}

} // namespace

class tst_PageTree : public QObject
{
    Q_OBJECT

private slots:
    void pagesInOrderAndNested();
    void itemTexts_data();
    void itemTexts();
    void pageWithoutSubNetIsLeftOut();
    void netWithoutPagesAddsNothing();
    void deepPagesFillOnASmallStack();
};

void tst_PageTree::pagesInOrderAndNested()
{
    Net root;
    auto place = std::make_unique<Place>();
    place->setId(QStringLiteral("p1"));
    root.addNode(std::move(place));
    Page *first = addPage(root, QStringLiteral("pg1"), QStringLiteral("First"));
    Page *second = addPage(root, QStringLiteral("pg2"), QStringLiteral("Second"));
    Page *inner = addPage(*first->subNet, QStringLiteral("pg3"), QStringLiteral("Inner"));
    Page *innermost = addPage(*inner->subNet, QStringLiteral("pg4"), QStringLiteral("Innermost"));

    QTreeWidgetItem top;
    fillPageTree(root, &top);

    // Only pages become items: the place p1 adds none, and the two pages keep the order in which
    // they were added.
    QCOMPARE(top.childCount(), 2);
    QCOMPARE(top.child(0)->text(0), QStringLiteral("First"));
    QCOMPARE(top.child(1)->text(0), QStringLiteral("Second"));
    QCOMPARE(netOf(top.child(0)), first->subNet.get());
    QCOMPARE(netOf(top.child(1)), second->subNet.get());
    QCOMPARE(top.child(1)->childCount(), 0);

    // Nesting follows subNet: pg3 was added to First's sub-net, so its item hangs under First's
    // item, and pg4 hangs one level further down.
    QTreeWidgetItem *innerItem = top.child(0)->child(0);
    QCOMPARE(top.child(0)->childCount(), 1);
    QCOMPARE(innerItem->text(0), QStringLiteral("Inner"));
    QCOMPARE(netOf(innerItem), inner->subNet.get());
    QCOMPARE(innerItem->childCount(), 1);
    QCOMPARE(netOf(innerItem->child(0)), innermost->subNet.get());
    // One column only, and nothing on the item it was given.
    QCOMPARE(innerItem->columnCount(), 1);
    QCOMPARE(top.text(0), QString());
}

void tst_PageTree::itemTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("emptyNotNull");

    QTest::newRow("named") << "Shipping" << "Shipping" << false;
    // A null name falls back to the page's id, here pg7.
    QTest::newRow("never named: the id") << QString() << "pg7" << false;
    // An empty but non-null name is shown as empty text and is not replaced by the id.
    QTest::newRow("named empty: empty text") << QString(QLatin1String("")) << "" << true;
}

void tst_PageTree::itemTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, emptyNotNull);

    Net root;
    addPage(root, QStringLiteral("pg7"), name);
    // Checks the row data itself: setName with a null string leaves the name null, while the empty
    // literal stays non-null, so the two rows really differ.
    QCOMPARE(root.pages.first()->name().isNull(), !emptyNotNull && name.isNull());
    QTreeWidgetItem top;
    fillPageTree(root, &top);
    QCOMPARE(top.childCount(), 1);
    QCOMPARE(top.child(0)->text(0), text);
}

void tst_PageTree::pageWithoutSubNetIsLeftOut()
{
    Net root;
    addPage(root, QStringLiteral("pg1"), QStringLiteral("Hollow"), false);
    Page *full = addPage(root, QStringLiteral("pg2"), QStringLiteral("Full"));
    QTreeWidgetItem top;
    fillPageTree(root, &top);
    // The hollow page gets no item at all, so the full page becomes child 0 rather than child 1.
    QCOMPARE(top.childCount(), 1);
    QCOMPARE(top.child(0)->text(0), QStringLiteral("Full"));
    QCOMPARE(netOf(top.child(0)), full->subNet.get());
}

void tst_PageTree::netWithoutPagesAddsNothing()
{
    Net root;
    QTreeWidgetItem top;
    fillPageTree(root, &top);
    QCOMPARE(top.childCount(), 0);
}

void tst_PageTree::deepPagesFillOnASmallStack()
{
    // Twenty times deeper than the reader accepts, on a stack that a
    // recursion that deep would overflow.
    const int depth = 20000;
    Net root;
    Net *net = &root;
    // Each new page goes into the previous page's sub-net, and net moves to the new sub-net, so
    // the pages form one chain of 20000 levels.
    for (int level = 0; level < depth; ++level)
        net = addPage(*net, QStringLiteral("p%1").arg(level), QString())->subNet.get();

    int levels = 0;
    bool pathRight = true;
    // The tree is walked by following each item's single child, and each item's net is checked
    // against the matching page's subNet at the same depth.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        QTreeWidgetItem top;
        fillPageTree(root, &top);
        std::vector<QTreeWidgetItem *> chain;
        const Net *expected = &root;
        for (QTreeWidgetItem *item = &top; item->childCount() == 1; item = item->child(0)) {
            expected = expected->pages.first()->subNet.get();
            pathRight = pathRight && netOf(item->child(0)) == expected;
            chain.push_back(item->child(0));
        }
        levels = int(chain.size());
        // Deleted from the bottom up: an item deletes its children by recursion.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            delete *it;
    }));
    // Set before start, because a thread's stack size only applies when the thread starts.
    thread->setStackSize(512 * 1024);
    thread->start();
    QVERIFY(thread->wait(60000));
    // Only one item per level, nested in order, makes the walk count exactly depth levels.
    QCOMPARE(levels, depth);
    QVERIFY(pathRight);
}

} // namespace marula

QTEST_MAIN(marula::tst_PageTree)
#include "tst_pagetree.moc"
