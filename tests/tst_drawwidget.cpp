#include "app/drawwidget.h"
#include "model/arc.h"
#include "model/net.h"
#include "model/page.h"
#include "model/place.h"
#include "model/transition.h"
#include "pnml/pnmlreader.h"
#include "render/drawprops.h"
#include "render/netrenderstate.h"
#include "render/pagesketch.h"
#include "modelutil.h"

#include <QLabel>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QTextDocument>
#include <QThreadPool>
#include <QToolTip>
#include <QtTest>

#include <memory>

namespace marula {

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
    void inlinePageOpens();
    void handOverWhatAClickActsOn();
    void toolTipsAfterRest();
    void noToolTipsWhenOff();
    void arcToolTipShowsTheIdItself();
    void wheelAndDragAskTheOwner();
    void farOutFramesComeFromTheSketch_data();
    void farOutFramesComeFromTheSketch();
    void sketchKeepsHairlinesAtEveryResolution();
    void tilesBeforeTheirIndexShowThePage();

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
    // The owner handed to the widget stands in for the net, which this
    // test owns: the workers (a placement ahead may still run) end first.
    QThreadPool::globalInstance()->waitForDone();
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

void tst_DrawWidget::inlinePageOpens()
{
    Net *root = load("viewer-pages.pnml");
    m_widget->setNet(root);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    Page *inlinePage = root->pages.at(1);
    QCOMPARE(inlinePage->transitionType, int(Transition::InlinePage));
    // On its outline, where the page itself answers to hit tests, as on its
    // blank inside.
    const QPoint outline(inlinePage->x, inlinePage->y - inlinePage->height / 2);
    QVERIFY(inlinePage->contains(outline));
    QTest::mouseMove(m_widget.get(), toWidget(root, outline));
    QCOMPARE(m_widget->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(m_widget.get(), toWidget(root, QPoint(inlinePage->x, inlinePage->y)));
    QCOMPARE(m_widget->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(m_widget.get(), Qt::LeftButton, {}, toWidget(root, outline));
    QCOMPARE(m_widget->net(), inlinePage->subNet.get());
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


void tst_DrawWidget::farOutFramesComeFromTheSketch_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("simplified");

    // Places are 20 units across: below 3 pixels they are marks.
    QTest::newRow("20%: drawn as they are") << 0.2 << false;
    QTest::newRow("15%, 3 pixels: drawn as they are") << 0.15 << false;
    QTest::newRow("10%, 2 pixels: marks") << 0.1 << true;
    QTest::newRow("5%, 1 pixel: marks") << 0.05 << true;
}

// A page large enough to be sketched on a worker (2,500 unnamed places, 100
// units apart): far out, every frame is copied from the sketch, however the
// view zooms or scrolls, and no element is drawn on the screen's thread;
// the place at (400, 400) shows as a mark where the page puts it. Closer,
// the page is drawn element by element as before.
void tst_DrawWidget::farOutFramesComeFromTheSketch()
{
    QFETCH(double, scale);
    QFETCH(bool, simplified);

    m_net = std::make_unique<Net>();
    for (int row = 0; row < 50; ++row) {
        for (int column = 0; column < 50; ++column)
            m_net->addNode(makePlace(column * 100, row * 100));
    }
    Net *net = m_net.get();
    m_props.setScale(scale);
    QCOMPARE(PageSketch::simplifies(m_props), simplified);
    m_widget->setNetOwner(std::make_shared<int>(0));
    m_widget->setNet(net);
    const NetRenderState &state = net->renderState();

    // Until the sketch is there (its answer needs the event loop), a
    // far-out frame draws every place itself, once: the page is never
    // blank meanwhile.
    if (simplified) {
        QVERIFY(m_widget->drawingPending());
        m_widget->grab();
        m_widget->grab();
        QCOMPARE(state.elementsDrawnOnScreen, quint64(2500));
    }
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    QVERIFY(QTest::qWaitFor(
        [this, &state] { return !m_widget->drawingPending() && !m_widget->labelsPending() && state.sketch; }));
    // No labels: the page starts at the first place's corner.
    QCOMPARE(net->bounds.topLeft(), QPoint(-10, -10));

    // With no picture of the page kept, as after a change of zoom.
    net->setDirty(Net::PictureStale);
    const quint64 before = state.elementsDrawnOnScreen;
    const QImage image = m_widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(state.elementsDrawnOnScreen == before, simplified);
    if (!simplified)
        return;
    // The place's centre: 400 units, 10 to the page's edge and 20 of margin,
    // and the half unit that puts lines on pixel centres.
    const int centre = int(430.5 * scale);
    const QColor background = m_props.brush(Resource::Brush::Background).color();
    int darkest = 255;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx)
            darkest = std::min(darkest, qGray(image.pixel(centre + dx, centre + dy)));
    }
    QVERIFY2(darkest < 160, qPrintable(QString::number(darkest)));
    // Halfway to the next place along the diagonal: nothing.
    const int between = int(480.5 * scale);
    QCOMPARE(image.pixelColor(between, between), background);

    // Zooming within the far-out range and scrolling copy too.
    m_props.setScale(scale * 0.7);
    net->setDirty(Net::PictureStale);
    m_widget->updateSize();
    m_widget->repaint();
    m_widget->scroll(-5, -5);
    m_widget->repaint(QRect(0, 0, 40, 40));
    QCOMPARE(state.elementsDrawnOnScreen, before);
}

// A hairline one pixel wide in the finest picture of a sketch is still seen
// in every coarser one: each halving keeps the darker pixels, where an
// average would fade the line to the background.
void tst_DrawWidget::sketchKeepsHairlinesAtEveryResolution()
{
    Net net;
    net.addNode(makePlace(0, 0));
    net.addNode(makePlace(40000, 0));
    auto arc = std::make_unique<Arc>();
    arc->source = net.nodes.first();
    arc->target = net.nodes.last();
    net.addArc(std::move(arc));
    const QRect extent(-10, -10, 40020, 20);
    const std::unique_ptr<PageSketch> sketch = PageSketch::make(net, extent, m_props, 0.15);
    QVERIFY(sketch);
    const std::vector<double> scales = sketch->scales();
    // 40,040 units with the paint's reach: 6006 pixels across at 15 %,
    // then 3003, 1502, 751, 376 and 188.
    QCOMPARE(int(scales.size()), 6);
    QCOMPARE(scales.front(), 0.15);
    const QColor background = m_props.brush(Resource::Brush::Background).color();
    for (double scale : scales) {
        // The middle of the arc, at the sketch's own resolution.
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(scale, scale);
        painter.translate(-20000 + 32 / scale, -0 + 32 / scale);
        sketch->draw(&painter, scale);
        painter.end();
        int darkest = 255;
        for (int y = 30; y <= 34; ++y)
            darkest = std::min(darkest, qGray(image.pixel(32, y)));
        QVERIFY2(darkest < qGray(background.rgb()) - 60, qPrintable(QStringLiteral("%1 at %2").arg(darkest).arg(scale)));
    }
}

// A page whose labels are placed on a worker gets its draw index from there
// too; until it arrives (its answer needs the event loop), a frame zoomed in
// far enough to be drawn in tiles draws what meets the repainted region
// from the page itself, not the background. 2,500 nodes 100 units apart, a
// transition at (200, 200) among the places and an arc to it from the place
// at (100, 100), at 100 %.
void tst_DrawWidget::tilesBeforeTheirIndexShowThePage()
{
    m_net = std::make_unique<Net>();
    for (int row = 0; row < 50; ++row) {
        for (int column = 0; column < 50; ++column) {
            if (row == 2 && column == 2)
                m_net->addNode(makeTransition(200, 200));
            else
                m_net->addNode(makePlace(column * 100, row * 100));
        }
    }
    Net *net = m_net.get();
    auto arc = std::make_unique<Arc>();
    arc->source = net->nodes.at(51);
    arc->target = net->nodes.at(102);
    arc->count = 1;
    net->addArc(std::move(arc));
    m_props.setScale(1.0);
    m_widget->setNetOwner(std::make_shared<int>(0));
    m_widget->setNet(net);
    const NetRenderState &state = net->renderState();
    QVERIFY(m_widget->drawingPending());

    // Net point (x, y) is widget pixel (x + 30, y + 30) (drawn on its
    // centre): the page starts at the first place's corner (-10, -10), 20
    // units of margin before it. The grabbed square spans net 80 to 320 and
    // meets four tiles (the second starts at widget pixel 256).
    QCOMPARE(m_widget->toWidget(QPointF(200, 200)), QPointF(230, 230));
    const QRect grabbed(110, 110, 240, 240);
    const QImage before = m_widget->grab(grabbed).toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(m_widget->drawingPending());
    // Not made here: the worker's index is awaited, the tiles drawn from
    // the nine nodes and the arc within reach of the square, each in at
    // most the four tiles, not from the page's 2,500 nodes.
    QVERIFY(!state.drawIndex);
    QVERIFY2(state.elementsDrawnOnScreen >= 10 && state.elementsDrawnOnScreen <= 40,
             qPrintable(QString::number(state.elementsDrawnOnScreen)));

    const auto pixel = [&](const QImage &image, int x, int y) {
        return image.pixelColor(x + 30 - grabbed.left(), y + 30 - grabbed.top());
    };
    // The darkest pixel within a pixel of a net point: the arc is a line
    // one pixel wide, anti-aliased across its neighbours.
    const auto darkest = [&](const QImage &image, int x, int y) {
        int found = 255;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx)
                found = std::min(found, pixel(image, x + dx, y + dy).lightness());
        }
        return found;
    };
    const QColor background = m_props.brush(Resource::Brush::Background).color();
    const QColor transition = m_props.brush(Resource::Brush::Transition).color();
    QVERIFY(background != transition);
    QCOMPARE(pixel(before, 200, 200), transition);
    // The arc's middle, 70 units from the nearest node.
    QVERIFY2(darkest(before, 150, 150) < 128, qPrintable(QString::number(darkest(before, 150, 150))));
    // A place's rim, its left edge on the line through its centre.
    QVERIFY2(darkest(before, 290, 300) < 128, qPrintable(QString::number(darkest(before, 290, 300))));
    // Amid the nodes, off the arc.
    QCOMPARE(pixel(before, 150, 250), background);
    QCOMPARE(pixel(before, 250, 150), background);

    // Once the index is there, the tiles it draws are the same and kept.
    QVERIFY(QTest::qWaitFor([this] { return !m_widget->drawingPending(); }));
    QVERIFY(state.drawIndex);
    const QImage after = m_widget->grab(grabbed).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(after, before);
    const quint64 drawn = state.elementsDrawnOnScreen;
    m_widget->grab(grabbed);
    QCOMPARE(state.elementsDrawnOnScreen, drawn);
}

} // namespace marula

QTEST_MAIN(marula::tst_DrawWidget)
#include "tst_drawwidget.moc"
