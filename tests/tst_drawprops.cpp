/*
 * Tests DrawProps, a store of named pens, brushes, fonts, options, strings and shapes, covering
 * its defaults, saving and loading through QSettings, warnings for unknown names, a copy adjusted
 * for vector output, and scaling to a page. init points the user-scope INI location at a new
 * temporary directory before each test, and cleanup deletes it, so saveSettings and loadSettings
 * never see another test's values. initTestCase fixes the names and format that locate the
 * settings file inside that directory. init also turns every warning into a failure, so a test
 * that expects one declares it first with QTest::ignoreMessage.
 */
#include "render/drawprops.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace marula {

class tst_DrawProps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void defaultPens_data();
    void defaultPens();
    void defaultBrushes_data();
    void defaultBrushes();
    void defaultFonts();
    void defaultOptionsStringsShapes();
    void nameLists();
    void setDefaultsRestoresWithoutRemoving();

    void freshStoreGivesDefaults();
    void roundTrip();
    void storedBrushReplacesOnlyItsEntry();
    void unknownStoredNamesAreIgnored();
    void unconvertibleValues();
    void pensAndShapesAreNeverStored();

    void unknownNames_data();
    void unknownNames();
    void unknownPenFallback();

    void vectorOutputAdjustsOnlyTheCopy();
    void fitToPage_data();
    void fitToPage();

private:
    // Owns the settings directory of the running test. Resetting it removes the directory together
    // with whatever saveSettings wrote there.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_DrawProps::initTestCase()
{
    // The organization name, application name and INI format decide which file a
    // default-constructed QSettings opens under the path set in init. They must be in place before
    // any QSettings is created.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrelmoor"));
    QCoreApplication::setApplicationName(QStringLiteral("marula"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

// Every test starts from an empty settings store of its own.
void tst_DrawProps::init()
{
    // The pattern matches any message, the empty one included, so each warning fails the test
    // unless a QTest::ignoreMessage issued before it consumes it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".?")));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Only the user scope is redirected, and only QSettings objects created after this call use
    // the new directory.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir->path());
}

void tst_DrawProps::cleanup()
{
    m_dir.reset();
}

void tst_DrawProps::defaultPens_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("style");

    QTest::newRow("Default") << "Default" << QColor(0, 0, 0) << 1.0 << int(Qt::SolidLine);
    QTest::newRow("Text") << "Text" << QColor(0, 0, 0) << 1.0 << int(Qt::SolidLine);
    // Reset is the only dashed default pen, so only its row checks the dash pattern of 5 on and 5
    // off.
    QTest::newRow("Reset") << "Reset" << QColor(0, 0, 0) << 1.0 << int(Qt::CustomDashLine);
    QTest::newRow("InlinePage") << "InlinePage" << QColor(47, 79, 79) << 3.0 << int(Qt::SolidLine);
}

void tst_DrawProps::defaultPens()
{
    QFETCH(QString, name);
    QFETCH(QColor, color);
    QFETCH(double, width);
    QFETCH(int, style);

    DrawProps props;
    // setDefaults has to be called here, because a bare DrawProps holds no entries, as nameLists
    // and unknownPenFallback show.
    props.setDefaults();
    const QPen pen = props.pen(Resource::PenKey(name));
    QCOMPARE(pen.color(), color);
    QCOMPARE(pen.widthF(), width);
    QCOMPARE(int(pen.style()), style);
    // Every default pen shares flat caps and miter joins, unlike the fallback pen that
    // unknownPenFallback checks.
    QCOMPARE(pen.capStyle(), Qt::FlatCap);
    QCOMPARE(pen.joinStyle(), Qt::MiterJoin);
    if (style == Qt::CustomDashLine)
        QCOMPARE(pen.dashPattern(), QList<qreal>({ 5, 5 }));
}

void tst_DrawProps::defaultBrushes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QBrush>("brush");

    // A default-constructed QBrush is Qt::NoBrush, so Default and InlinePage fill nothing.
    const QBrush none;
    QTest::newRow("Default") << "Default" << none;
    QTest::newRow("InlinePage") << "InlinePage" << none;
    QTest::newRow("Background") << "Background" << QBrush(QColor(255, 255, 255));
    QTest::newRow("Arrow") << "Arrow" << QBrush(QColor(0, 0, 0));
    QTest::newRow("Token") << "Token" << QBrush(QColor(0, 0, 0));
    // Black at alpha 60. prepareForVectorOutput replaces it with an opaque grey.
    QTest::newRow("Shadow") << "Shadow" << QBrush(QColor(0, 0, 0, 60));
    QTest::newRow("Xor") << "Xor" << QBrush(QColor(246, 125, 0));
    QTest::newRow("Page") << "Page" << QBrush(QColor(103, 170, 203));
    QTest::newRow("Transition") << "Transition" << QBrush(QColor(153, 204, 0));
    QTest::newRow("Emitter") << "Emitter" << QBrush(QColor(255, 255, 0));
    QTest::newRow("Collector") << "Collector" << QBrush(QColor(255, 255, 0));
    QTest::newRow("ColoredPlace") << "ColoredPlace" << QBrush(QColor(255, 255, 0));
    QTest::newRow("ColoredStore") << "ColoredStore" << QBrush(QColor(255, 255, 0));
    QTest::newRow("UncoloredPlace") << "UncoloredPlace" << QBrush(QColor(255, 255, 255));
    QTest::newRow("UncoloredStore") << "UncoloredStore" << QBrush(QColor(237, 232, 203));
}

void tst_DrawProps::defaultBrushes()
{
    QFETCH(QString, name);
    QFETCH(QBrush, brush);

    DrawProps props;
    props.setDefaults();
    QCOMPARE(props.brush(Resource::BrushKey(name)), brush);
}

void tst_DrawProps::defaultFonts()
{
    DrawProps props;
    props.setDefaults();
    // The family is read from the application font instead of being fixed, so the test holds on
    // any system. Sizes are in pixels, not points.
    const QString family = QGuiApplication::font().family();
    const QFont name = props.font(Resource::Font::Name);
    const QFont role = props.font(Resource::Font::Role);
    QCOMPARE(name.family(), family);
    QCOMPARE(role.family(), family);
    QCOMPARE(name.pixelSize(), 11);
    QCOMPARE(role.pixelSize(), 11);
    QCOMPARE(name.weight(), QFont::Normal);
    QCOMPARE(role.weight(), QFont::Normal);
    QVERIFY(!name.italic());
    // The two default fonts differ only in italic, which is on for Role.
    QVERIFY(role.italic());
}

void tst_DrawProps::defaultOptionsStringsShapes()
{
    DrawProps props;
    props.setDefaults();
    QVERIFY(props.option(Resource::Option::AntiAlias));
    QVERIFY(props.option(Resource::Option::ShowNames));
    QVERIFY(props.option(Resource::Option::ShowRoles));
    QVERIFY(props.option(Resource::Option::ShowInscriptions));
    QVERIFY(!props.option(Resource::Option::ShowIdsTransitions));
    QVERIFY(!props.option(Resource::Option::ShowIdsPlaces));
    QVERIFY(props.option(Resource::Option::ExportTransparency));
    QVERIFY(props.option(Resource::Option::FitLargePages));
    QCOMPARE(props.string(Resource::String::HiddenRoles), QStringLiteral("all"));

    const QPainterPath inhibitor = props.shape(Resource::Shape::Inhibitor);
    // An 8 by 8 circle centred on (4, 0), so its box runs from y = -4 to 4. The point (0.5, -3.5)
    // lies about 4.95 from the centre, beyond the radius of 4.
    QCOMPARE(inhibitor.boundingRect(), QRectF(0, -4, 8, 8));
    QVERIFY(inhibitor.contains(QPointF(4, 0)));
    QVERIFY(!inhibitor.contains(QPointF(0.5, -3.5)));   // outside the circle, inside its box

    const QPainterPath arrow = props.shape(Resource::Shape::Arrow);
    // A triangle with its tip at the origin and a base 6 wide at x = 9.
    QCOMPARE(arrow.boundingRect(), QRectF(0, -3, 9, 6));
    QCOMPARE(arrow.elementCount(), 4);   // move, two lines, and the line that closes it
    QCOMPARE(QPointF(arrow.elementAt(0)), QPointF(0, 0));
    QCOMPARE(QPointF(arrow.elementAt(1)), QPointF(9, 3));
    QCOMPARE(QPointF(arrow.elementAt(2)), QPointF(9, -3));

    // After setDefaults the scale is 1 and the update region is empty.
    QCOMPARE(props.scale(), 1.0);
    QVERIFY(props.updateRegion().isEmpty());
}

void tst_DrawProps::nameLists()
{
    DrawProps props;
    // A DrawProps that setDefaults has not filled lists no brushes. Afterwards the names come back
    // in alphabetical order, 18 of them, including Neighbour, Selection and SilentTransition,
    // which defaultBrushes does not check.
    QVERIFY(props.brushNames().isEmpty());
    props.setDefaults();
    QCOMPARE(props.brushNames(),
             QStringList({ "Arrow", "Background", "Collector", "ColoredPlace", "ColoredStore", "Default", "Emitter",
                           "InlinePage", "Neighbour", "Page", "Selection", "Shadow", "SilentTransition", "Token",
                           "Transition", "UncoloredPlace", "UncoloredStore", "Xor" }));
    QCOMPARE(props.fontNames(), QStringList({ "Name", "Role" }));
}

void tst_DrawProps::setDefaultsRestoresWithoutRemoving()
{
    DrawProps props;
    props.setDefaults();
    props.setBrush(Resource::Brush::Shadow, QBrush(Qt::red));
    props.setBrush(Resource::BrushKey(QStringLiteral("Extra")), QBrush(Qt::green));
    // setDefaults writes each default entry again over a changed one, here Shadow back to its
    // alpha-60 black, but leaves the unknown Extra brush in place.
    props.setDefaults();
    QCOMPARE(props.brush(Resource::Brush::Shadow), QBrush(QColor(0, 0, 0, 60)));
    QCOMPARE(props.brush(Resource::BrushKey(QStringLiteral("Extra"))), QBrush(Qt::green));
}

void tst_DrawProps::freshStoreGivesDefaults()
{
    // With the temporary store empty, loadSettings alone must give the same brushes, fonts and
    // names as setDefaults.
    DrawProps loaded;
    loaded.loadSettings();
    DrawProps defaults;
    defaults.setDefaults();
    for (const QString &name : defaults.brushNames())
        QCOMPARE(loaded.brush(Resource::BrushKey(name)), defaults.brush(Resource::BrushKey(name)));
    for (const QString &name : defaults.fontNames())
        QCOMPARE(loaded.font(Resource::FontKey(name)), defaults.font(Resource::FontKey(name)));
    // Compared after the loops, so an extra name would fail even though every default matches.
    QCOMPARE(loaded.brushNames(), defaults.brushNames());
    QCOMPARE(loaded.string(Resource::String::HiddenRoles), QStringLiteral("all"));
    QVERIFY(loaded.option(Resource::Option::ExportTransparency));
}

void tst_DrawProps::roundTrip()
{
    DrawProps saved;
    saved.setDefaults();
    // Each change covers its own case: an empty brush over a white default, a font with family,
    // size and weight, one option turned off and another on, and a string with a comma and a
    // space.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(17);
    font.setWeight(QFont::Bold);
    saved.setBrush(Resource::Brush::Transition, QBrush(QColor(10, 20, 30)));
    saved.setBrush(Resource::Brush::Background, QBrush());
    saved.setFont(Resource::Font::Role, font);
    saved.setOption(Resource::Option::ShowNames, false);
    saved.setOption(Resource::Option::ShowIdsPlaces, true);
    saved.setString(Resource::String::HiddenRoles, QStringLiteral("clerk, manager"));
    saved.saveSettings();

    {
        // Reading the raw Group/Name keys checks the stored layout itself, not just that a load
        // reproduces the values. The scope destroys this QSettings before the load.
        QSettings settings;
        QCOMPARE(settings.value(QStringLiteral("Option/ShowNames")).toBool(), false);
        QCOMPARE(settings.value(QStringLiteral("String/HiddenRoles")).toString(), QStringLiteral("clerk, manager"));
        QVERIFY(settings.contains(QStringLiteral("Brush/Transition")));
        QVERIFY(settings.contains(QStringLiteral("Font/Role")));
    }

    DrawProps loaded;
    loaded.loadSettings();
    QCOMPARE(loaded.brush(Resource::Brush::Transition), QBrush(QColor(10, 20, 30)));
    // An empty brush survives the round trip as NoBrush rather than falling back to the white
    // default.
    QCOMPARE(loaded.brush(Resource::Brush::Background).style(), Qt::NoBrush);
    QCOMPARE(loaded.font(Resource::Font::Role).pixelSize(), 17);
    QCOMPARE(loaded.font(Resource::Font::Role).weight(), QFont::Bold);
    QCOMPARE(loaded.font(Resource::Font::Role).family(), QStringLiteral("DejaVu Sans"));
    QVERIFY(!loaded.option(Resource::Option::ShowNames));
    QVERIFY(loaded.option(Resource::Option::ShowIdsPlaces));
    QCOMPARE(loaded.string(Resource::String::HiddenRoles), QStringLiteral("clerk, manager"));
}

void tst_DrawProps::storedBrushReplacesOnlyItsEntry()
{
    // Only Shadow is stored, and every other brush must still equal its default, so a load lays
    // stored entries over the defaults one at a time.
    QSettings().setValue(QStringLiteral("Brush/Shadow"), QVariant::fromValue(QBrush(QColor(255, 0, 0))));
    DrawProps loaded;
    loaded.loadSettings();
    DrawProps defaults;
    defaults.setDefaults();
    QCOMPARE(loaded.brush(Resource::Brush::Shadow), QBrush(QColor(255, 0, 0)));
    for (const QString &name : defaults.brushNames()) {
        if (name != QLatin1String("Shadow"))
            QCOMPARE(loaded.brush(Resource::BrushKey(name)), defaults.brush(Resource::BrushKey(name)));
    }
}

void tst_DrawProps::unknownStoredNamesAreIgnored()
{
    {
        QSettings settings;
        settings.setValue(QStringLiteral("Brush/Mauve"), QVariant::fromValue(QBrush(Qt::magenta)));
        settings.setValue(QStringLiteral("Font/Huge"), QVariant::fromValue(QFont()));
        settings.setValue(QStringLiteral("Option/Sparkle"), true);
    }
    DrawProps loaded;
    loaded.loadSettings();
    // Stored names that the defaults lack are not added, so the store still has the 18 default
    // brushes and the two fonts.
    QCOMPARE(loaded.brushNames().size(), 18);
    QVERIFY(!loaded.brushNames().contains(QStringLiteral("Mauve")));
    QCOMPARE(loaded.fontNames(), QStringList({ "Name", "Role" }));
    // Sparkle was not loaded, so asking for it warns and returns false. The warning is declared
    // before the call because init fails on any undeclared one.
    QTest::ignoreMessage(QtWarningMsg, "DrawProps::option() Unknown option: ``Sparkle''");
    QVERIFY(!loaded.option(Resource::OptionKey(QStringLiteral("Sparkle"))));
}

// What the toolkit makes of a value of the wrong type, without a message.
void tst_DrawProps::unconvertibleValues()
{
    {
        QSettings settings;
        // A string stored where a brush is read comes back as an empty brush. The INI text "false"
        // reads as false for an option whose default is true. The untouched Arrow brush keeps its
        // default.
        settings.setValue(QStringLiteral("Brush/Shadow"), QStringLiteral("not a brush"));
        settings.setValue(QStringLiteral("Option/AntiAlias"), QStringLiteral("false"));
    }
    DrawProps loaded;
    loaded.loadSettings();
    QCOMPARE(loaded.brush(Resource::Brush::Shadow).style(), Qt::NoBrush);
    QVERIFY(!loaded.option(Resource::Option::AntiAlias));
    QCOMPARE(loaded.brush(Resource::Brush::Arrow), QBrush(QColor(0, 0, 0)));
}

void tst_DrawProps::pensAndShapesAreNeverStored()
{
    DrawProps props;
    props.setDefaults();
    // The pen and shape are changed before saving, so the test shows that the changes themselves
    // are left out, not only the defaults.
    props.setPen(Resource::Pen::Reset, QPen(Qt::red, 7));
    QPainterPath square;
    square.addRect(0, 0, 3, 3);
    props.setShape(Resource::Shape::Arrow, square);
    props.saveSettings();

    const QStringList keys = QSettings().allKeys();
    // The store must not be empty, so the loop below cannot pass by checking nothing.
    QVERIFY(!keys.isEmpty());
    for (const QString &key : keys) {
        QVERIFY2(key.startsWith(QLatin1String("Brush/")) || key.startsWith(QLatin1String("Font/"))
                     || key.startsWith(QLatin1String("Option/")) || key.startsWith(QLatin1String("String/")),
                 qPrintable(key));
    }

    DrawProps restarted;
    restarted.loadSettings();
    // After a load the pen and shape are the defaults again: the 1-wide black pen and the 9 by 6
    // arrow.
    QCOMPARE(restarted.pen(Resource::Pen::Reset).color(), QColor(Qt::black));
    QCOMPARE(restarted.pen(Resource::Pen::Reset).widthF(), 1.0);
    QCOMPARE(restarted.shape(Resource::Shape::Arrow).boundingRect(), QRectF(0, -3, 9, 6));
}

void tst_DrawProps::unknownNames_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("warning");

    // Each warning follows one pattern: the getter's name, the kind, then the requested name
    // between `` and ''.
    QTest::newRow("brush") << "brush" << "DrawProps::brush() Unknown brush: ``Nothing''";
    QTest::newRow("font") << "font" << "DrawProps::font() Unknown font: ``Nothing''";
    QTest::newRow("option") << "option" << "DrawProps::option() Unknown option: ``Nothing''";
    QTest::newRow("string") << "string" << "DrawProps::string() Unknown string: ``Nothing''";
    QTest::newRow("shape") << "shape" << "DrawProps::shape() Unknown shape: ``Nothing''";
}

// A missing name warns on every lookup and is not added.
void tst_DrawProps::unknownNames()
{
    QFETCH(QString, kind);
    QFETCH(QString, warning);

    DrawProps props;
    props.setDefaults();
    const QString name = QStringLiteral("Nothing");
    for (int round = 0; round < 2; ++round) {
        // Each round declares one expected warning. An expected message that never arrives fails
        // the test, and an extra one fails under the failOnWarning set in init.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        if (kind == QLatin1String("brush")) {
            QCOMPARE(props.brush(Resource::BrushKey(name)).style(), Qt::NoBrush);
        } else if (kind == QLatin1String("font")) {
            QCOMPARE(props.font(Resource::FontKey(name)), QFont());
        } else if (kind == QLatin1String("option")) {
            QCOMPARE(props.option(Resource::OptionKey(name)), false);
        } else if (kind == QLatin1String("string")) {
            const QString value = props.string(Resource::StringKey(name));
            QVERIFY(value.isEmpty());
            // The fallback string is empty but not null.
            QVERIFY(!value.isNull());
        } else {
            QVERIFY(props.shape(Resource::ShapeKey(name)).isEmpty());
        }
    }
    QVERIFY(!props.brushNames().contains(name));
    QVERIFY(!props.fontNames().contains(name));
}

void tst_DrawProps::unknownPenFallback()
{
    DrawProps props;
    // Without setDefaults even Default is unknown. The fallback pen differs from the default pens
    // in width, cap and join.
    QTest::ignoreMessage(QtWarningMsg, "DrawProps::pen() Unknown pen: ``Default''");
    const QPen pen = props.pen(Resource::Pen::Default);
    QCOMPARE(pen.color(), QColor(Qt::black));
    QCOMPARE(pen.style(), Qt::SolidLine);
    QCOMPARE(pen.widthF(), 0.0);
    QCOMPARE(pen.capStyle(), Qt::SquareCap);
    QCOMPARE(pen.joinStyle(), Qt::BevelJoin);
}

void tst_DrawProps::vectorOutputAdjustsOnlyTheCopy()
{
    DrawProps original;
    original.setDefaults();
    original.setScale(2.5);
    original.setUpdateRegion(QRegion(0, 0, 10, 10));
    // The copy carries the scale and update region along with the named entries.
    DrawProps copy = original;
    QCOMPARE(copy.scale(), 2.5);
    QCOMPARE(copy.updateRegion(), QRegion(0, 0, 10, 10));

    // prepareForVectorOutput drops the background fill and makes the shadow opaque grey. The
    // original keeps its own entries, so adjusting the copy leaves them unchanged.
    copy.prepareForVectorOutput();
    QCOMPARE(copy.brush(Resource::Brush::Background).style(), Qt::NoBrush);
    QCOMPARE(copy.brush(Resource::Brush::Shadow), QBrush(QColor(195, 195, 195)));
    QCOMPARE(copy.brush(Resource::Brush::Shadow).color().alpha(), 255);
    QCOMPARE(original.brush(Resource::Brush::Background), QBrush(QColor(255, 255, 255)));
    QCOMPARE(original.brush(Resource::Brush::Shadow), QBrush(QColor(0, 0, 0, 60)));
}

void tst_DrawProps::fitToPage_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("drawing");
    QTest::addColumn<QSizeF>("page");
    QTest::addColumn<double>("fitted");

    // fitted = scale × min(page width / drawing width, page height / drawing height), so 1 ×
    // min(200/400, 300/100) = 0.5.
    QTest::newRow("wide drawing fills the width") << 1.0 << QSize(400, 100) << QSizeF(200, 300) << 0.5;
    // 2 × min(200/100, 300/600) = 2 × 0.5 = 1, which shows that the drawing size is taken at the
    // current scale.
    QTest::newRow("tall drawing fills the height") << 2.0 << QSize(100, 600) << QSizeF(200, 300) << 1.0;
    // 1 × min(4, 6) = 4, so fitting enlarges a drawing as well as shrinking one.
    QTest::newRow("small drawing grows") << 1.0 << QSize(50, 50) << QSizeF(200, 300) << 4.0;
    // 200/20 and 300/30 are both 10, so both sides fill the page exactly.
    QTest::newRow("same proportions") << 1.0 << QSize(20, 30) << QSizeF(200, 300) << 10.0;
    // A zero dimension in the drawing, or in the page in the next row, leaves the scale at 1.5
    // instead of dividing by zero.
    QTest::newRow("empty drawing") << 1.5 << QSize(0, 30) << QSizeF(200, 300) << 1.5;
    QTest::newRow("empty page") << 1.5 << QSize(20, 30) << QSizeF(200, 0) << 1.5;
}

// The PDF writer and printing share this rule: the drawing at the fitted
// scale spans the page's width or height and stays inside the other.
void tst_DrawProps::fitToPage()
{
    QFETCH(double, scale);
    QFETCH(QSize, drawing);
    QFETCH(QSizeF, page);
    QFETCH(double, fitted);
    DrawProps props;
    props.setScale(scale);
    // The page comes as two doubles, while the drawing size is whole pixels.
    props.fitToPage(drawing, page.width(), page.height());
    QCOMPARE(props.scale(), fitted);
}

} // namespace marula

// QTEST_MAIN builds the application object before initTestCase runs. defaultFonts reads that
// application's font, so the gui module's application class is needed.
QTEST_MAIN(marula::tst_DrawProps)
#include "tst_drawprops.moc"
