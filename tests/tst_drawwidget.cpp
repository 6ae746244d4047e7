#include "app/drawwidget.h"
#include "model/arc.h"
#include "model/net.h"
#include "model/page.h"
#include "model/place.h"
#include "pnml/pnmlreader.h"
#include "render/drawprops.h"

#include <QLabel>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

#include <memory>

class tst_DrawWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void withoutNetNothingHappens();
    void sizedToThePage_data();
    void sizedToThePage();
    void paintsThePage();
    void clickSteps_data();
    void clickSteps();
    void inlinePageIsNotEntered();
    void handOverWhatAClickActsOn();
    void toolTipsAfterRest();
    void noToolTipsWhenOff();
    void arcToolTipShowsTheIdItself();
    void wheelAndDragAskTheOwner();

private:
    Net *load(const char *name);
    // The widget position of a net point: the inverse of mapFromWidget.
    QPoint toWidget(Net *net, const QPoint &netPoint) const;
    Connectable *node(Net *net, const QString &id) const;

    DrawProps m_props;
    std::unique_ptr<Net> m_net;
    std::unique_ptr<DrawWidget> m_widget;
};

void tst_DrawWidget::init()
{
    m_props = DrawProps();
    m_props.setDefaults();
    m_widget = std::make_unique<DrawWidget>(&m_props);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(DrawProps|Net|LabelPlacer)::")));
}

void tst_DrawWidget::cleanup()
{
    QToolTip::hideText();
    m_widget.reset();
    m_net.reset();
}

Net *tst_DrawWidget::load(const char *name)
{
    PnmlReadResult result = readPnmlFile(QFINDTESTDATA(QStringLiteral("data/") + QLatin1String(name)));
    m_net = std::move(result.net);
    return m_net.get();
}

QPoint tst_DrawWidget::toWidget(Net *net, const QPoint &netPoint) const
{
    net->pageSize(m_props);   // brings the bounds up to date
    const double s = m_props.scale();
    return QPoint(qRound((netPoint.x() - net->bounds.left() + 20) * s),
                  qRound((netPoint.y() - net->bounds.top() + 20) * s));
}

Connectable *tst_DrawWidget::node(Net *net, const QString &id) const
{
    return net->findById(id);
}

void tst_DrawWidget::withoutNetNothingHappens()
{
    m_widget->resize(100, 100);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    m_widget->setShowToolTips(true);
    m_widget->repaint();
    QTest::mouseMove(m_widget.get(), QPoint(5, 5));
    QTest::mouseClick(m_widget.get(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(QMetaObject::invokeMethod(m_widget.get(), "showToolTip"));
    QVERIFY(!m_widget->net());
    QCOMPARE(m_widget->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!QToolTip::isVisible());
}

void tst_DrawWidget::sizedToThePage_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("1.0") << 1.0;
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("0.2") << 0.2;
}

void tst_DrawWidget::sizedToThePage()
{
    QFETCH(double, scale);
    Net *net = load("viewer-pages.pnml");
    m_props.setScale(scale);
    m_widget->setNet(net);
    // The extent plus a margin of 20 on every side, scaled and rounded.
    const QRect b = net->bounds;
    QVERIFY(b.isValid());
    const QSize expected(qRound(scale * (b.width() + 40)), qRound(scale * (b.height() + 40)));
    QCOMPARE(m_widget->size(), expected);
    QCOMPARE(m_widget->sizeHint(), expected);

    // The same net again leaves everything as it is.
    m_widget->resize(10, 10);
    m_widget->setNet(net);
    QCOMPARE(m_widget->size(), QSize(10, 10));
}

void tst_DrawWidget::paintsThePage()
{
    Net *net = load("viewer-pages.pnml");
    m_props.setOption(Resource::Option::AntiAlias, false);
    m_widget->setNet(net);
    const QImage image = m_widget->grab().toImage();
    QCOMPARE(image.size(), m_widget->size());
    QCOMPARE(image.pixelColor(2, 2), m_props.brush(Resource::Brush::Background).color());
    Connectable *transition = node(net, QStringLiteral("t1"));
    QCOMPARE(image.pixelColor(toWidget(net, QPoint(transition->x, transition->y + 5))),
             m_props.brush(Resource::Brush::Transition).color());
    // The region being painted is only lent to the drawing.
    QVERIFY(m_props.updateRegion().isEmpty());
}

void tst_DrawWidget::clickSteps_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void tst_DrawWidget::clickSteps()
{
    QFETCH(Qt::MouseButton, button);
    Net *root = load("viewer-pages.pnml");
    m_props.setScale(1.5);
    m_widget->setNet(root);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));

    Page *page = root->pages.at(0);
    // A move to where the mouse already is would not count as one.
    QTest::mouseMove(m_widget.get(), QPoint(0, 0));
    QTest::mouseMove(m_widget.get(), toWidget(root, QPoint(page->x, page->y)));
    QCOMPARE(m_widget->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(m_widget.get(), button, {}, toWidget(root, QPoint(page->x + 10, page->y - 10)));
    Net *sub = page->subNet.get();
    QCOMPARE(m_widget->net(), sub);
    QCOMPARE(m_widget->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(m_widget->size(), sub->pageSize(m_props));

    // Out again through the reference place.
    Connectable *back = node(sub, QStringLiteral("rp1"));
    QTest::mouseClick(m_widget.get(), button, {}, toWidget(sub, QPoint(back->x, back->y)));
    QCOMPARE(m_widget->net(), root);
    QCOMPARE(m_widget->size(), root->pageSize(m_props));

    // A click on anything else stays.
    Connectable *place = node(root, QStringLiteral("p1"));
    QTest::mouseClick(m_widget.get(), button, {}, toWidget(root, QPoint(place->x, place->y)));
    QCOMPARE(m_widget->net(), root);
}

void tst_DrawWidget::inlinePageIsNotEntered()
{
    Net *root = load("viewer-pages.pnml");
    m_widget->setNet(root);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    Page *inlinePage = root->pages.at(1);
    QCOMPARE(inlinePage->transitionType, int(Transition::InlinePage));
    // On its outline, where the page itself answers to hit tests.
    const QPoint outline(inlinePage->x, inlinePage->y - inlinePage->height / 2);
    QVERIFY(inlinePage->contains(outline));
    QTest::mouseMove(m_widget.get(), toWidget(root, outline));
    QCOMPARE(m_widget->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(m_widget.get(), Qt::LeftButton, {}, toWidget(root, outline));
    QCOMPARE(m_widget->net(), root);
}

void tst_DrawWidget::handOverWhatAClickActsOn()
{
    Net *root = load("viewer-pages.pnml");
    m_widget->setNet(root);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    const auto cursorAt = [this](Net *net, const QPoint &netPoint) {
        QTest::mouseMove(m_widget.get(), toWidget(net, netPoint));
        return m_widget->cursor().shape();
    };
    Connectable *place = node(root, QStringLiteral("p1"));
    Connectable *transition = node(root, QStringLiteral("t1"));
    Page *page = root->pages.at(0);
    QCOMPARE(cursorAt(root, QPoint(page->x, page->y)), Qt::PointingHandCursor);
    QCOMPARE(cursorAt(root, QPoint(place->x, place->y)), Qt::ArrowCursor);
    QCOMPARE(cursorAt(root, QPoint(transition->x, transition->y)), Qt::ArrowCursor);
    QCOMPARE(cursorAt(root, QPoint(page->x - 60, page->y)), Qt::ArrowCursor);

    Net *sub = page->subNet.get();
    m_widget->setNet(sub);
    Connectable *back = node(sub, QStringLiteral("rp1"));
    QCOMPARE(cursorAt(sub, QPoint(back->x, back->y)), Qt::PointingHandCursor);
    QCOMPARE(cursorAt(sub, QPoint(back->x + 50, back->y + 50)), Qt::ArrowCursor);
}

void tst_DrawWidget::toolTipsAfterRest()
{
    Net *root = load("viewer-pages.pnml");
    m_widget->setNet(root);
    m_widget->setShowToolTips(true);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));

    Connectable *place = node(root, QStringLiteral("p1"));
    QTest::mouseMove(m_widget.get(), toWidget(root, QPoint(place->x, place->y)));
    // Not at once: only once the mouse has rested.
    QVERIFY(!QToolTip::isVisible());
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), place->toolTip());
    QVERIFY(QToolTip::text().startsWith(QLatin1String("<b>Start</b> (p1)")));

    // On the arc between the place and the transition, away from both.
    const Arc *arc = root->arcs.last();
    QCOMPARE(arc->id(), QStringLiteral("a1"));
    QTest::mouseMove(m_widget.get(), toWidget(root, QPoint(100, 40)));
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("a1"));

    // On the page the page's own tooltip, no stepping in by hovering.
    Page *page = root->pages.at(0);
    QTest::mouseMove(m_widget.get(), toWidget(root, QPoint(page->x, page->y)));
    QTRY_COMPARE(QToolTip::text(), page->toolTip());
    QCOMPARE(m_widget->net(), root);

    // Resting on empty space hides it.
    QTest::mouseMove(m_widget.get(), toWidget(root, QPoint(page->x - 60, page->y)));
    QTRY_VERIFY(!QToolTip::isVisible());

    // A click into the page hides a visible tooltip.
    QTest::mouseMove(m_widget.get(), toWidget(root, QPoint(page->x, page->y)));
    QTRY_VERIFY(QToolTip::isVisible());
    QTest::mouseClick(m_widget.get(), Qt::LeftButton, {}, toWidget(root, QPoint(page->x, page->y)));
    QCOMPARE(m_widget->net(), page->subNet.get());
    QTRY_VERIFY(!QToolTip::isVisible());
}

void tst_DrawWidget::noToolTipsWhenOff()
{
    Net *root = load("viewer-pages.pnml");
    m_widget->setNet(root);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    Connectable *place = node(root, QStringLiteral("p1"));
    QTest::mouseMove(m_widget.get(), toWidget(root, QPoint(place->x, place->y)));
    QTest::qWait(250);
    QVERIFY(!QToolTip::isVisible());
}

void tst_DrawWidget::arcToolTipShowsTheIdItself()
{
    Net *root = load("viewer-pages.pnml");
    Arc *arc = root->arcs.last();
    arc->setId(QStringLiteral("a&<\"1"));
    m_widget->setNet(root);
    m_widget->setShowToolTips(true);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    QTest::mouseMove(m_widget.get(), toWidget(root, QPoint(100, 40)));
    QTRY_VERIFY(QToolTip::isVisible());

    // What the tooltip label shows, read the way the label reads its text.
    const QLabel *label = nullptr;
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
            label = qobject_cast<const QLabel *>(widget);
    }
    QVERIFY(label);
    QTextDocument shown;
    if (label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        shown.setHtml(label->text());
    else
        shown.setPlainText(label->text());
    QCOMPARE(shown.toPlainText(), QStringLiteral("a&<\"1"));
}

void tst_DrawWidget::wheelAndDragAskTheOwner()
{
    Net *root = load("viewer-pages.pnml");
    m_widget->setNet(root);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    QSignalSpy zoom(m_widget.get(), &DrawWidget::zoomRequested);
    QSignalSpy pan(m_widget.get(), &DrawWidget::panRequested);

    const QPointF at(30, 25);
    QWheelEvent in(at, m_widget->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_widget.get(), &in);
    QCOMPARE(zoom.count(), 1);
    QCOMPARE(zoom.at(0).at(0).toDouble(), 1.5);
    QCOMPARE(zoom.at(0).at(1).toPointF(), at);
    // A pinch on a touchpad, as the platform reports it.
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at,
                              at, m_widget->mapToGlobal(at), 0.25, QPointF());
    QApplication::sendEvent(m_widget.get(), &pinch);
    QCOMPARE(zoom.count(), 2);
    QCOMPARE(zoom.at(1).at(0).toDouble(), 1.25);
    // The widget zooms nothing itself.
    QCOMPARE(m_props.scale(), 1.0);

    // A drag from the empty background asks to pan by what the pointer
    // moved, and the button coming up over the page does not step in.
    Page *page = root->pages.at(0);
    const QPoint start = toWidget(root, QPoint(page->x - 60, page->y));
    const QPoint end = toWidget(root, QPoint(page->x, page->y));
    QTest::mousePress(m_widget.get(), Qt::LeftButton, {}, start);
    QTest::mouseMove(m_widget.get(), start + QPoint(2, 0));
    QCOMPARE(pan.count(), 0);
    QTest::mouseMove(m_widget.get(), end);
    QTest::mouseRelease(m_widget.get(), Qt::LeftButton, {}, end);
    QPoint moved;
    for (const QList<QVariant> &call : pan)
        moved += call.at(0).toPoint();
    QCOMPARE(moved, end - start);
    QCOMPARE(m_widget->net(), root);
}

QTEST_MAIN(tst_DrawWidget)
#include "tst_drawwidget.moc"
