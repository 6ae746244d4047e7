#include "app/versiondialog.h"

#include "ui_versiondialog.h"

#include <QDialog>

void showVersionDialog(QWidget *parent)
{
    const QString version = QCoreApplication::translate("VersionDialog", "Version %1")
                                .arg(QStringLiteral(MARULA_VERSION));
    QDialog dialog(parent);
    Ui::VersionDialog ui;
    ui.setupUi(&dialog);
    ui.versionLabel->setText(version);
    dialog.exec();
}
