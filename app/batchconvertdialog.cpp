/*
 * Collects a batch conversion from the dialog's widgets, runs it, and shows the run's log,
 * progress, questions and warnings in the dialog. loadSettings fills the widgets from QSettings
 * when the dialog is built, adding one check box per vector and raster format. storeSettings
 * writes them back only from on_closeButton_clicked, which convert() also calls when a close was
 * asked for during a run. convert() turns the widgets into a BatchJob through job(), and runs a
 * BatchConverter with a local DialogObserver that relays its callbacks into the log, the progress
 * bar and message boxes. The running flag and the converter pointer let the same button stop a
 * run, and let reject() and the parent's close wait for the run to end.
 */
#include "app/batchconvertdialog.h"

#include "batch/batchconverter.h"
#include "batch/batchobserver.h"
#include "export/exportformats.h"
#include "ui_batchconvertdialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QMessageBox>
#include <QProgressBar>
#include <QSettings>
#include <QTextEdit>
#include <QVBoxLayout>

namespace marula {

namespace {

// The export keys are prefixes: each format box is stored under its prefix followed directly by
// the box's label, with no separator in between.
const QString KeyExportVector = QStringLiteral("BatchConvert/ExportVector");
const QString KeyExportRaster = QStringLiteral("BatchConvert/ExportRaster");
const QString KeyOutputDir = QStringLiteral("BatchConvert/OutputDir");
const QString KeyLastInputDir = QStringLiteral("BatchConvert/LastInputDir");
const QString KeyZoom = QStringLiteral("BatchConvert/Zoom");
const QString KeyOverwrite = QStringLiteral("BatchConvert/Overwrite");
const QString KeyExportPages = QStringLiteral("BatchConvert/ExportPages");
const QString KeySubnetDelimiter = QStringLiteral("BatchConvert/SubnetDelimiter");
const QString KeyLatexPreview = QStringLiteral("BatchConvert/LatexPreview");
const QString KeyLatexPreviewFile = QStringLiteral("BatchConvert/LatexPreviewFile");
const QString KeyLatexTextWidth = QStringLiteral("BatchConvert/LatexTextWidth");
const QString KeyPrintDescriptions = QStringLiteral("BatchConvert/PrintDescriptions");
const QString KeyPrintQueries = QStringLiteral("BatchConvert/PrintQueries");
const QString KeyPrintRoles = QStringLiteral("BatchConvert/PrintRoles");
const QString KeyPrintPrePostsets = QStringLiteral("BatchConvert/PrintPrePostsets");

// The overwrite policy is stored as one of these words. loadSettings reads any other stored text
// as Always.
const QString OverwriteAlways = QStringLiteral("always");
const QString OverwriteAsk = QStringLiteral("ask");
const QString OverwriteNever = QStringLiteral("never");

// Shows a run in the dialog: its log as rich-text paragraphs, its progress
// in the bar, its questions and warnings as message boxes. File names and
// messages are shown as text, whatever characters they hold.
class DialogObserver : public BatchObserver
{
public:
    // Holds raw pointers to widgets the dialog owns. It lives on the stack in convert(), so they
    // outlast it.
    DialogObserver(QWidget *parent, QTextEdit *log, QProgressBar *bar)
        : m_parent(parent)
        , m_log(log)
        , m_bar(bar)
    {
    }

    void log(LogStyle style, const QString &text) override
    {
        // QTextEdit::append parses tagged text as rich text, so the text is escaped before the
        // tags below are wrapped around it.
        const QString escaped = text.toHtmlEscaped();
        switch (style) {
        case LogStyle::Heading:
            m_log->append(QStringLiteral("<b>") + escaped + QStringLiteral("</b>"));
            break;
        case LogStyle::Error:
            m_log->append(QStringLiteral("<font color=\"red\">") + escaped + QStringLiteral("</font>"));
            break;
        case LogStyle::Plain:
            // Marked up too, or an escaped "&" would be shown as "&amp;".
            m_log->append(QStringLiteral("<span>") + escaped + QStringLiteral("</span>"));
            break;
        }
    }

    // QProgressBar leaves its value unchanged when given a number outside its range.
    void progress(int percent) override { m_bar->setValue(percent); }

    // The log names every file written, so that it can be found.
    void outputFinished(const QString &path, Outcome outcome, const QString &) override
    {
        // Only written outputs are logged. Other outcomes and the message argument are dropped
        // here.
        if (outcome == Outcome::Written)
            log(LogStyle::Plain, QStringLiteral("Wrote ``%1''").arg(path));
    }

    bool createOutputDirectory(const QString &) override
    {
        // The converter decides when to ask. The answer is whatever ask() returns, so closing the
        // box with Escape declines.
        return ask(QStringLiteral("Output directory"), QStringLiteral("Output directory doesn't exist, shall I create it?"));
    }

    bool replaceFile(const QString &path, FileKind kind) override
    {
        // Only Document outputs get the LaTeX wording. Every other kind gets the generic question.
        if (kind == FileKind::Document)
            return ask(QStringLiteral("LaTeX file exists"),
                       QStringLiteral("LaTeX output file ``%1'' already exists, Do you want to replace it?").arg(path));
        return ask(QStringLiteral("File exists"),
                   QStringLiteral("Output file ``%1'' already exists, Do you want to replace it?").arg(path));
    }

    // Warnings are modal. The run does not go on until the user presses OK.
    void outputDirectoryNotCreated(const QString &) override
    {
        warn(QStringLiteral("Cannot create directory"), QStringLiteral("The output directory could not be created."));
    }

    void inputUnreadable(const QString &path, const QString &error) override
    {
        warn(QStringLiteral("Marula"),
             QStringLiteral("Cannot read file %1:\n%2.\n\nI will continue processing other files.").arg(path, error));
    }

private:
    // Only No declines.
    bool ask(const QString &title, const QString &text)
    {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, m_parent);
        // Without PlainText, Qt's automatic detection would render a path or error that looks like
        // markup as rich text.
        box.setTextFormat(Qt::PlainText);
        return box.exec() != QMessageBox::No;
    }

    void warn(const QString &title, const QString &text)
    {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, m_parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

    QWidget *m_parent;
    QTextEdit *m_log;
    QProgressBar *m_bar;
};

} // namespace

// `props` is copied into the member, so later changes by the caller do not reach a run.
BatchConvertDialog::BatchConvertDialog(const DrawProps &props, QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , ui(std::make_unique<Ui::BatchConvertDialog>())
    , props(props)
{
    ui->setupUi(this);
    // Keeps the dialog from starting smaller than its layout needs.
    resize(size().expandedTo(minimumSizeHint()));

    // The group boxes get their layouts here because the format boxes are added at run time.
    // loadSettings, called below, needs both layouts to exist.
    vectorLayout = new QVBoxLayout(ui->vectorGroupBox);
    rasterLayout = new QVBoxLayout(ui->rasterGroupBox);
    for (QVBoxLayout *layout : { vectorLayout, rasterLayout }) {
        layout->setSpacing(6);
        layout->setContentsMargins(9, 9, 9, 9);
    }
    // The options stay out of the way until "Show options" is checked.
    ui->tabWidget->hide();

    loadSettings();
}

BatchConvertDialog::~BatchConvertDialog() = default;

// Keeps the order of Export::rasterFormats and takes only the names.
QStringList BatchConvertDialog::rasterFormatLabels(const QList<QByteArray> &formats)
{
    QStringList labels;
    for (const Export::Format &format : Export::rasterFormats(formats))
        labels.append(format.name);
    return labels;
}

// The label serves three purposes: the box's text, the suffix of its settings key, and the format
// name that job() passes on.
void BatchConvertDialog::addFormatBox(QGroupBox *group, QVBoxLayout *layout, QList<QCheckBox *> *boxes,
                                      const QString &label, bool checked)
{
    auto *box = new QCheckBox(label, group);
    box->setChecked(checked);
    layout->addWidget(box);
    boxes->append(box);
}

void BatchConvertDialog::loadSettings()
{
    QSettings settings;

    // The raster boxes depend on what QImageWriter supports at run time and start unchecked. The
    // vector boxes come from a fixed list, with each format's batchDefault as the default value.
    for (const QString &label : rasterFormatLabels(QImageWriter::supportedImageFormats()))
        addFormatBox(ui->rasterGroupBox, rasterLayout, &rasterFormatBoxes, label,
                     settings.value(KeyExportRaster + label, false).toBool());
    for (const Export::Format &format : Export::vectorFormats())
        addFormatBox(ui->vectorGroupBox, vectorLayout, &vectorFormatBoxes, format.name,
                     settings.value(KeyExportVector + format.name, format.batchDefault).toBool());
    // The stretches go last, after every box, so the boxes pack at the top of their groups.
    vectorLayout->addStretch();
    rasterLayout->addStretch();

    // A final "/" is added when missing: "/tmp/out" becomes "/tmp/out/". An empty stored value
    // stays empty.
    QString outputDir = settings.value(KeyOutputDir, QDir::currentPath()).toString();
    if (!outputDir.isEmpty() && !outputDir.endsWith(QLatin1Char('/')))
        outputDir += QLatin1Char('/');
    ui->outputDirEdit->setText(outputDir);
    lastInputDir = settings.value(KeyLastInputDir, QDir::currentPath()).toString();

    // A stored zoom that is not a number reads as 0: Variable, at its minimum.
    const int zoom = settings.value(KeyZoom, 100).toInt();
    // Any value other than the four fixed zooms selects Variable. For example, 75 checks
    // zoomVarRadioButton and puts 75 in the spin box.
    switch (zoom) {
    case 50: ui->zoom50pctRadioButton->setChecked(true); break;
    case 100: ui->zoom100pctRadioButton->setChecked(true); break;
    case 150: ui->zoom150pctRadioButton->setChecked(true); break;
    case 200: ui->zoom200pctRadioButton->setChecked(true); break;
    default:
        ui->zoomVarRadioButton->setChecked(true);
        ui->zoomVarSpinBox->setValue(zoom);
        break;
    }

    // The check order matters: only the exact words "ask" and "never" select those buttons, and
    // everything else falls to Always.
    const QString overwrite = settings.value(KeyOverwrite, OverwriteAlways).toString();
    if (overwrite == OverwriteAsk)
        ui->overwriteAskRadioButton->setChecked(true);
    else if (overwrite == OverwriteNever)
        ui->overwriteNeverRadioButton->setChecked(true);
    else
        ui->overwriteAlwaysRadioButton->setChecked(true);

    ui->exportPagesCheckBox->setChecked(settings.value(KeyExportPages, true).toBool());
    ui->subnetDelimEdit->setText(settings.value(KeySubnetDelimiter, QStringLiteral("_")).toString());
    // The enabled state is set once here from the value just loaded.
    ui->subnetDelimEdit->setEnabled(ui->exportPagesCheckBox->isChecked());
    ui->subnetDelimLabel->setEnabled(ui->exportPagesCheckBox->isChecked());

    ui->latexCheckBox->setChecked(settings.value(KeyLatexPreview, false).toBool());
    // The default name builds on the output directory with its "/" added above: "/tmp/out/" gives
    // "/tmp/out/preview.tex", and an empty directory gives "preview.tex".
    ui->latexFileEdit->setText(
        settings.value(KeyLatexPreviewFile, ui->outputDirEdit->text() + QStringLiteral("preview.tex")).toString());
    ui->textWidthCheckBox->setChecked(settings.value(KeyLatexTextWidth, false).toBool());
    ui->printDescriptionsCheckBox->setChecked(settings.value(KeyPrintDescriptions, false).toBool());
    ui->printQueriesCheckBox->setChecked(settings.value(KeyPrintQueries, false).toBool());
    ui->printRolesCheckBox->setChecked(settings.value(KeyPrintRoles, false).toBool());
    ui->printPrePostsetsCheckBox->setChecked(settings.value(KeyPrintPrePostsets, false).toBool());
    // The LaTeX file, its browse button, the text width and the transition options are usable only
    // while the LaTeX preview is checked.
    const bool latex = ui->latexCheckBox->isChecked();
    ui->latexFileEdit->setEnabled(latex);
    ui->browseLatexButton->setEnabled(latex);
    ui->textWidthCheckBox->setEnabled(latex);
    ui->transitionGroupBox->setEnabled(latex);
}

// Checks the four fixed buttons in turn. When none of them is checked, Variable is the one chosen,
// and its spin box gives the value.
int BatchConvertDialog::zoomPercent() const
{
    if (ui->zoom50pctRadioButton->isChecked())
        return 50;
    if (ui->zoom100pctRadioButton->isChecked())
        return 100;
    if (ui->zoom150pctRadioButton->isChecked())
        return 150;
    if (ui->zoom200pctRadioButton->isChecked())
        return 200;
    return ui->zoomVarSpinBox->value();
}

// Uses the same keys as loadSettings. Format keys come from the boxes' texts, so a format with no
// box this session keeps its stored value.
void BatchConvertDialog::storeSettings() const
{
    QSettings settings;
    for (const QCheckBox *box : vectorFormatBoxes)
        settings.setValue(KeyExportVector + box->text(), box->isChecked());
    for (const QCheckBox *box : rasterFormatBoxes)
        settings.setValue(KeyExportRaster + box->text(), box->isChecked());
    // Stored as typed. The missing final "/" is added on the next load.
    settings.setValue(KeyOutputDir, ui->outputDirEdit->text());
    settings.setValue(KeyLastInputDir, lastInputDir);
    settings.setValue(KeyZoom, zoomPercent());
    // Ask is tested before Never, and anything else counts as Always. job() uses the same order.
    settings.setValue(KeyOverwrite, ui->overwriteAskRadioButton->isChecked()     ? OverwriteAsk
                                    : ui->overwriteNeverRadioButton->isChecked() ? OverwriteNever
                                                                                 : OverwriteAlways);
    settings.setValue(KeyExportPages, ui->exportPagesCheckBox->isChecked());
    settings.setValue(KeySubnetDelimiter, ui->subnetDelimEdit->text());
    settings.setValue(KeyLatexPreview, ui->latexCheckBox->isChecked());
    settings.setValue(KeyLatexPreviewFile, ui->latexFileEdit->text());
    settings.setValue(KeyLatexTextWidth, ui->textWidthCheckBox->isChecked());
    settings.setValue(KeyPrintDescriptions, ui->printDescriptionsCheckBox->isChecked());
    settings.setValue(KeyPrintQueries, ui->printQueriesCheckBox->isChecked());
    settings.setValue(KeyPrintRoles, ui->printRolesCheckBox->isChecked());
    settings.setValue(KeyPrintPrePostsets, ui->printPrePostsetsCheckBox->isChecked());
}

// Files keep the list's order, and duplicates stay in. Formats list the checked vector boxes
// first, then the raster ones, each in box order.
BatchJob BatchConvertDialog::job() const
{
    BatchJob job;
    for (int row = 0; row < ui->fileList->count(); ++row)
        job.files.append(ui->fileList->item(row)->text());
    job.outputDir = ui->outputDirEdit->text();
    for (const QList<QCheckBox *> *boxes : { &vectorFormatBoxes, &rasterFormatBoxes }) {
        for (const QCheckBox *box : *boxes) {
            if (box->isChecked())
                job.formats.append(box->text());
        }
    }
    job.zoomPercent = zoomPercent();
    job.overwrite = ui->overwriteAskRadioButton->isChecked()     ? BatchJob::Overwrite::Ask
                    : ui->overwriteNeverRadioButton->isChecked() ? BatchJob::Overwrite::Never
                                                                 : BatchJob::Overwrite::Always;
    job.exportPages = ui->exportPagesCheckBox->isChecked();
    job.delimiter = ui->subnetDelimEdit->text();
    job.props = props;
    job.latex.enabled = ui->latexCheckBox->isChecked();
    job.latex.file = ui->latexFileEdit->text();
    job.latex.textWidth = ui->textWidthCheckBox->isChecked();
    job.latex.printDescriptions = ui->printDescriptionsCheckBox->isChecked();
    job.latex.printQueries = ui->printQueriesCheckBox->isChecked();
    job.latex.printRoles = ui->printRolesCheckBox->isChecked();
    job.latex.printPrePostsets = ui->printPrePostsetsCheckBox->isChecked();
    return job;
}

// A cancelled dialog returns no files and leaves the list and lastInputDir as they were.
void BatchConvertDialog::on_addFilesButton_clicked()
{
    const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("Select one or more files to open"),
                                                            lastInputDir, QStringLiteral("PNML files (*.pnml)"));
    if (files.isEmpty())
        return;
    ui->fileList->addItems(files);
    // The files of one selection share a directory, so the last file's directory is the one the
    // next selection opens in.
    lastInputDir = QFileInfo(files.last()).absolutePath();
}

// A cancelled choice returns an empty string and keeps the field.
void BatchConvertDialog::on_browseButton_clicked()
{
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Select an output directory"),
                                                          ui->outputDirEdit->text());
    if (!dir.isEmpty())
        ui->outputDirEdit->setText(dir);
}

void BatchConvertDialog::on_browseLatexButton_clicked()
{
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Save LaTeX preview"),
                                                      ui->latexFileEdit->text(), QStringLiteral("LaTeX file (*.tex)"));
    if (!file.isEmpty())
        ui->latexFileEdit->setText(file);
}

// Only visible direct children count. A hidden one, such as a closed one awaiting deletion, is
// passed over, and a new dialog is made instead. If several are visible, the last one found is
// used.
BatchConvertDialog *BatchConvertDialog::showFor(QWidget *parent, const DrawProps &props)
{
    BatchConvertDialog *dialog = nullptr;
    // A closed one may still wait for its deletion.
    for (BatchConvertDialog *open : parent->findChildren<BatchConvertDialog *>(Qt::FindDirectChildrenOnly)) {
        if (open->isVisible())
            dialog = open;
    }
    if (!dialog) {
        dialog = new BatchConvertDialog(props, parent);
        // QDialog's accept and reject delete a dialog with this attribute, so each close ends this
        // instance.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Lets eventFilter see the parent's close event.
        parent->installEventFilter(dialog);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

// The parent's close is not consumed here. The event goes on to the base filter and its own
// target.
bool BatchConvertDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Close && isVisible())
        reject();
    return QDialog::eventFilter(watched, event);
}

void BatchConvertDialog::on_convertButton_clicked()
{
    // The same button starts a run and stops it.
    if (running)
        stop();
    else
        convert();
}

// Also undoes stop(): it enables the button again and restores the "%p%" format that stop()
// replaced with "Stopping…".
void BatchConvertDialog::setRunning(bool on)
{
    running = on;
    ui->convertButton->setText(on ? QStringLiteral("&Stop") : QStringLiteral("&Convert"));
    ui->convertButton->setToolTip(on ? QStringLiteral("Stop the conversion after the output being written")
                                     : QStringLiteral("Convert the listed files"));
    ui->convertButton->setEnabled(true);
    ui->progressBar->setFormat(QStringLiteral("%p%"));
}

// Does nothing when no run is under way. requestStop only asks, and the run ends in convert() once
// run() returns.
void BatchConvertDialog::stop()
{
    if (!converter)
        return;
    converter->requestStop();
    // The file under way finishes the output it is writing first.
    ui->convertButton->setEnabled(false);
    ui->progressBar->setFormat(QStringLiteral("Stopping\u2026"));
}

void BatchConvertDialog::convert()
{
    ui->progressBar->setValue(0);
    ui->outputLog->clear();
    // The files are converted on worker threads while this one shows the
    // progress and takes input, here and in the other windows; one run at
    // a time, and the dialog stays until it has ended.
    setRunning(true);
    // The observer and the converter are locals, and converter points at this one only while run()
    // is running. stop() reaches it through that pointer, and the pointer is cleared before the
    // object goes out of scope.
    DialogObserver observer(this, ui->outputLog, ui->progressBar);
    BatchConverter run(job(), &observer);
    converter = &run;
    const BatchSummary summary = run.run();
    converter = nullptr;
    // The summary goes into the log as a heading, after the run's own lines.
    observer.log(BatchObserver::LogStyle::Heading, BatchConverter::summaryText(summary));
    setRunning(false);
    // The run writes into the directory with a final "/"; an empty field
    // stays empty, the current directory.
    if (!run.outputDirectory().isEmpty())
        ui->outputDirEdit->setText(run.outputDirectory());
    // The flag is reset before closing so it cannot carry over into a later run. Since running is
    // false again by now, on_closeButton_clicked stores the settings and accepts.
    if (closeWhenStopped) {
        closeWhenStopped = false;
        on_closeButton_clicked();
    }
}

// Escape, or the parent's close through eventFilter, ends up here. While a run is under way, this
// only marks the close and asks the run to stop.
void BatchConvertDialog::reject()
{
    if (!running) {
        QDialog::reject();
        return;
    }
    closeWhenStopped = true;
    stop();
}

// While running, this takes reject's path. Otherwise, the options are stored before the dialog is
// accepted.
void BatchConvertDialog::on_closeButton_clicked()
{
    if (running) {
        reject();
        return;
    }
    storeSettings();
    accept();
}

} // namespace marula
