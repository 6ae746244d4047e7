#pragma once

#include <QDialog>

#include <memory>

class QListWidgetItem;
namespace Ui {
class PrefDialog;
}

namespace marula {

class DrawProps;


// Edits the options, hidden roles, colours and fonts of a DrawProps in
// place. Nothing reaches the properties before OK or Apply, and what Apply
// stored stays stored even if the dialog is then cancelled.
class PrefDialog : public QDialog
{
    Q_OBJECT

public:
    // `props` is not owned and must outlive the dialog.
    explicit PrefDialog(DrawProps *props, QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~PrefDialog() override;

signals:
    // Apply has stored the values; OK accepts the dialog instead.
    void applied();

private slots:
    void on_okButton_clicked();
    void on_applyButton_clicked();
    void on_cancelButton_clicked();
    void on_colorListWidget_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void on_fontListWidget_currentRowChanged(int row);
    void on_changeFontButton_clicked();
    void on_pimpButton_clicked();
    void on_resetButton_clicked();
    void prefChanged();

private:
    void loadFromProps();
    void storeToProps();

    std::unique_ptr<Ui::PrefDialog> ui;
    DrawProps *props;
};

} // namespace marula
