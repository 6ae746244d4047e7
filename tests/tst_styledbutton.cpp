/*
 * Tests the colour button used in the preferences: its painted swatch shows the brush's colour
 * inside a thin black outline, and picking from the colour dialog replaces only the red, green and
 * blue while the alpha and brush style stay. Accepting a pick emits changed once, cancelling
 * leaves brush and signal alone, and setBrush repaints without emitting. ProbedButton gives the
 * tests the swatch rectangle so pixel checks land inside it. Dialogs opened by a click are
 * answered through answerNextModal callbacks that accept or reject them.
 */
#include "prefs/styledbutton.h"

#include "modalanswerer.h"

#include <QColorDialog>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

#include <functional>

namespace marula {

namespace {

// A button that can tell the test its own style option.
class ProbedButton : public StyledButton
{
public:
    // The swatch as the button paints it: the style's contents rectangle,
    // 2 pixels in on the left and top, 3 on the right and bottom.
    QRect swatchRect() const
    {
        QStyleOptionButton option;
        // The option is filled from the button's current state and size, so the rectangle follows
        // whatever style and geometry are in effect when the test grabs the image.
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 2, -3, -3);
    }
};

} // namespace

class tst_StyledButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void swatchShowsTheColour_data();
    void swatchShowsTheColour();
    void pickingKeepsAlphaAndStyle_data();
    void pickingKeepsAlphaAndStyle();
    void cancellingChangesNothing();
    void setBrushRepaintsSilently();

};

void tst_StyledButton::initTestCase()
{
    // Forces Qt's own widget dialogs, so the colour dialog opened by a click is a QDialog that the
    // modal answer callbacks can cast and close.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void tst_StyledButton::init()
{
    // Any warning of ours fails; the offscreen platform's notes about
    // what it cannot do (raise, grab, size hints) are no fault.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!This plugin does not support)")));
}

void tst_StyledButton::swatchShowsTheColour_data()
{
    QTest::addColumn<bool>("fresh");
    QTest::addColumn<QBrush>("brush");
    QTest::addColumn<QColor>("shown");
    // In the fresh row the brush column is ignored: the test checks the default brush and paints
    // with it instead of calling setBrush.
    QTest::newRow("fresh button: dark grey") << true << QBrush() << QColor(Qt::darkGray);
    QTest::newRow("solid") << false << QBrush(QColor(10, 200, 30)) << QColor(10, 200, 30);
    // An empty brush still shows the colour it would paint with.
    QTest::newRow("no brush") << false << QBrush(QColor(200, 20, 40), Qt::NoBrush) << QColor(200, 20, 40);
    QTest::newRow("pattern") << false << QBrush(QColor(0, 0, 255), Qt::Dense6Pattern) << QColor(0, 0, 255);
}

void tst_StyledButton::swatchShowsTheColour()
{
    QFETCH(bool, fresh);
    QFETCH(QBrush, brush);
    QFETCH(QColor, shown);
    ProbedButton button;
    if (fresh)
        QCOMPARE(button.brush(), QBrush(Qt::darkGray));
    else
        button.setBrush(brush);
    // With an 80 by 30 button the swatch is the contents rectangle shrunk by 5 pixels each way;
    // the next check makes sure it is still big enough to have an inside distinct from its
    // outline.
    button.resize(80, 30);
    const QImage image = button.grab().toImage();
    const QRect swatch = button.swatchRect();
    QVERIFY(swatch.width() > 6 && swatch.height() > 6);
    QCOMPARE(image.pixelColor(swatch.center()), shown);
    // Two pixels in from the corner lies inside the outline, so this checks the fill reaches near
    // the edge and is not only a dot at the centre.
    QCOMPARE(image.pixelColor(swatch.left() + 2, swatch.top() + 2), shown);
    // Outlined with the painter's default pen, thin and black.
    QCOMPARE(image.pixelColor(swatch.topLeft()), QColor(Qt::black));
    QCOMPARE(image.pixelColor(swatch.center().x(), swatch.top()), QColor(Qt::black));
}

void tst_StyledButton::pickingKeepsAlphaAndStyle_data()
{
    QTest::addColumn<QBrush>("before");
    QTest::addColumn<QColor>("picked");
    QTest::addColumn<QColor>("after");
    // The dialog gives only RGB; the old alpha is kept: (0,0,0,60) with a pick of (255,0,0)
    // becomes (255,0,0,60).
    QTest::newRow("translucent shadow")
        << QBrush(QColor(0, 0, 0, 60)) << QColor(255, 0, 0) << QColor(255, 0, 0, 60);
    QTest::newRow("opaque") << QBrush(QColor(153, 204, 0)) << QColor(1, 2, 3) << QColor(1, 2, 3);
    QTest::newRow("no brush") << QBrush(QColor(0, 0, 0), Qt::NoBrush) << QColor(0, 128, 255)
                              << QColor(0, 128, 255);
    QTest::newRow("pattern") << QBrush(QColor(9, 9, 9, 128), Qt::CrossPattern)
                             << QColor(255, 255, 0) << QColor(255, 255, 0, 128);
}

void tst_StyledButton::pickingKeepsAlphaAndStyle()
{
    QFETCH(QBrush, before);
    QFETCH(QColor, picked);
    QFETCH(QColor, after);
    StyledButton button;
    button.setBrush(before);
    QSignalSpy changed(&button, &StyledButton::changed);
    QColor initial;
    // pickColor answers the dialog with the picked colour and stores the colour the dialog opened
    // with in initial.
    answerNextModal(pickColor(picked, &initial));
    button.click();
    QVERIFY(initial.isValid());
    // Only the RGB part is compared, so whether the dialog opened with the brush's alpha is not
    // checked.
    QCOMPARE(initial.rgb(), before.color().rgb());
    QCOMPARE(button.brush().color(), after);
    QCOMPARE(button.brush().style(), before.style());
    QCOMPARE(changed.count(), 1);
}

void tst_StyledButton::cancellingChangesNothing()
{
    StyledButton button;
    const QBrush before(QColor(1, 2, 3, 40));
    button.setBrush(before);
    QSignalSpy changed(&button, &StyledButton::changed);
    bool asked = false;
    answerNextModal([&asked](QWidget *dialog) {
        asked = true;
        // Rejecting is the same as pressing Cancel.
        static_cast<QDialog *>(dialog)->reject();
    });
    button.click();
    QVERIFY(asked);
    QCOMPARE(button.brush(), before);
    QCOMPARE(changed.count(), 0);
}

void tst_StyledButton::setBrushRepaintsSilently()
{
    ProbedButton button;
    button.resize(80, 30);
    button.show();
    // The button must be on screen so that setBrush has a real repaint to schedule.
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy changed(&button, &StyledButton::changed);
    const QColor green(0, 160, 0);
    button.setBrush(QBrush(green));
    QCOMPARE(button.brush(), QBrush(green));
    QCOMPARE(button.property("brush").value<QBrush>(), QBrush(green));
    // Retries until the grabbed swatch centre turns green, allowing for a repaint that is
    // deferred.
    QTRY_COMPARE(button.grab().toImage().pixelColor(button.swatchRect().center()), green);
    QCOMPARE(changed.count(), 0);
}

} // namespace marula

QTEST_MAIN(marula::tst_StyledButton)
#include "tst_styledbutton.moc"
