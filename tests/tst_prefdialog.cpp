/*
 * Drives the preferences dialog as a user would and checks the drawing properties it edits. Before
 * each test, `init` resets the shared `DrawProps` to defaults. `open` then builds a `PrefDialog`
 * on a pointer to those properties, and the test finds widgets by object name, clicks them, and
 * compares the properties name by name with `compareProps`. Colour and font pickers are modal, so
 * each answer is registered with `answerNextModal` before the click that opens one. The last test
 * goes through `MainWindow`, probing repainted pixels and the saved settings.
 */
#include "app/drawwidget.h"
#include "app/mainwindow.h"
#include "model/connectable.h"
#include "model/net.h"
#include "prefs/prefdialog.h"
#include "prefs/styledbutton.h"
#include "render/drawprops.h"

#include "modalanswerer.h"
#include "viewerload.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTime>
#include <QtTest>

#include <cstdlib>
#include <functional>
#include <memory>

namespace marula {

namespace {

// Boolean options that `compareProps` checks and `makeUnusual` inverts; an option left out of this
// list is neither checked nor flipped.
const QList<Resource::OptionKey> OptionNames = {
    Resource::Option::AntiAlias,     Resource::Option::ShowNames,          Resource::Option::ShowRoles,
    Resource::Option::ShowIdsTransitions, Resource::Option::ShowIdsPlaces, Resource::Option::ExportTransparency,
    Resource::Option::FitLargePages, Resource::Option::SilentTransitionBars,
};
// The only string property the tests compare; the dialog shows it in `hideRoleLineEdit`.
const Resource::StringKey &HiddenRoles = Resource::String::HiddenRoles;

// Returns the item only when exactly one row matches, so an absent or duplicated name gives null
// and the caller's `QVERIFY` fails instead of taking the first match.
QListWidgetItem *itemNamed(QListWidget *list, const QString &name)
{
    const QList<QListWidgetItem *> items = list->findItems(name, Qt::MatchExactly);
    return items.size() == 1 ? items.first() : nullptr;
}

// Row labels in display order, used to compare list order against `brushNames` and `fontNames`.
QStringList texts(const QListWidget *list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result.append(list->item(row)->text());
    return result;
}

// The brush each row holds under `Qt::UserRole`; this is what the dialog shows, which can differ
// from the properties until Apply or OK stores it.
QList<QBrush> itemBrushes(const QListWidget *list)
{
    QList<QBrush> result;
    for (int row = 0; row < list->count(); ++row)
        result.append(list->item(row)->data(Qt::UserRole).value<QBrush>());
    return result;
}

// Every brush, font, option and string the dialog could touch, compared
// one name at a time so a failure names the entry.
void compareProps(const DrawProps &actual, const DrawProps &expected)
{
    // Comparing the name lists first catches a missing or extra entry; the loop below only visits
    // the expected names.
    QCOMPARE(actual.brushNames(), expected.brushNames());
    for (const QString &name : expected.brushNames()) {
        if (actual.brush(Resource::BrushKey(name)) != expected.brush(Resource::BrushKey(name)))
            QFAIL(qPrintable(QStringLiteral("brush ") + name));
    }
    QCOMPARE(actual.fontNames(), expected.fontNames());
    for (const QString &name : expected.fontNames()) {
        if (actual.font(Resource::FontKey(name)) != expected.font(Resource::FontKey(name)))
            QFAIL(qPrintable(QStringLiteral("font ") + name));
    }
    for (const Resource::OptionKey &name : OptionNames) {
        if (actual.option(name) != expected.option(name))
            QFAIL(qPrintable(QStringLiteral("option ") + name.name()));
    }
    // Hidden roles is the only string checked, so other string properties may differ unnoticed.
    QCOMPARE(actual.string(HiddenRoles), expected.string(HiddenRoles));
}

// Properties that differ from the defaults wherever the dialog can tell.
void makeUnusual(DrawProps *props)
{
    // `Token` and `Shadow` get solid colours that `opensWithTheProps` later reads back through the
    // colour button.
    props->setBrush(Resource::Brush::Token, QBrush(QColor(0, 0, 255)));
    props->setBrush(Resource::Brush::Shadow, QBrush(QColor(255, 0, 0)));
    // A patterned, non-solid style, so a dialog that rebuilt brushes from colour alone would fail
    // the comparison.
    props->setBrush(Resource::Brush::InlinePage, QBrush(QColor(5, 6, 7), Qt::Dense4Pattern));
    // `Name` gets a new family and pixel size; `Role` keeps its family and only turns bold.
    QFont name(QStringLiteral("DejaVu Sans"));
    name.setPixelSize(30);
    props->setFont(Resource::Font::Name, name);
    QFont role = props->font(Resource::Font::Role);
    role.setBold(true);
    props->setFont(Resource::Font::Role, role);
    // Each option becomes the opposite of its current value, whatever the defaults are.
    for (const Resource::OptionKey &option : OptionNames)
        props->setOption(option, !props->option(option));
    // Leading space and spaces around the comma check that the line edit shows the text unaltered.
    props->setString(HiddenRoles, QStringLiteral(" boss , clerk"));
}

} // namespace

class tst_PrefDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensWithTheProps();
    void okWithoutChanges();
    void editedColour_data();
    void editedColour();
    void noBrushStaysNoBrush();
    void resetToDefaults_data();
    void resetToDefaults();
    void randomSchemeWithinOneSecond();
    void hiddenRolesFirstKeystroke();
    void checkBoxes_data();
    void checkBoxes();
    void changeFont_data();
    void changeFont();

    void viewerFollows_data();
    void viewerFollows();

private:
    // Builds the dialog on `m_props`, shows it and waits for exposure; if it never appears,
    // `qFatal` ends the whole run, not just this test.
    PrefDialog *open();
    template<typename T>
    T *child(const char *name) const
    {
        // Returns null when no child of that name and type exists; callers dereference the result
        // without checking.
        return m_dialog->findChild<T *>(QLatin1String(name));
    }
    QListWidget *colors() const { return child<QListWidget>("colorListWidget"); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    // Gives the colour entry `name` the colour `color` through the colour
    // button and its dialog.
    void changeColour(const QString &name, const QColor &color);

    // Holds the ini files `QSettings` writes during the run.
    QTemporaryDir m_dir;
    // Edited in place by the dialog through a pointer; declared before `m_dialog`, so it is
    // destroyed after the dialog that points at it.
    DrawProps m_props;
    std::unique_ptr<PrefDialog> m_dialog;
};

void tst_PrefDialog::initTestCase()
{
    // A failure here aborts every test, since the settings path below depends on the directory.
    QVERIFY(m_dir.isValid());
    // Organisation and application names make up the settings file name; ini format under the
    // temporary directory keeps the run away from the user's real settings.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrelmoor"));
    QCoreApplication::setApplicationName(QStringLiteral("marula"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    // Makes the colour and font pickers Qt's own `QColorDialog` and `QFontDialog` widgets, which
    // the answerers cast to and operate.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void tst_PrefDialog::init()
{
    // Any warning of ours fails; the offscreen platform's notes about
    // what it cannot do (raise, grab, size hints) are no fault.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!This plugin does not support)")));
    // Assigning a fresh object before `setDefaults` discards whatever an earlier test stored.
    m_props = DrawProps();
    m_props.setDefaults();
}

void tst_PrefDialog::cleanup()
{
    // Destroying the dialog here means no dialog from one test still points at `m_props` when
    // `init` rewrites it.
    m_dialog.reset();
}

PrefDialog *tst_PrefDialog::open()
{
    m_dialog = std::make_unique<PrefDialog>(&m_props);
    m_dialog->show();
    if (!QTest::qWaitForWindowExposed(m_dialog.get()))
        qFatal("the preferences dialog did not show");
    return m_dialog.get();
}

void tst_PrefDialog::changeColour(const QString &name, const QColor &color)
{
    QListWidgetItem *item = itemNamed(colors(), name);
    QVERIFY(item);
    // Making the entry current enables the colour button and loads its brush.
    colors()->setCurrentItem(item);
    auto *colorButton = child<StyledButton>("colorButton");
    QVERIFY(colorButton->isEnabled());
    const QColor before = colorButton->brush().color();
    // The colour dialog opens inside the click, so its answer must be registered first.
    answerNextModal(pickColor(color));
    colorButton->click();
    // The pick replaces red, green and blue, while the button keeps the entry's previous alpha.
    QCOMPARE(colorButton->brush().color().rgb(), color.rgb());
    QCOMPARE(colorButton->brush().color().alpha(), before.alpha());
}

void tst_PrefDialog::opensWithTheProps()
{
    // Unusual values prove the dialog reads `m_props` rather than its own defaults.
    makeUnusual(&m_props);
    open();
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Marula Preferences"));
    // Lower bounds only, so larger platform fonts or styles still pass.
    QVERIFY(m_dialog->width() >= 359 && m_dialog->height() >= 366);
    auto *tabs = child<QTabWidget>("tabWidget");
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles.append(tabs->tabText(i));
    QCOMPARE(titles, (QStringList { "Draw", "Colors", "Fonts", "Export" }));

    QCOMPARE(texts(colors()), m_props.brushNames());
    for (const QString &name : m_props.brushNames())
        QCOMPARE(itemNamed(colors(), name)->data(Qt::UserRole).value<QBrush>(), m_props.brush(Resource::BrushKey(name)));
    auto *fonts = child<QListWidget>("fontListWidget");
    QCOMPARE(texts(fonts), (QStringList { "Name", "Role" }));
    for (const QString &name : m_props.fontNames())
        QCOMPARE(itemNamed(fonts, name)->data(Qt::UserRole).value<QFont>(), m_props.font(Resource::FontKey(name)));
    // The expected states are those `makeUnusual` left in `m_props`.
    QCOMPARE(child<QCheckBox>("antiAliasCheckBox")->isChecked(), false);
    QCOMPARE(child<QCheckBox>("showIdTransitionCheckBox")->isChecked(), true);
    QCOMPARE(child<QCheckBox>("showIdPlaceCheckBox")->isChecked(), true);
    QCOMPARE(child<QCheckBox>("transparencyCheckBox")->isChecked(), false);
    QCOMPARE(child<QLineEdit>("hideRoleLineEdit")->text(), QStringLiteral(" boss , clerk"));

    // With nothing selected at opening, the colour and font buttons are off, and Apply stays off
    // until an edit.
    QVERIFY(!button("applyButton")->isEnabled());
    QVERIFY(!button("colorButton")->isEnabled());
    QVERIFY(!button("changeFontButton")->isEnabled());
    QVERIFY(button("okButton")->isDefault());

    // Looking around is no edit: the button shows the entry, Apply stays off.
    colors()->setCurrentItem(itemNamed(colors(), QStringLiteral("Token")));
    QVERIFY(button("colorButton")->isEnabled());
    QCOMPARE(child<StyledButton>("colorButton")->brush(), QBrush(QColor(0, 0, 255)));
    colors()->setCurrentItem(itemNamed(colors(), QStringLiteral("Shadow")));
    QCOMPARE(child<StyledButton>("colorButton")->brush(), QBrush(QColor(255, 0, 0)));
    // Row 1 is `Role`; selecting it enables the font button without counting as an edit.
    fonts->setCurrentRow(1);
    QVERIFY(button("changeFontButton")->isEnabled());
    QVERIFY(!button("applyButton")->isEnabled());
}

void tst_PrefDialog::okWithoutChanges()
{
    makeUnusual(&m_props);
    const DrawProps before = m_props;
    open();
    QSignalSpy applied(m_dialog.get(), &PrefDialog::applied);
    // Moving the selection alone must not emit `applied` or alter any property.
    colors()->setCurrentRow(3);
    button("okButton")->click();
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(applied.count(), 0);
    compareProps(m_props, before);
}

void tst_PrefDialog::editedColour_data()
{
    QTest::addColumn<bool>("apply");
    QTest::addColumn<bool>("selectOther");
    QTest::addColumn<bool>("ok");
    // `token` is the expected final `Token` colour; `unchanged` is black, which the test takes as
    // the default `Token` brush.
    QTest::addColumn<QColor>("token");
    const QColor changed(255, 0, 0);
    const QColor unchanged(0, 0, 0);
    // Rows: applied then cancelled keeps the applied change; moving to another entry then
    // cancelling discards it; moving away then OK keeps it; OK with the entry still selected
    // commits the button's pending colour.
    QTest::newRow("apply, then cancel: stays applied") << true << false << false << changed;
    QTest::newRow("other entry, then cancel: nothing") << false << true << false << unchanged;
    QTest::newRow("other entry, then OK") << false << true << true << changed;
    QTest::newRow("OK on the entry being edited") << false << false << true << changed;
}

void tst_PrefDialog::editedColour()
{
    QFETCH(bool, apply);
    QFETCH(bool, selectOther);
    QFETCH(bool, ok);
    QFETCH(QColor, token);
    // Copied before opening, so the expectation is built from the defaults, not from what the
    // dialog did.
    const DrawProps before = m_props;
    open();
    QSignalSpy applied(m_dialog.get(), &PrefDialog::applied);
    changeColour(QStringLiteral("Token"), QColor(255, 0, 0));
    QVERIFY(button("applyButton")->isEnabled());
    if (apply) {
        button("applyButton")->click();
        QCOMPARE(applied.count(), 1);
        QVERIFY(!button("applyButton")->isEnabled());
        QCOMPARE(m_props.brush(Resource::Brush::Token), QBrush(QColor(255, 0, 0)));
    }
    // Selecting another entry moves the pending colour from the button into the list.
    if (selectOther)
        colors()->setCurrentItem(itemNamed(colors(), QStringLiteral("Arrow")));
    button(ok ? "okButton" : "cancelButton")->click();
    QCOMPARE(m_dialog->result(), int(ok ? QDialog::Accepted : QDialog::Rejected));
    // `applied` counts only Apply presses; OK stores the edits without emitting it.
    QCOMPARE(applied.count(), apply ? 1 : 0);

    DrawProps expected = before;
    expected.setBrush(Resource::Brush::Token, QBrush(token));
    compareProps(m_props, expected);
}

void tst_PrefDialog::noBrushStaysNoBrush()
{
    open();
    // Under defaults this entry has no brush style; picking a colour must change only the colour.
    QCOMPARE(m_props.brush(Resource::Brush::InlinePage).style(), Qt::NoBrush);
    changeColour(QStringLiteral("InlinePage"), QColor(255, 0, 0));
    // Leaving the entry first stores its edit through the selection change rather than through OK.
    colors()->setCurrentItem(itemNamed(colors(), QStringLiteral("Token")));
    button("okButton")->click();
    const QBrush brush = m_props.brush(Resource::Brush::InlinePage);
    QCOMPARE(brush.style(), Qt::NoBrush);
    QCOMPARE(brush.color(), QColor(255, 0, 0));
}

void tst_PrefDialog::resetToDefaults_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("cancel") << false;
    QTest::newRow("OK") << true;
}

void tst_PrefDialog::resetToDefaults()
{
    QFETCH(bool, ok);
    makeUnusual(&m_props);
    const DrawProps before = m_props;
    open();
    QSignalSpy applied(m_dialog.get(), &PrefDialog::applied);
    // An edit in progress is dropped by the reset as well.
    changeColour(QStringLiteral("Arrow"), QColor(0, 255, 0));
    button("applyButton")->click();
    compareProps(m_props, [&] {
        DrawProps p = before;
        p.setBrush(Resource::Brush::Arrow, QBrush(QColor(0, 255, 0)));
        return p;
    }());
    changeColour(QStringLiteral("Token"), QColor(0, 255, 0));
    // Equals the properties with only `Arrow` changed, since the pending `Token` edit exists only
    // in the dialog.
    const DrawProps applyBefore = m_props;

    button("resetButton")->click();
    QVERIFY(button("applyButton")->isEnabled());
    // The reset clears the selection, so both edit buttons turn off again.
    QVERIFY(!button("colorButton")->isEnabled());
    QVERIFY(!button("changeFontButton")->isEnabled());
    QCOMPARE(texts(child<QListWidget>("fontListWidget")), (QStringList { "Name", "Role" }));
    // The dialog shows the defaults, the properties are not touched yet.
    DrawProps defaults;
    defaults.setDefaults();
    QCOMPARE(itemBrushes(colors()), [&] {
        QList<QBrush> brushes;
        for (const QString &name : defaults.brushNames())
            brushes.append(defaults.brush(Resource::BrushKey(name)));
        return brushes;
    }());
    // The default hidden-roles text; `hiddenRolesFirstKeystroke` starts from the same value.
    QCOMPARE(child<QLineEdit>("hideRoleLineEdit")->text(), QStringLiteral("all"));
    compareProps(m_props, applyBefore);

    button(ok ? "okButton" : "cancelButton")->click();
    // Still the single Apply from before; neither reset nor OK emits `applied`.
    QCOMPARE(applied.count(), 1);
    if (!ok) {
        compareProps(m_props, applyBefore);
        return;
    }
    // The main window's switches for names and roles are not the dialog's.
    defaults.setOption(Resource::Option::ShowNames, before.option(Resource::Option::ShowNames));
    defaults.setOption(Resource::Option::ShowRoles, before.option(Resource::Option::ShowRoles));
    compareProps(m_props, defaults);
}

void tst_PrefDialog::randomSchemeWithinOneSecond()
{
    open();
    colors()->setCurrentItem(itemNamed(colors(), QStringLiteral("Token")));
    auto *colorButton = child<StyledButton>("colorButton");
    const QBrush shown = colorButton->brush();

    // Both presses must fall into one second; start early in a second.
    QTRY_VERIFY_WITH_TIMEOUT(QTime::currentTime().msec() < 300, 2000);
    // Seconds since midnight, the value the scheme is seeded with.
    const int second = QTime::currentTime().msecsSinceStartOfDay() / 1000;
    button("pimpButton")->click();
    const QList<QBrush> first = itemBrushes(colors());
    button("pimpButton")->click();
    const QList<QBrush> again = itemBrushes(colors());
    // Crossing into the next second would reseed with a different value, so the comparison would
    // mean nothing.
    if (QTime::currentTime().msecsSinceStartOfDay() / 1000 != second)
        QSKIP("The two presses fell into different seconds.");
    QCOMPARE(again, first);

    // The generator is seeded with the seconds since midnight and draws
    // blue, green and red for every entry in list order.
    std::srand(unsigned(second));
    for (int row = 0; row < colors()->count(); ++row) {
        const int blue = std::rand() % 256;
        const int green = std::rand() % 256;
        const int red = std::rand() % 256;
        QCOMPARE(first.at(row), QBrush(QColor(red, green, blue)));
    }
    QVERIFY(button("applyButton")->isEnabled());
    // The scheme clears the selection but keeps `Token` current, and the button keeps the brush it
    // showed.
    QVERIFY(colors()->selectedItems().isEmpty());
    QCOMPARE(colors()->currentItem()->text(), QStringLiteral("Token"));
    QCOMPARE(colorButton->brush(), shown);

    // OK stores the scheme; the entry the button was editing keeps the
    // button's colour, as the button shows it.
    button("okButton")->click();
    for (int row = 0; row < colors()->count(); ++row) {
        const QString name = colors()->item(row)->text();
        // Every entry takes the scheme colour except `Token`, which takes the button's brush.
        QCOMPARE(m_props.brush(Resource::BrushKey(name)), name == Resource::Brush::Token.name() ? shown : first.at(row));
    }
}

void tst_PrefDialog::hiddenRolesFirstKeystroke()
{
    open();
    auto *edit = child<QLineEdit>("hideRoleLineEdit");
    edit->setFocus();
    // Moves the cursor to the end without selecting, so the comma is appended to the default text.
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Comma);
    // A single keystroke must be enough to enable Apply.
    QVERIFY(button("applyButton")->isEnabled());
    QTest::keyClicks(edit, QStringLiteral(" boss "));
    button("okButton")->click();
    // Stored as typed, spaces included.
    QCOMPARE(m_props.string(HiddenRoles), QStringLiteral("all, boss "));
}

void tst_PrefDialog::checkBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("optionName");
    // Each row pairs a checkbox's object name with the option it toggles; the key is rebuilt from
    // its name in `checkBoxes`.
    QTest::newRow("anti-alias") << "antiAliasCheckBox" << Resource::Option::AntiAlias.name();
    QTest::newRow("ids of transitions") << "showIdTransitionCheckBox" << Resource::Option::ShowIdsTransitions.name();
    QTest::newRow("ids of places") << "showIdPlaceCheckBox" << Resource::Option::ShowIdsPlaces.name();
    QTest::newRow("transparency") << "transparencyCheckBox" << Resource::Option::ExportTransparency.name();
    QTest::newRow("fit large pages") << "fitLargePagesCheckBox" << Resource::Option::FitLargePages.name();
    QTest::newRow("silent steps as bars") << "silentBarsCheckBox" << Resource::Option::SilentTransitionBars.name();
}

void tst_PrefDialog::checkBoxes()
{
    QFETCH(QString, box);
    QFETCH(QString, optionName);
    const Resource::OptionKey option(optionName);
    const DrawProps before = m_props;
    open();
    QSignalSpy applied(m_dialog.get(), &PrefDialog::applied);
    // `box` is a `QString`, so the name is looked up directly instead of through `child`.
    auto *checkBox = m_dialog->findChild<QCheckBox *>(box);
    checkBox->click();
    QVERIFY(button("applyButton")->isEnabled());
    button("applyButton")->click();
    QCOMPARE(applied.count(), 1);
    DrawProps expected = before;
    expected.setOption(option, !before.option(option));
    compareProps(m_props, expected);
}

void tst_PrefDialog::changeFont_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

void tst_PrefDialog::changeFont()
{
    QFETCH(bool, accept);
    const DrawProps before = m_props;
    open();
    auto *fonts = child<QListWidget>("fontListWidget");
    // Row 1 is `Role`, so any change lands on that font only.
    fonts->setCurrentRow(1);
    QFont chosen;
    answerNextModal([&](QWidget *widget) {
        auto *dialog = qobject_cast<QFontDialog *>(widget);
        // Rejects any other modal so an unexpected dialog cannot block the test.
        if (!dialog) {
            static_cast<QDialog *>(widget)->reject();
            return;
        }
        QFont font(QStringLiteral("DejaVu Sans"), 20);
        font.setBold(true);
        dialog->setCurrentFont(font);
        // The font is read back from the dialog, so the expectation matches what the dialog
        // reports rather than what was requested.
        chosen = dialog->currentFont();
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    button("changeFontButton")->click();
    QCOMPARE(chosen.family(), QStringLiteral("DejaVu Sans"));
    // Apply turns on only when the font dialog was accepted.
    QCOMPARE(button("applyButton")->isEnabled(), accept);
    button("okButton")->click();
    DrawProps expected = before;
    if (accept)
        expected.setFont(Resource::Font::Role, chosen);
    compareProps(m_props, expected);
}

void tst_PrefDialog::viewerFollows_data()
{
    QTest::addColumn<bool>("apply");
    // `true` means Apply then Cancel; `false` means OK directly.
    QTest::newRow("apply, then cancel") << true;
    QTest::newRow("OK") << false;
}

// The main window opens the dialog on its own properties and repaints
// after Apply and after OK; the colour is saved when the window closes.
void tst_PrefDialog::viewerFollows()
{
    QFETCH(bool, apply);
    // Clears settings saved by an earlier row, so the window starts from defaults.
    QSettings().clear();
    const QString file = QStringLiteral(MARULA_EXAMPLES_DIR "/order-handling.pnml");
    // The transition fill the test expects under default settings.
    const QColor defaultColor(153, 204, 0);
    const QColor newColor(200, 30, 160);

    // Inside the ordinary transition "t_reject" (at 740, 230), clear of
    // arcs and labels, at whatever zoom the page opened.
    auto probe = [](MainWindow *window) {
        auto *view = window->findChild<DrawWidget *>();
        const QImage image = view->grab().toImage();
        Net *net = view->net();
        const Connectable *take = net ? net->findById(u"t_reject") : nullptr;
        if (!take)
            return QColor();
        return image.pixelColor(view->toWidget(QPointF(take->x + 4, take->y + 4)).toPoint());
    };

    auto window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(loadAndWait(*window, file));
    QCOMPARE(probe(window.get()), defaultColor);

    QColor afterApply;
    bool answered = false;
    // Runs when the preferences action opens the dialog modally; every dialog step happens inside
    // that modal run.
    answerNextModal([&](QWidget *widget) {
        auto *dialog = qobject_cast<PrefDialog *>(widget);
        if (!dialog) {
            static_cast<QDialog *>(widget)->reject();
            return;
        }
        answered = true;
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("colorListWidget"));
        list->setCurrentItem(itemNamed(list, QStringLiteral("Transition")));
        // Registered with the preferences dialog as the second argument, for the colour picker
        // opened from inside it.
        answerNextModal(pickColor(newColor), dialog);
        dialog->findChild<StyledButton *>(QStringLiteral("colorButton"))->click();
        if (apply) {
            dialog->findChild<QPushButton *>(QStringLiteral("applyButton"))->click();
            // Sampled while the dialog is still open, so this shows the repaint comes from Apply,
            // not from closing.
            afterApply = probe(window.get());
            dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        } else {
            dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        }
    });
    window->findChild<QAction *>(QStringLiteral("actionPreferences"))->trigger();
    // Confirms the answerer ran, rather than the action opening nothing.
    QVERIFY(answered);
    if (apply)
        QCOMPARE(afterApply, newColor);
    QCOMPARE(probe(window.get()), newColor);

    // Closing saves it; the next window starts with it.
    window->close();
    window.reset();
    // The transition brush is stored under `Brush/Transition` when the window closes.
    QCOMPARE(QSettings().value(QStringLiteral("Brush/Transition")).value<QBrush>(), QBrush(newColor));
    auto second = std::make_unique<MainWindow>();
    // The second window starts from those saved settings.
    QVERIFY(loadAndWait(*second, file));
    QCOMPARE(probe(second.get()), newColor);
}

} // namespace marula

// Provides `main`, creating the application and running the slots in order; the moc include is
// needed because the `Q_OBJECT` class is declared in this source file.
QTEST_MAIN(marula::tst_PrefDialog)
#include "tst_prefdialog.moc"
