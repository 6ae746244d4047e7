/*
 * Tests the batch conversion dialog with Qt Test by finding its widgets through their object names
 * and driving them directly. The checks cover the defaults on first use, what Close stores in
 * settings and how stored values are read back, and how a conversion run logs, writes files and
 * raises message boxes. init gives every test a fresh temporary directory, which serves as both
 * the INI settings location and the current directory, and cleanup restores the previous
 * directory. Tests queue answers on the shared ModalAnswerer before clicking Convert and then
 * check what it saw. On UNIX, two tests make the first input a named pipe that a zero-interval
 * timer fills only when it chooses, which holds a run open on any machine.
 */
#include "app/mainwindow.h"
#include "app/batchconvertdialog.h"
#include "export/exportformats.h"
#include "prefs/listwidget.h"
#include "render/drawprops.h"

#include "modalanswerer.h"

#include "testutil.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>
#include <memory>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace marula {

namespace {

// A minimal net with one place and one transition, each with a position and no arcs: it parses and
// converts, and serves as the good input of the conversion tests.
const char SmallPnml[] = R"(<pnml><net id="n">
  <place id="p1"><graphics><position x="40" y="40"/></graphics></place>
  <transition id="t1"><graphics><position x="140" y="40"/></graphics></transition>
</net></pnml>
)";

template<class T>
T *child(const QObject &parent, const char *name)
{
    // findChild searches all descendants, not only direct children, and gives nullptr when no
    // object has that name and type.
    return parent.findChild<T *>(QString::fromLatin1(name));
}

QStringList boxTexts(const QGroupBox *group, bool onlyChecked = false)
{
    // Boxes come in findChildren order, and callers compare the result with ordered lists, so the
    // order in which the dialog creates its boxes is part of what is tested.
    QStringList texts;
    for (const QCheckBox *box : group->findChildren<QCheckBox *>()) {
        // With onlyChecked false every box counts; with it true, only the ticked ones do.
        if (!onlyChecked || box->isChecked())
            texts.append(box->text());
    }
    return texts;
}

QCheckBox *formatBox(const QDialog &dialog, const char *group, const QString &text)
{
    // Matches on the visible label, not the object name; nullptr when the group has no box with
    // that text, for example a raster format the image writer lacks.
    for (QCheckBox *box : child<QGroupBox>(dialog, group)->findChildren<QCheckBox *>()) {
        if (box->text() == text)
            return box;
    }
    return nullptr;
}

ModalAnswerer::Answer press(QMessageBox::StandardButton which)
{
    // The answer runs on whatever modal widget appears; only a QMessageBox gets its button
    // clicked.
    return [which](QWidget *widget) {
        // qobject_cast gives nullptr for other widget types, so those are left alone.
        if (auto *box = qobject_cast<QMessageBox *>(widget))
            box->button(which)->click();
    };
}

// The red of the log's error lines.
bool isRed(const QTextBlock &block)
{
    // Only the first fragment of the block is looked at: a line whose red starts after its first
    // run of text counts as not red.
    return block.begin().fragment().charFormat().foreground().color() == QColor(Qt::red);
}

} // namespace

// Each private slot is one test, run in declaration order; a slot ending in _data supplies the
// rows for the slot of the same name.
class tst_BatchDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstUse();
    void roundTrip();
    void storedZoom_data();
    void storedZoom();
    void storedOverwrite_data();
    void storedOverwrite();
    void storedOutputDir_data();
    void storedOutputDir();
    void onlyCloseStores();
    void fixedConnections();
    void rasterFormatLabels_data();
    void rasterFormatLabels();
    void conversionRun();
    void emptyOutputDirIsTheCurrentOne();
    void staysResponsiveWhileConverting();
    void stoppedWhileConverting_data();
    void stoppedWhileConverting();
    void openedFromTheMainWindow();

private:
    // A new dialog on default drawing properties, owned by the returned pointer, so it is
    // destroyed when the test's scope ends.
    std::unique_ptr<BatchConvertDialog> dialog() const;

    // Replaced in init, and the QTemporaryDir destructor removes the previous test's directory
    // with everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The current directory before any test ran, set back after each test.
    QString m_previousDir;
    // Shared by all tests; cleared before and after each one so queued or seen answers never carry
    // over.
    ModalAnswerer m_answerer;
};

void tst_BatchDialog::initTestCase()
{
    // The organization and application names decide the file name a default-constructed QSettings
    // uses.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrelmoor"));
    QCoreApplication::setApplicationName(QStringLiteral("marula"));
    // QSettings::setPath in init only redirects the INI format, so QSettings() must default to INI
    // for the tests and the dialog to read the temporary file.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    m_previousDir = QDir::currentPath();
}

void tst_BatchDialog::init()
{
    // Fresh settings and a fresh current directory for every test.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A subdirectory keeps the settings file apart from the files that conversions write into the
    // directory itself.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("settings")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir->filePath(QStringLiteral("settings")));
    // The dialog's default output directory is the current one, so this keeps every default output
    // inside the temporary directory.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_answerer.clear();
}

void tst_BatchDialog::cleanup()
{
    QDir::setCurrent(m_previousDir);
    m_answerer.clear();
}

std::unique_ptr<BatchConvertDialog> tst_BatchDialog::dialog() const
{
    DrawProps props;
    // setDefaults fills every drawing property, so dialog() never depends on stored preferences.
    props.setDefaults();
    return std::make_unique<BatchConvertDialog>(props);
}

void tst_BatchDialog::firstUse()
{
    // With empty settings this shows the dialog's built-in defaults.
    const auto d = dialog();
    QCOMPARE(d->windowTitle(), QStringLiteral("Batch convert"));
    // qobject_cast succeeds only if the list is the application's ListWidget, not just any
    // QListWidget.
    QVERIFY(qobject_cast<ListWidget *>(child<QListWidget>(*d, "fileList")));
    QCOMPARE(child<QListWidget>(*d, "fileList")->count(), 0);

    // Every format of the table, ticked as its row says: PDF and EPS.
    QStringList vector;
    QStringList ticked;
    // The expected boxes come from the export format table itself: every vector format, ticked
    // where its batchDefault is set.
    for (const Export::Format &format : Export::vectorFormats()) {
        vector.append(format.name);
        if (format.batchDefault)
            ticked.append(format.name);
    }
    // The first three entries of the table are fixed; any further ones are only checked against
    // the dialog.
    QCOMPARE(vector.mid(0, 3), (QStringList{ QStringLiteral("PDF"), QStringLiteral("EPS"), QStringLiteral("SVG") }));
    QCOMPARE(boxTexts(child<QGroupBox>(*d, "vectorGroupBox")), vector);
    QCOMPARE(boxTexts(child<QGroupBox>(*d, "vectorGroupBox"), true), ticked);
    QVERIFY(ticked.startsWith(QStringLiteral("PDF")) && ticked.contains(QStringLiteral("EPS")));
    const QStringList raster = boxTexts(child<QGroupBox>(*d, "rasterGroupBox"));
    // The raster boxes are derived from what QImageWriter can write on this machine, so the
    // expected list is computed the same way rather than written out.
    QCOMPARE(raster, BatchConvertDialog::rasterFormatLabels(QImageWriter::supportedImageFormats()));
    QVERIFY(raster.contains(QStringLiteral("PNG")));
    // No raster format is ticked on first use.
    QVERIFY(boxTexts(child<QGroupBox>(*d, "rasterGroupBox"), true).isEmpty());

    // The default output directory is the current path with a trailing slash added.
    const QString here = QDir::currentPath() + QLatin1Char('/');
    QCOMPARE(child<QLineEdit>(*d, "outputDirEdit")->text(), here);
    QVERIFY(child<QRadioButton>(*d, "zoom100pctRadioButton")->isChecked());
    // The spin box is disabled because the variable-zoom radio is not checked.
    QVERIFY(!child<QSpinBox>(*d, "zoomVarSpinBox")->isEnabled());
    QVERIFY(child<QRadioButton>(*d, "overwriteAlwaysRadioButton")->isChecked());
    QVERIFY(child<QCheckBox>(*d, "exportPagesCheckBox")->isChecked());
    QCOMPARE(child<QLineEdit>(*d, "subnetDelimEdit")->text(), QStringLiteral("_"));
    QVERIFY(child<QLineEdit>(*d, "subnetDelimEdit")->isEnabled());
    QVERIFY(child<QLabel>(*d, "subnetDelimLabel")->isEnabled());

    QVERIFY(!child<QCheckBox>(*d, "latexCheckBox")->isChecked());
    // The LaTeX file defaults to preview.tex inside the output directory.
    QCOMPARE(child<QLineEdit>(*d, "latexFileEdit")->text(), here + QStringLiteral("preview.tex"));
    // The stored default wins over the form's checked box.
    QVERIFY(!child<QCheckBox>(*d, "textWidthCheckBox")->isChecked());
    // Everything that belongs to the LaTeX export is disabled while its check box is off.
    for (const char *name : { "latexFileEdit", "browseLatexButton", "textWidthCheckBox", "transitionGroupBox" })
        QVERIFY2(!child<QWidget>(*d, name)->isEnabled(), name);
    for (const char *name : { "printDescriptionsCheckBox", "printQueriesCheckBox", "printRolesCheckBox",
                              "printPrePostsetsCheckBox" })
        QVERIFY2(!child<QCheckBox>(*d, name)->isChecked(), name);

    QVERIFY(!child<QPushButton>(*d, "optionsButton")->isChecked());
    // The options tab stays hidden until optionsButton toggles it.
    QVERIFY(child<QTabWidget>(*d, "tabWidget")->isHidden());
    QCOMPARE(child<QProgressBar>(*d, "progressBar")->value(), 0);
    // The log starts empty and the user cannot type into it.
    QVERIFY(child<QTextEdit>(*d, "outputLog")->toPlainText().isEmpty());
    QVERIFY(child<QTextEdit>(*d, "outputLog")->isReadOnly());
}

// Changes one control of every kind, closes with Close, checks the stored keys, and then checks
// that a new dialog and its job() show the same state.
void tst_BatchDialog::roundTrip()
{
    {
        // The inner scope destroys this dialog before the settings are read, so what is checked
        // was written by Close, not by a later save.
        const auto d = dialog();
        formatBox(*d, "vectorGroupBox", QStringLiteral("PDF"))->setChecked(false);
        formatBox(*d, "vectorGroupBox", QStringLiteral("SVG"))->setChecked(true);
        formatBox(*d, "rasterGroupBox", QStringLiteral("PNG"))->setChecked(true);
        child<QLineEdit>(*d, "outputDirEdit")->setText(QStringLiteral("/somewhere/out/"));
        child<QRadioButton>(*d, "zoomVarRadioButton")->setChecked(true);
        child<QSpinBox>(*d, "zoomVarSpinBox")->setValue(75);
        child<QRadioButton>(*d, "overwriteNeverRadioButton")->setChecked(true);
        child<QCheckBox>(*d, "exportPagesCheckBox")->setChecked(false);
        child<QLineEdit>(*d, "subnetDelimEdit")->setText(QStringLiteral(" - "));
        child<QCheckBox>(*d, "latexCheckBox")->setChecked(true);
        child<QLineEdit>(*d, "latexFileEdit")->setText(QStringLiteral("/somewhere/doc.tex"));
        child<QCheckBox>(*d, "textWidthCheckBox")->setChecked(true);
        child<QCheckBox>(*d, "printQueriesCheckBox")->setChecked(true);
        child<QCheckBox>(*d, "printPrePostsetsCheckBox")->setChecked(true);
        // Close accepts the dialog and is the one action that stores the choices, as
        // onlyCloseStores shows.
        child<QPushButton>(*d, "closeButton")->click();
        QCOMPARE(d->result(), int(QDialog::Accepted));
    }

    QSettings settings;
    // Keys live under the BatchConvert group; a format box is stored as ExportVector or
    // ExportRaster followed by its label.
    QCOMPARE(settings.value(QStringLiteral("BatchConvert/Zoom")).toInt(), 75);
    QCOMPARE(settings.value(QStringLiteral("BatchConvert/Overwrite")).toString(), QStringLiteral("never"));
    QCOMPARE(settings.value(QStringLiteral("BatchConvert/ExportVectorPDF")).toBool(), false);
    QCOMPARE(settings.value(QStringLiteral("BatchConvert/ExportRasterPNG")).toBool(), true);
    QCOMPARE(settings.value(QStringLiteral("BatchConvert/SubnetDelimiter")).toString(), QStringLiteral(" - "));

    const auto d = dialog();
    QCOMPARE(boxTexts(child<QGroupBox>(*d, "vectorGroupBox"), true),
             (QStringList{ QStringLiteral("EPS"), QStringLiteral("SVG") }));
    QCOMPARE(boxTexts(child<QGroupBox>(*d, "rasterGroupBox"), true), QStringList{ QStringLiteral("PNG") });
    QCOMPARE(child<QLineEdit>(*d, "outputDirEdit")->text(), QStringLiteral("/somewhere/out/"));
    QVERIFY(child<QRadioButton>(*d, "zoomVarRadioButton")->isChecked());
    QCOMPARE(child<QSpinBox>(*d, "zoomVarSpinBox")->value(), 75);
    QVERIFY(child<QRadioButton>(*d, "overwriteNeverRadioButton")->isChecked());
    QVERIFY(!child<QCheckBox>(*d, "exportPagesCheckBox")->isChecked());
    // The subnet delimiter is disabled because page export is off, yet its text is kept and
    // restored.
    QVERIFY(!child<QLineEdit>(*d, "subnetDelimEdit")->isEnabled());
    QVERIFY(!child<QLabel>(*d, "subnetDelimLabel")->isEnabled());
    QCOMPARE(child<QLineEdit>(*d, "subnetDelimEdit")->text(), QStringLiteral(" - "));
    QVERIFY(child<QCheckBox>(*d, "latexCheckBox")->isChecked());
    QVERIFY(child<QLineEdit>(*d, "latexFileEdit")->isEnabled());
    // The LaTeX group is enabled because the stored LaTeX box is on.
    QVERIFY(child<QGroupBox>(*d, "transitionGroupBox")->isEnabled());
    QCOMPARE(child<QLineEdit>(*d, "latexFileEdit")->text(), QStringLiteral("/somewhere/doc.tex"));
    QVERIFY(child<QCheckBox>(*d, "textWidthCheckBox")->isChecked());
    QVERIFY(!child<QCheckBox>(*d, "printDescriptionsCheckBox")->isChecked());
    QVERIFY(child<QCheckBox>(*d, "printQueriesCheckBox")->isChecked());
    QVERIFY(!child<QCheckBox>(*d, "printRolesCheckBox")->isChecked());
    QVERIFY(child<QCheckBox>(*d, "printPrePostsetsCheckBox")->isChecked());

    // What the run would be given.
    const BatchJob job = d->job();
    QCOMPARE(job.formats, (QStringList{ QStringLiteral("EPS"), QStringLiteral("SVG"), QStringLiteral("PNG") }));
    QCOMPARE(job.zoomPercent, 75);
    QCOMPARE(job.overwrite, BatchJob::Overwrite::Never);
    QVERIFY(!job.exportPages);
    QVERIFY(job.latex.enabled && job.latex.textWidth && job.latex.printQueries && job.latex.printPrePostsets);
    QVERIFY(!job.latex.printDescriptions && !job.latex.printRoles);
}

void tst_BatchDialog::storedZoom_data()
{
    // Each row gives the stored zoom, the radio it should select, the spin value shown, and the
    // value Close writes back.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<int>("spinValue");
    QTest::addColumn<int>("storedBack");

    // 150 selects its preset radio, the spin keeps its default of 100, and Close stores 150 from
    // the radio, not the spin.
    QTest::newRow("150") << QVariant(150) << "zoom150pctRadioButton" << 100 << 150;
    QTest::newRow("75, variable") << QVariant(75) << "zoomVarRadioButton" << 75 << 75;
    // 5 lies below the spin box's range, so it is shown as 10, and 10 is what Close stores.
    QTest::newRow("5, clamped") << QVariant(5) << "zoomVarRadioButton" << 10 << 10;
    // A value that is not a number ends up like the clamped row: the variable radio with 10.
    QTest::newRow("not a number") << QVariant(QStringLiteral("big")) << "zoomVarRadioButton" << 10 << 10;
}

void tst_BatchDialog::storedZoom()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, checked);
    QFETCH(int, spinValue);
    QFETCH(int, storedBack);

    QSettings().setValue(QStringLiteral("BatchConvert/Zoom"), stored);
    const auto d = dialog();
    // The radio's object name comes from the row and goes to findChild as Latin-1.
    QVERIFY(child<QRadioButton>(*d, checked.toLatin1().constData())->isChecked());
    QCOMPARE(child<QSpinBox>(*d, "zoomVarSpinBox")->value(), spinValue);
    // The spin box is enabled exactly when the variable-zoom radio is the checked one.
    QCOMPARE(child<QSpinBox>(*d, "zoomVarSpinBox")->isEnabled(), checked == QLatin1String("zoomVarRadioButton"));
    child<QPushButton>(*d, "closeButton")->click();
    // Close writes the zoom back even though nothing was changed by hand.
    QCOMPARE(QSettings().value(QStringLiteral("BatchConvert/Zoom")).toInt(), storedBack);
}

void tst_BatchDialog::storedOverwrite_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("checked");

    // Only the exact lowercase words select Ask or Never.
    QTest::newRow("ask") << "ask" << "overwriteAskRadioButton";
    QTest::newRow("never") << "never" << "overwriteNeverRadioButton";
    // A different case is not matched, so it falls back to Always, like an unknown word.
    QTest::newRow("Ask, other case") << "Ask" << "overwriteAlwaysRadioButton";
    QTest::newRow("unknown") << "sometimes" << "overwriteAlwaysRadioButton";
}

void tst_BatchDialog::storedOverwrite()
{
    QFETCH(QString, stored);
    QFETCH(QString, checked);

    QSettings().setValue(QStringLiteral("BatchConvert/Overwrite"), stored);
    const auto d = dialog();
    QVERIFY(child<QRadioButton>(*d, checked.toLatin1().constData())->isChecked());
}

void tst_BatchDialog::storedOutputDir_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("latexFile");

    // A missing trailing slash is added for display, and the LaTeX file is placed inside the
    // directory.
    QTest::newRow("without a final slash") << "/data/out" << "/data/out/" << "/data/out/preview.tex";
    QTest::newRow("with a final slash") << "/data/out/" << "/data/out/" << "/data/out/preview.tex";
    // An empty directory stays empty, and the LaTeX file becomes the bare name, with no directory
    // in front.
    QTest::newRow("empty") << "" << "" << "preview.tex";
}

void tst_BatchDialog::storedOutputDir()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, latexFile);

    QSettings().setValue(QStringLiteral("BatchConvert/OutputDir"), stored);
    const auto d = dialog();
    QCOMPARE(child<QLineEdit>(*d, "outputDirEdit")->text(), shown);
    QCOMPARE(child<QLineEdit>(*d, "latexFileEdit")->text(), latexFile);
}

// First a use closed with Close, then one rejected with Escape; the third dialog must show the
// first use's choices.
void tst_BatchDialog::onlyCloseStores()
{
    {
        const auto d = dialog();
        child<QRadioButton>(*d, "zoom200pctRadioButton")->setChecked(true);
        child<QCheckBox>(*d, "latexCheckBox")->setChecked(true);
        child<QPushButton>(*d, "closeButton")->click();
    }
    {
        // Escape or the window's close button: nothing of this use is kept.
        const auto d = dialog();
        child<QRadioButton>(*d, "zoom50pctRadioButton")->setChecked(true);
        child<QCheckBox>(*d, "latexCheckBox")->setChecked(false);
        child<QCheckBox>(*d, "exportPagesCheckBox")->setChecked(false);
        // The dialog is shown so the key press reaches a visible window, as it would in use.
        d->show();
        QTest::keyClick(d.get(), Qt::Key_Escape);
        // Escape rejects the dialog, and rejection stores nothing: zoom 50, LaTeX off and pages
        // off are all lost.
        QCOMPARE(d->result(), int(QDialog::Rejected));
    }
    const auto d = dialog();
    QVERIFY(child<QRadioButton>(*d, "zoom200pctRadioButton")->isChecked());
    QVERIFY(child<QCheckBox>(*d, "latexCheckBox")->isChecked());
    // Page export is still on, as the first use left it, because the second use's change was never
    // stored.
    QVERIFY(child<QCheckBox>(*d, "exportPagesCheckBox")->isChecked());
}

// Controls that depend on others follow every change at once, without reopening the dialog.
void tst_BatchDialog::fixedConnections()
{
    const auto d = dialog();
    auto *pages = child<QCheckBox>(*d, "exportPagesCheckBox");
    pages->setChecked(false);
    QVERIFY(!child<QLineEdit>(*d, "subnetDelimEdit")->isEnabled());
    QVERIFY(!child<QLabel>(*d, "subnetDelimLabel")->isEnabled());
    pages->setChecked(true);
    QVERIFY(child<QLineEdit>(*d, "subnetDelimEdit")->isEnabled());

    child<QRadioButton>(*d, "zoomVarRadioButton")->setChecked(true);
    QVERIFY(child<QSpinBox>(*d, "zoomVarSpinBox")->isEnabled());
    child<QRadioButton>(*d, "zoom50pctRadioButton")->setChecked(true);
    QVERIFY(!child<QSpinBox>(*d, "zoomVarSpinBox")->isEnabled());

    // isVisible is false for any child of a hidden window, so the dialog must be shown before the
    // tab widget can be checked.
    d->show();
    auto *options = child<QPushButton>(*d, "optionsButton");
    // optionsButton toggles the tab widget: the first click shows it and the second hides it.
    options->click();
    QVERIFY(child<QTabWidget>(*d, "tabWidget")->isVisible());
    options->click();
    QVERIFY(!child<QTabWidget>(*d, "tabWidget")->isVisible());

    child<QCheckBox>(*d, "latexCheckBox")->setChecked(true);
    for (const char *name : { "latexFileEdit", "browseLatexButton", "textWidthCheckBox", "transitionGroupBox" })
        QVERIFY2(child<QWidget>(*d, name)->isEnabled(), name);
    child<QCheckBox>(*d, "latexCheckBox")->setChecked(false);
    // Turning LaTeX off disables its dependent widgets again.
    QVERIFY(!child<QWidget>(*d, "transitionGroupBox")->isEnabled());

    auto *files = child<QListWidget>(*d, "fileList");
    // Items, a duplicate included, go straight into the list here, and clearListButton removes
    // them all.
    files->addItems({ QStringLiteral("a.pnml"), QStringLiteral("a.pnml") });
    child<QPushButton>(*d, "clearListButton")->click();
    QCOMPARE(files->count(), 0);
}

void tst_BatchDialog::rasterFormatLabels_data()
{
    QTest::addColumn<QList<QByteArray>>("formats");
    QTest::addColumn<QStringList>("labels");

    // jpeg and jpg together give a single JPG at their place, MNG is dropped, and labels are upper
    // case.
    QTest::newRow("jpeg once, as JPG; no MNG")
        << QList<QByteArray>{ "bmp", "jpeg", "jpg", "mng", "png" }
        << QStringList{ QStringLiteral("BMP"), QStringLiteral("JPG"), QStringLiteral("PNG") };
    // Input case does not matter and order is kept: Tiff gives TIFF, MNG is dropped, and JPEG
    // without a jpg gives no label at all.
    QTest::newRow("any case, order kept") << QList<QByteArray>{ "Tiff", "MNG", "JPEG", "gif" }
                                          << QStringList{ QStringLiteral("TIFF"), QStringLiteral("GIF") };
}

void tst_BatchDialog::rasterFormatLabels()
{
    QFETCH(QList<QByteArray>, formats);
    QFETCH(QStringList, labels);
    // rasterFormatLabels is static, so it is tested without building a dialog.
    QCOMPARE(BatchConvertDialog::rasterFormatLabels(formats), labels);
}

void tst_BatchDialog::conversionRun()
{
    // A name with markup in it, a file that does not parse, one that is not there.
    const QString marked = m_dir->filePath(QStringLiteral("a<b>&c.pnml"));
    QVERIFY(writeFile(marked, SmallPnml));
    const QString broken = m_dir->filePath(QStringLiteral("broken.pnml"));
    // Cut-off XML, so reading succeeds but parsing fails.
    QVERIFY(writeFile(broken, "<pnml><net id=\"x\"><place id=\"a\">"));
    // Never written, so reading fails.
    const QString missing = m_dir->filePath(QStringLiteral("missing.pnml"));
    // Does not exist yet, so the first run asks to create it.
    const QString out = m_dir->filePath(QStringLiteral("out"));

    const auto d = dialog();
    child<QListWidget>(*d, "fileList")->addItems({ marked, broken, missing });
    child<QLineEdit>(*d, "outputDirEdit")->setText(out);
    // Ask mode: the first run finds no existing outputs, so the only questions are the directory
    // prompt and the missing file's error.
    child<QRadioButton>(*d, "overwriteAskRadioButton")->setChecked(true);
    d->show();

    // Answers are queued in the order the boxes appear: Yes creates the directory, and Ok
    // dismisses the unreadable-file error; the broken file only shows in the log.
    m_answerer.expect(press(QMessageBox::Yes));
    m_answerer.expect(press(QMessageBox::Ok));
    // The click returns only once the whole run is over, so its results can be checked right
    // after.
    child<QPushButton>(*d, "convertButton")->click();
    // Every queued answer was used, so exactly these two boxes appeared.
    QCOMPARE(m_answerer.pending(), 0);
    QCOMPARE(m_answerer.seen().at(0).title, QStringLiteral("Output directory"));
    QCOMPARE(m_answerer.seen().at(0).text, QStringLiteral("Output directory doesn't exist, shall I create it?"));
    QCOMPARE(m_answerer.seen().at(1).title, QStringLiteral("Marula"));
    QVERIFY(m_answerer.seen().at(1).text.startsWith(QStringLiteral("Cannot read file ") + missing + QStringLiteral(":\n")));
    QVERIFY(m_answerer.seen().at(1).text.endsWith(QStringLiteral(".\n\nI will continue processing other files.")));

    // After the run the directory field shows the path with a trailing slash.
    QCOMPARE(child<QLineEdit>(*d, "outputDirEdit")->text(), out + QLatin1Char('/'));
    QCOMPARE(child<QProgressBar>(*d, "progressBar")->value(), 100);
    // PDF and EPS, the default vector formats, are written under the file's base name.
    QVERIFY(QFile::exists(out + QStringLiteral("/a<b>&c.pdf")));

    // File names are shown as they are, never taken for markup.
    QTextDocument *log = child<QTextEdit>(*d, "outputLog")->document();
    // Line by line: the heading of each file, then its steps; the missing file has a heading only,
    // since its error went to the message box.
    const QStringList lines = log->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), marked);
    QCOMPARE(lines.value(1), QStringLiteral("Parse ok"));
    QCOMPARE(lines.value(2), QStringLiteral("Saved as PDF"));
    // Every file written is named.
    QCOMPARE(lines.value(3), QStringLiteral("Wrote ``%1/a<b>&c.pdf''").arg(out));
    QCOMPARE(lines.value(4), QStringLiteral("Saved as EPS"));
    QCOMPARE(lines.value(5), QStringLiteral("Wrote ``%1/a<b>&c.eps''").arg(out));
    QCOMPARE(lines.value(6), broken);
    QVERIFY(lines.value(7).startsWith(QStringLiteral("Parsing of input file failed: Parse error at line ")));
    QCOMPARE(lines.value(8), missing);
    QCOMPARE(lines.value(9), QStringLiteral("Done!"));
    // Of 3 files, 1 converted and 2 failed; the good file's 2 outputs were written.
    QCOMPARE(lines.value(10), QStringLiteral("Finished 3 of 3 files: 1 converted, 2 failed, 0 skipped; "
                                             "outputs: 2 written, 0 failed, 0 kept."));
    // Eleven blocks exactly: no stray empty line at either end.
    QCOMPARE(log->blockCount(), 11);
    // Headings bold, the error red, the lines around it not.
    QCOMPARE(log->findBlockByNumber(0).begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(log->findBlockByNumber(1).begin().fragment().charFormat().fontWeight(), int(QFont::Normal));
    QCOMPARE(log->findBlockByNumber(10).begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
    // Only the parse error is red, not the headings around it.
    QVERIFY(isRed(log->findBlockByNumber(7)));
    QVERIFY(!isRed(log->findBlockByNumber(6)));
    QVERIFY(!isRed(log->findBlockByNumber(8)));

    // Again: every existing image is asked about, each on its own.
    m_answerer.clear();
    m_answerer.expect(press(QMessageBox::No));
    m_answerer.expect(press(QMessageBox::Yes));
    m_answerer.expect(press(QMessageBox::Ok));
    child<QPushButton>(*d, "convertButton")->click();
    QCOMPARE(m_answerer.pending(), 0);
    QCOMPARE(m_answerer.seen().at(0).title, QStringLiteral("File exists"));
    QCOMPARE(m_answerer.seen().at(0).text,
             QStringLiteral("Output file ``%1/a<b>&c.pdf'' already exists, Do you want to replace it?").arg(out));
    QCOMPARE(m_answerer.seen().at(1).title, QStringLiteral("File exists"));
    const QString again = child<QTextEdit>(*d, "outputLog")->toPlainText();
    QVERIFY(again.startsWith(marked + QLatin1Char('\n')));
    // A refused overwrite is logged and the run goes on to the next format of the same file.
    QVERIFY(again.contains(QStringLiteral("\nNot saving to ``%1/a<b>&c.pdf'', file already exists.\nSaved as EPS\n").arg(out)));
    // The kept PDF counts as kept and the replaced EPS as written.
    QVERIFY(again.endsWith(QStringLiteral("\nFinished 3 of 3 files: 1 converted, 2 failed, 0 skipped; "
                                          "outputs: 1 written, 0 failed, 1 kept.")));
}

void tst_BatchDialog::emptyOutputDirIsTheCurrentOne()
{
    const QString small = m_dir->filePath(QStringLiteral("small.pnml"));
    QVERIFY(writeFile(small, SmallPnml));
    // Moving into a subdirectory separates the current directory from the input's, so the output's
    // location shows which one was used.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("here")));
    QVERIFY(QDir::setCurrent(m_dir->filePath(QStringLiteral("here"))));

    const auto d = dialog();
    child<QListWidget>(*d, "fileList")->addItem(small);
    // An empty field means the current directory.
    child<QLineEdit>(*d, "outputDirEdit")->clear();
    // Only PDF remains ticked, so exactly one output is expected.
    formatBox(*d, "vectorGroupBox", QStringLiteral("EPS"))->setChecked(false);
    child<QPushButton>(*d, "convertButton")->click();

    // Unlike a missing directory, an empty field is not rewritten after the run.
    QCOMPARE(child<QLineEdit>(*d, "outputDirEdit")->text(), QString());
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("here/small.pdf"))));
    // No question is raised: the current directory always exists.
    QVERIFY(m_answerer.seen().isEmpty());
}

namespace {

// A grid of `side` x `side` places and as many transitions, each joined to
// its neighbours, every node named: enough to keep a conversion busy for a
// while.
QByteArray gridNet(int side)
{
    // Built as raw bytes, with ids of the form row_column.
    QByteArray xml = "<pnml><net id=\"grid\">\n";
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const QByteArray id = QByteArray::number(row) + '_' + QByteArray::number(column);
            // Places sit every 160 pixels along a row and transitions 80 pixels to their right;
            // for row 1, column 1 that is a place at 200,120 and a transition at 280,120.
            const QByteArray x = QByteArray::number(column * 160 + 40);
            const QByteArray y = QByteArray::number(row * 80 + 40);
            xml += "<place id=\"p" + id + "\"><name><text>place " + id + "</text></name><graphics><position x=\"" + x
                   + "\" y=\"" + y + "\"/></graphics></place>\n";
            xml += "<transition id=\"t" + id + "\"><name><text>step " + id
                   + "</text></name><graphics><position x=\"" + QByteArray::number(column * 160 + 120) + "\" y=\"" + y
                   + "\"/></graphics></transition>\n";
            // Each place feeds the transition beside it.
            xml += "<arc id=\"a" + id + "\" source=\"p" + id + "\" target=\"t" + id + "\"/>\n";
            // Each transition feeds the next place in its row, and the last column has none, so
            // side 30 gives 900 places, 900 transitions and 900 + 870 arcs.
            if (column + 1 < side)
                xml += "<arc id=\"b" + id + "\" source=\"t" + id + "\" target=\"p" + QByteArray::number(row) + '_'
                       + QByteArray::number(column + 1) + "\"/>\n";
        }
    }
    return xml + "</net></pnml>\n";
}

} // namespace

void tst_BatchDialog::staysResponsiveWhileConverting()
{
#ifdef Q_OS_UNIX
    // The first file is a pipe that gives its net only when the test says:
    // until then the run cannot end, whatever the speed of the machine, and
    // the dialog shows what it does meanwhile.
    QStringList files;
    // Files 1 to 3 are ordinary grid files; file 0 becomes the pipe below.
    for (int i = 0; i < 4; ++i) {
        files.append(m_dir->filePath(QStringLiteral("grid%1.pnml").arg(i)));
        if (i > 0)
            QVERIFY(writeFile(files.last(), gridNet(30)));
    }
    const QByteArray held = QFile::encodeName(files.first());
    // mkfifo gives 0 on success; the pipe is readable and writable by the owner only.
    QCOMPARE(::mkfifo(held.constData(), 0600), 0);
    // Open for reading and writing, so that neither end blocks when opened.
    int pipe = ::open(held.constData(), O_RDWR | O_NONBLOCK);
    QVERIFY(pipe >= 0);
    // Small enough to go into the pipe in one write.
    const QByteArray firstNet = gridNet(8);
    QVERIFY(firstNet.size() < 65536); // fits the pipe's buffer at once

    const auto d = dialog();
    child<QListWidget>(*d, "fileList")->addItems(files);
    child<QLineEdit>(*d, "outputDirEdit")->setText(m_dir->path());
    formatBox(*d, "vectorGroupBox", QStringLiteral("EPS"))->setChecked(false);
    formatBox(*d, "vectorGroupBox", QStringLiteral("SVG"))->setChecked(true);
    d->show();
    auto *convert = child<QPushButton>(*d, "convertButton");
    auto *close = child<QPushButton>(*d, "closeButton");
    auto *progress = child<QProgressBar>(*d, "progressBar");

    // A timer of the GUI thread: it ticks while the run goes, and looks at
    // the window meanwhile: nothing modal, Stop in place of Convert, Close
    // at hand. After ten ticks the pipe gives the first file's net, and the
    // run can go on.
    constexpr int HeldTicks = 10;
    // Ticks seen while the run is going, and those seen while the first file is still held with
    // the progress at 0.
    int ticksWhileRunning = 0;
    int ticksWhileHeld = 0;
    // Stays true only if every running tick found both buttons enabled and no modal window.
    bool usable = true;
    QTimer probe;
    // An interval of 0 fires whenever the event loop is idle, so ticks arrive only while the run
    // keeps serving GUI events.
    probe.setInterval(0);
    // With the dialog as context, the connection ends when the dialog is destroyed.
    connect(&probe, &QTimer::timeout, d.get(), [&] {
        // Before the run starts and after it ends the button reads Convert, and those ticks are
        // ignored.
        if (convert->text() != QStringLiteral("&Stop"))
            return;
        ++ticksWhileRunning;
        usable = usable && close->isEnabled() && convert->isEnabled() && !d->isModal()
                 && !QApplication::activeModalWidget();
        // Once the pipe has been filled, only usability is still checked.
        if (pipe < 0)
            return;
        // Nothing is reported before the first file is: the progress stays.
        if (progress->value() == 0)
            ++ticksWhileHeld;
        // On the tenth running tick the whole net goes in with one write, and closing the write
        // end lets the reader see the end of the file after the data.
        if (ticksWhileRunning == HeldTicks) {
            const bool written = ::write(pipe, firstNet.constData(), size_t(firstNet.size())) == firstNet.size();
            ::close(pipe);
            pipe = -1;
            // A short write is recorded as a failure; the pipe is closed either way.
            QVERIFY(written);
        }
    });
    probe.start();
    // The timer keeps ticking inside this call until the run is over.
    convert->click();
    probe.stop();
    // If the run ended before the tenth tick, the pipe was never closed by the timer.
    if (pipe >= 0)
        ::close(pipe);

    // Exactly ten held ticks: the progress stayed at 0 on every tick before the write, and later
    // ticks are not counted.
    QCOMPARE(ticksWhileHeld, HeldTicks);
    QVERIFY(ticksWhileRunning >= HeldTicks);
    QVERIFY(usable);
    QVERIFY(d->isVisible());
    QVERIFY(convert->isEnabled() && close->isEnabled());
    QCOMPARE(convert->text(), QStringLiteral("&Convert"));
    QCOMPARE(child<QProgressBar>(*d, "progressBar")->value(), 100);
    // One run, whole, in the order of the files.
    const QString log = child<QTextEdit>(*d, "outputLog")->toPlainText();
    // A single summary: one run, not one per file.
    QCOMPARE(log.count(QStringLiteral("Done!")), 1);
    qsizetype at = 0;
    // Each search starts at the previous match, so the files must appear in list order.
    for (const QString &file : std::as_const(files)) {
        // For grid0.pnml the stem is the directory plus grid0, so the outputs are grid0.pdf and
        // grid0.svg: PDF stays ticked, EPS is off and SVG is on.
        const QString stem = QFileInfo(file).path() + QLatin1Char('/') + QFileInfo(file).baseName();
        at = log.indexOf(file + QStringLiteral("\nParse ok\nSaved as PDF\nWrote ``%1.pdf''\nSaved as SVG\nWrote ``%1.svg''\n").arg(stem), at);
        QVERIFY2(at >= 0, qPrintable(log));
        QVERIFY(QFile::exists(stem + QStringLiteral(".svg")));
    }
    // Four files with two outputs each give 8 written.
    QVERIFY2(log.endsWith(QStringLiteral("\nDone!\nFinished 4 of 4 files: 4 converted, 0 failed, 0 skipped; "
                                         "outputs: 8 written, 0 failed, 0 kept.")),
             qPrintable(log));
    close->click();
    // Close works once the run has ended.
    QVERIFY(!d->isVisible());
#else
    QSKIP("Holds the run with a named pipe, the POSIX way.");
#endif
}

void tst_BatchDialog::stoppedWhileConverting_data()
{
    QTest::addColumn<QString>("how");
    // One row for each way to stop: the Stop button, Close, Escape, and closing the main window
    // that owns the dialog.
    QTest::newRow("Stop") << QStringLiteral("Stop");
    QTest::newRow("Close") << QStringLiteral("Close");
    QTest::newRow("Escape") << QStringLiteral("Escape");
    QTest::newRow("main window closed") << QStringLiteral("Main window");
}

void tst_BatchDialog::stoppedWhileConverting()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, how);
    // The first file is a pipe that gives its net only after the user has
    // stopped the run: the stop comes while that file is under way.
    QStringList files;
    // Files 1 to 3 are smaller grids than in the responsiveness test; file 0 is the held pipe.
    for (int i = 0; i < 4; ++i) {
        files.append(m_dir->filePath(QStringLiteral("grid%1.pnml").arg(i)));
        if (i > 0)
            QVERIFY(writeFile(files.last(), gridNet(20)));
    }
    const QByteArray held = QFile::encodeName(files.first());
    QCOMPARE(::mkfifo(held.constData(), 0600), 0);
    int pipe = ::open(held.constData(), O_RDWR | O_NONBLOCK);
    QVERIFY(pipe >= 0);
    const QByteArray firstNet = gridNet(8);

    // Opened from a main window, it is that window's; otherwise the test's.
    MainWindow window;
    std::unique_ptr<BatchConvertDialog> own;
    BatchConvertDialog *d = nullptr;
    if (how == QStringLiteral("Main window")) {
        window.show();
        DrawProps props;
        props.setDefaults();
        // showFor gives the dialog made for the window; d does not own it.
        d = BatchConvertDialog::showFor(&window, props);
    } else {
        own = dialog();
        d = own.get();
    }
    child<QListWidget>(*d, "fileList")->addItems(files);
    child<QLineEdit>(*d, "outputDirEdit")->setText(m_dir->path());
    formatBox(*d, "vectorGroupBox", QStringLiteral("SVG"))->setChecked(true);
    d->show();
    auto *convert = child<QPushButton>(*d, "convertButton");
    auto *close = child<QPushButton>(*d, "closeButton");

    bool stopping = false;
    QTimer probe;
    probe.setInterval(0);
    // The dialog is the context, so the connection ends if the main window deletes it.
    connect(&probe, &QTimer::timeout, d, [&] {
        // Once the first file is under way: its name heads the log.
        if (pipe < 0 || convert->text() != QStringLiteral("&Stop")
            || !child<QTextEdit>(*d, "outputLog")->toPlainText().startsWith(files.first()))
            return;
        // One action per row, taken once, while the first file is held.
        if (how == QStringLiteral("Stop"))
            convert->click();
        else if (how == QStringLiteral("Close"))
            close->click();
        else if (how == QStringLiteral("Escape"))
            QTest::keyClick(d, Qt::Key_Escape);
        else
            window.close();
        // Stopping: a second Stop has nothing to do until the run ends.
        stopping = !convert->isEnabled();
        // The net is only supplied after the stop, so the first file finishes parsing and then
        // sees the stop.
        const bool written = ::write(pipe, firstNet.constData(), size_t(firstNet.size())) == firstNet.size();
        ::close(pipe);
        pipe = -1;
        QVERIFY(written);
    });
    probe.start();
    convert->click();
    probe.stop();
    if (pipe >= 0)
        ::close(pipe);

    // Convert was disabled right after the stop, while the run was still winding down.
    QVERIFY(stopping);
    QCOMPARE(convert->text(), QStringLiteral("&Convert"));
    // After the run, the button is back to Convert and enabled.
    QVERIFY(convert->isEnabled());
    // Closing waits for the run, then closes; the other ways keep the window.
    QCOMPARE(d->isVisible(), how == QStringLiteral("Stop"));
    const QString log = child<QTextEdit>(*d, "outputLog")->toPlainText();
    // The last line of the log is the run's summary.
    const QString summary = log.section(QLatin1Char('\n'), -1);
    QVERIFY2(summary.startsWith(QStringLiteral("Stopped after ")) && summary.contains(QStringLiteral(" of 4 files: ")),
             qPrintable(log));
    // The file under way wrote nothing; what is in the directory is only
    // the inputs and the outputs the log names, each whole.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("grid0.pdf"))));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("grid0.svg"))));
    // The held file parsed, and the log says its outputs were skipped.
    QVERIFY2(log.contains(files.first() + QStringLiteral("\nParse ok\nStopped: the other outputs of this file were "
                                                         "not written.\n")),
             qPrintable(log));
    // Every file other than the inputs must be named in the log and complete; hidden and system
    // files are listed too, and the settings directory is excluded because it is not a file.
    for (const QFileInfo &entry : QDir(m_dir->path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.suffix() == QStringLiteral("pnml"))
            continue;
        QVERIFY2(log.contains(QStringLiteral("Wrote ``%1''").arg(entry.filePath())), qPrintable(entry.filePath()));
        QFile output(entry.filePath());
        QVERIFY(output.open(QIODevice::ReadOnly));
        const QByteArray bytes = output.readAll();
        // A whole PDF ends with %%EOF and a whole SVG with its closing tag.
        if (entry.suffix() == QStringLiteral("pdf"))
            QVERIFY(bytes.trimmed().endsWith("%%EOF"));
        else
            QVERIFY(bytes.trimmed().endsWith("</svg>"));
    }
#else
    QSKIP("Holds the run with a named pipe, the POSIX way.");
#endif
}

void tst_BatchDialog::openedFromTheMainWindow()
{
    MainWindow window;
    window.show();
    // The command is looked up by its action's object name.
    QAction *batch = window.findChild<QAction *>(QStringLiteral("actionBatchConvert"));
    QVERIFY(batch);
    batch->trigger();
    // A window beside the main one, which stays usable: nothing modal.
    const auto open = [&window] { return window.findChildren<BatchConvertDialog *>(); };
    QCOMPARE(open().size(), 1);
    // A QPointer turns null when its dialog is deleted.
    QPointer<BatchConvertDialog> first = open().first();
    QVERIFY(first->isVisible());
    QCOMPARE(first->windowTitle(), QStringLiteral("Batch convert"));
    // Neither the dialog nor anything else is modal, so the main window stays usable.
    QVERIFY(!first->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(m_answerer.seen().isEmpty());

    // The command again raises the one open.
    batch->trigger();
    QCOMPARE(open().size(), 1);
    // Still the same object, not a new dialog.
    QCOMPARE(open().first(), first.data());

    // Closed, it is gone; the command opens a new one.
    child<QPushButton>(*first, "closeButton")->click();
    // Deletion arrives as a posted DeferredDelete event, so it is delivered now, before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    batch->trigger();
    QCOMPARE(open().size(), 1);
    // A new dialog, since the first one was deleted.
    QPointer<BatchConvertDialog> second = open().first();
    QVERIFY(second->isVisible());

    // It goes with the main window.
    window.close();
    // Closing the main window either deletes the dialog or hides it; both pass.
    QVERIFY(second.isNull() || !second->isVisible());
}

} // namespace marula

// Builds main, creates the application object and runs every test slot.
QTEST_MAIN(marula::tst_BatchDialog)
#include "tst_batchdialog.moc"
