#pragma once

#include "batch/batchjob.h"
#include "render/drawprops.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QCheckBox;
class QGroupBox;
class QVBoxLayout;
namespace Ui {
class BatchConvertDialog;
}

namespace marula {

class BatchConverter;


// Converts many PNML files in one go: collects the input files, output
// directory, formats, zoom, overwrite policy, sub-net naming and LaTeX
// options, runs the conversion and shows its progress and log. The options
// are remembered under "BatchConvert/", stored only by "Close".
class BatchConvertDialog : public QDialog
{
    Q_OBJECT

public:
    // The drawing properties are copied; the images are drawn with them.
    explicit BatchConvertDialog(const DrawProps &props, QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~BatchConvertDialog() override;

    // Shows the batch window of `parent`, a window of its own beside it:
    // the one already open, raised, or a new one that starts from the
    // stored options and `props`, and is deleted once closed.
    static BatchConvertDialog *showFor(QWidget *parent, const DrawProps &props);

    // The labels of the raster format boxes for the formats an image writer
    // reports: the names of Export::rasterFormats(formats).
    static QStringList rasterFormatLabels(const QList<QByteArray> &formats);

    // The run's options as the widgets show them.
    BatchJob job() const;

public slots:
    // While a conversion runs, stops it and closes once the file under way
    // is done: the run's windows and log need the dialog until it ends.
    void reject() override;

protected:
    // The window it was opened from is closing: a run under way is stopped
    // and this one closed with it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_addFilesButton_clicked();
    void on_browseButton_clicked();
    void on_browseLatexButton_clicked();
    void on_convertButton_clicked();
    void on_closeButton_clicked();

private:
    void addFormatBox(QGroupBox *group, QVBoxLayout *layout, QList<QCheckBox *> *boxes, const QString &label,
                      bool checked);
    void loadSettings();
    void storeSettings() const;
    int zoomPercent() const;
    void convert();
    // Asks the run to stop; the dialog shows it is stopping until it has.
    void stop();
    void setRunning(bool on);

    std::unique_ptr<Ui::BatchConvertDialog> ui;
    QVBoxLayout *vectorLayout;
    QVBoxLayout *rasterLayout;
    QList<QCheckBox *> vectorFormatBoxes;
    QList<QCheckBox *> rasterFormatBoxes;
    DrawProps props;
    QString lastInputDir;
    bool running = false;
    // The run under way (it lives in convert()), or null.
    BatchConverter *converter = nullptr;
    // Close was asked for while running: done once the run has ended.
    bool closeWhenStopped = false;
};

} // namespace marula
