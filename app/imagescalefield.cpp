/*
 * Adds a percent spin box and a size label to a Qt file dialog, as one more row under the dialog's
 * own fields. The label follows every change of the percent or of the selected filter. It shows
 * the reason, given by the size check, why the picture could not be written, or else the page's
 * 100% size scaled by the percent, in pixels. The dialog owns the field and its caption.
 */
#include "app/imagescalefield.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>

#include <utility>

namespace marula {

ImageScaleField::ImageScaleField(const QSize &pageAt100, SizeCheck check, QFileDialog *dialog)
    : QWidget(dialog)
    , m_pageAt100(pageAt100)
    , m_check(std::move(check))
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("imageScaleField"));
    m_spinBox = new QSpinBox(this);
    m_spinBox->setObjectName(QStringLiteral("imageScaleSpinBox"));
    // The range is MinPercent to MaxPercent in steps of ten, starting at 100 until the caller sets
    // its own value.
    m_spinBox->setRange(MinPercent, MaxPercent);
    m_spinBox->setSingleStep(10);
    m_spinBox->setSuffix(QStringLiteral("%"));
    m_spinBox->setValue(100);
    m_spinBox->setToolTip(tr("The picture's size in percent of the page at 100%"));
    m_spinBox->setAccessibleName(tr("Scale"));
    m_sizeLabel = new QLabel(this);
    m_sizeLabel->setObjectName(QStringLiteral("imageSizeLabel"));
    m_sizeLabel->setWordWrap(true);
    m_sizeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_spinBox);
    row->addWidget(m_sizeLabel, 1);

    // The caption belongs to the dialog, and as the spin box's buddy its Alt+C puts the focus
    // there.
    auto *caption = new QLabel(tr("S&cale:"), dialog);
    caption->setBuddy(m_spinBox);
    // Qt's own file dialog lays its fields out in a grid: the row goes
    // below the file type, its caption under theirs.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog->layout())) {
        // rowCount is the first free row, so the caption and the field sit below every existing
        // row.
        const int rowIndex = grid->rowCount();
        grid->addWidget(caption, rowIndex, 0);
        grid->addWidget(this, rowIndex, 1);
    } else if (dialog->layout()) {
        auto *line = new QHBoxLayout;
        line->addWidget(caption);
        line->addWidget(this, 1);
        if (auto *box = qobject_cast<QBoxLayout *>(dialog->layout()))
            box->addLayout(line);
    }

    connect(m_spinBox, &QSpinBox::valueChanged, this, &ImageScaleField::showSize);
    connect(dialog, &QFileDialog::filterSelected, this, &ImageScaleField::showSize);
    // Fills the label at once, before any change arrives.
    showSize();
}

int ImageScaleField::percent() const
{
    return m_spinBox->value();
}

void ImageScaleField::setPercent(int percent)
{
    m_spinBox->setValue(percent);
    // Called explicitly because the spin box emits nothing when the value does not change.
    showSize();
}

QString ImageScaleField::sizeText() const
{
    return m_sizeLabel->text();
}

void ImageScaleField::showSize()
{
    // Without a check only the size is shown.
    const QString reason = m_check ? m_check(percent(), m_dialog->selectedNameFilter()) : QString();
    if (!reason.isEmpty()) {
        m_sizeLabel->setText(reason.left(1).toUpper() + reason.mid(1) + QLatin1Char('.'));
        return;
    }
    // As the page is sized at any zoom: its size at 100%, scaled and rounded.
    const double scale = percent() / 100.0;
    // Numbers follow the user's locale, with its digit grouping.
    const QLocale locale;
    m_sizeLabel->setText(tr("%1 x %2 pixels")
                             .arg(locale.toString(qRound(scale * m_pageAt100.width())),
                                  locale.toString(qRound(scale * m_pageAt100.height()))));
}

} // namespace marula
