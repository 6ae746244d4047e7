#include "prefs/listwidget.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace marula {

namespace {

// Records the keys that reach it, so a test sees what the list passed on.
class KeyRecorder : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        keys.append(event->key());
        event->accept();
    }
};

QStringList texts(const QListWidget &list)
{
    QStringList result;
    for (int row = 0; row < list.count(); ++row)
        result.append(list.item(row)->text());
    return result;
}

} // namespace

class tst_ListWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void deleteKey_data();
    void deleteKey();
    void otherKeysGoToTheParent_data();
    void otherKeysGoToTheParent();
    void contextMenuWithoutCurrentRow();
    void contextMenuDeletes_data();
    void contextMenuDeletes();

private:
    // Opens the context menu in the middle of the list. While the menu is
    // up, `whileOpen` gets it (null if none opened within a short while).
    void openContextMenu(const std::function<void(QMenu *)> &whileOpen);

    std::unique_ptr<KeyRecorder> m_parent;
    ListWidget *m_list = nullptr;
};

void tst_ListWidget::init()
{
    // Any warning of ours fails; the offscreen platform's notes about
    // what it cannot do (raise, grab, size hints) are no fault.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!This plugin does not support)")));
    m_parent = std::make_unique<KeyRecorder>();
    m_list = new ListWidget(m_parent.get());
    m_list->addItems({ QStringLiteral("a.pnml"), QStringLiteral("b.pnml"), QStringLiteral("c.pnml") });
    m_parent->resize(200, 150);
    m_list->resize(200, 150);
    m_parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_parent.get()));
    // Taking the focus made the first row current; start without one.
    m_list->setCurrentRow(-1);
}

void tst_ListWidget::cleanup()
{
    m_parent.reset();
    m_list = nullptr;
}

void tst_ListWidget::deleteKey_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("second of three") << 1 << QStringList { "a.pnml", "c.pnml" };
    QTest::newRow("last") << 2 << QStringList { "a.pnml", "b.pnml" };
    QTest::newRow("no current row") << -1 << QStringList { "a.pnml", "b.pnml", "c.pnml" };
}

void tst_ListWidget::deleteKey()
{
    QFETCH(int, current);
    QFETCH(QStringList, left);
    m_list->setCurrentRow(current);
    QCOMPARE(m_list->currentRow(), current);
    QTest::keyClick(m_list, Qt::Key_Delete);
    QCOMPARE(texts(*m_list), left);
    // Delete is the list's own key; the parent never sees it.
    QVERIFY(m_parent->keys.isEmpty());
}

void tst_ListWidget::otherKeysGoToTheParent_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("down") << int(Qt::Key_Down);
    QTest::newRow("up") << int(Qt::Key_Up);
    QTest::newRow("end") << int(Qt::Key_End);
    QTest::newRow("letter, no keyboard search") << int(Qt::Key_C);
    QTest::newRow("backspace") << int(Qt::Key_Backspace);
}

void tst_ListWidget::otherKeysGoToTheParent()
{
    QFETCH(int, key);
    m_list->setCurrentRow(1);
    QTest::keyClick(m_list, Qt::Key(key));
    QCOMPARE(m_list->currentRow(), 1);
    QCOMPARE(m_list->count(), 3);
    QCOMPARE(m_parent->keys, QList<int> { key });
}

void tst_ListWidget::openContextMenu(const std::function<void(QMenu *)> &whileOpen)
{
    bool answered = false;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu && waited.elapsed() < 300)
            return;
        poll.stop();
        answered = true;
        whileOpen(menu);
    });
    poll.start();
    const QPoint pos = m_list->viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, m_list->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(m_list->viewport(), &event);
    QTRY_VERIFY(answered);
}

void tst_ListWidget::contextMenuWithoutCurrentRow()
{
    QCOMPARE(m_list->currentRow(), -1);
    QPointer<QMenu> shown;
    openContextMenu([&](QMenu *menu) {
        shown = menu;
        if (menu)
            menu->close();
    });
    QVERIFY(!shown);
    QCOMPARE(m_list->count(), 3);
}

void tst_ListWidget::contextMenuDeletes_data()
{
    QTest::addColumn<int>("currentWhenChosen");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("the current entry") << 0 << QStringList { "b.pnml", "c.pnml" };
    // The entry current when Delete is chosen goes, not the one current
    // when the menu opened.
    QTest::newRow("current changed while open") << 2 << QStringList { "a.pnml", "b.pnml" };
}

void tst_ListWidget::contextMenuDeletes()
{
    QFETCH(int, currentWhenChosen);
    QFETCH(QStringList, left);
    m_list->setCurrentRow(0);
    QStringList entries;
    openContextMenu([&](QMenu *menu) {
        if (!menu)
            return;
        for (const QAction *action : menu->actions())
            entries.append(action->text());
        m_list->setCurrentRow(currentWhenChosen);
        if (menu->actions().size() == 1)
            menu->actions().first()->trigger();
        menu->close();
    });
    QCOMPARE(entries, QStringList { "Delete" });
    QCOMPARE(texts(*m_list), left);
}

} // namespace marula

QTEST_MAIN(marula::tst_ListWidget)
#include "tst_listwidget.moc"
