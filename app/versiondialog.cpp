#include "app/versiondialog.h"

#include "ui_versiondialog.h"

#include <QDialog>
#include <QLayout>

#include <algorithm>

namespace marula {

void showVersionDialog(QWidget *parent)
{
    const QString version = QCoreApplication::translate("VersionDialog", "Version %1")
                                .arg(QStringLiteral(MARULA_VERSION));
    QDialog dialog(parent);
    Ui::VersionDialog ui;
    ui.setupUi(&dialog);
    ui.versionLabel->setText(version);
    // The description wraps, and a dialog does not grow to the height its
    // wrapped text needs at its width by itself: the notices at the end
    // were cut off.
    QLayout *layout = dialog.layout();
    const int width = std::max(dialog.width(), layout->totalMinimumSize().width());
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->totalSizeHint().height();
    dialog.setMinimumHeight(height);
    dialog.resize(width, std::max(dialog.height(), height));
    dialog.exec();
}

} // namespace marula
