#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class QFileDialog;
class QLabel;
class QSpinBox;

namespace marula {

// The scale of a raster export, in a row below the fields of its save
// dialog: a spin box in percent of the page's size at 100% and, beside it,
// the size in pixels the picture gets at that scale. Where the format of the
// chosen filter cannot hold that picture, the reason stands there instead,
// before anything is drawn.
class ImageScaleField : public QWidget
{
    Q_OBJECT

public:
    // Why a picture at `percent` cannot be written through the name filter
    // `filter`; empty when it can.
    using SizeCheck = std::function<QString(int percent, const QString &filter)>;

    // The scales offered, as the viewer's zoom goes.
    static constexpr int MinPercent = 10;
    static constexpr int MaxPercent = 1000;

    // Adds the row to `dialog` (one of Qt's own file dialogs, whose layout
    // it extends), for a page of `pageAt100` pixels at 100%.
    ImageScaleField(const QSize &pageAt100, SizeCheck check, QFileDialog *dialog);

    int percent() const;
    void setPercent(int percent);
    // The size or the reason shown beside the spin box.
    QString sizeText() const;

private:
    void showSize();

    QSize m_pageAt100;
    SizeCheck m_check;
    QFileDialog *m_dialog;
    QSpinBox *m_spinBox;
    QLabel *m_sizeLabel;
};

} // namespace marula
