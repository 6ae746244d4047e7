/*
 * Lets the user edit a DrawProps: its options, its hidden-role text, and its named brushes and
 * fonts. The pending brushes and fonts are kept in each list item's Qt::UserRole data.
 * loadFromProps copies the properties into the widgets, and storeToProps writes every widget back.
 * OK stores and accepts, Apply stores and emits applied, and Cancel only rejects. The colour
 * button holds the brush of the current colour entry, which goes back into that entry whenever
 * another one becomes current and again before storing. After construction, every edit enables
 * Apply through prefChanged.
 */
#include "prefs/prefdialog.h"

#include "prefs/styledbutton.h"
#include "render/drawprops.h"
#include "render/resourcenames.h"
#include "ui_prefdialog.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontDialog>
#include <QListWidgetItem>
#include <QTime>
#include <QVariant>

#include <cstdlib>

namespace marula {

PrefDialog::PrefDialog(DrawProps *props, QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , ui(std::make_unique<Ui::PrefDialog>())
    , props(props)
{
    // setupUi also connects the on_<object>_<signal> slots by their names, so the slots below need
    // no explicit connect.
    ui->setupUi(this);
    // Grows the dialog to at least its minimum size hint, and never shrinks it.
    resize(size().expandedTo(minimumSizeHint()));
    loadFromProps();

    // Connected only now, so that filling the widgets does not count as an
    // edit and a freshly opened dialog has nothing to apply.
    connect(ui->antiAliasCheckBox, &QCheckBox::clicked, this, &PrefDialog::prefChanged);
    connect(ui->showIdTransitionCheckBox, &QCheckBox::clicked, this, &PrefDialog::prefChanged);
    connect(ui->showIdPlaceCheckBox, &QCheckBox::clicked, this, &PrefDialog::prefChanged);
    connect(ui->transparencyCheckBox, &QCheckBox::clicked, this, &PrefDialog::prefChanged);
    connect(ui->fitLargePagesCheckBox, &QCheckBox::clicked, this, &PrefDialog::prefChanged);
    connect(ui->silentBarsCheckBox, &QCheckBox::clicked, this, &PrefDialog::prefChanged);
    // textChanged also fires for setText, not only for typing, which is another reason this
    // connection has to follow loadFromProps.
    connect(ui->hideRoleLineEdit, &QLineEdit::textChanged, this, &PrefDialog::prefChanged);
    connect(ui->colorButton, &StyledButton::changed, this, &PrefDialog::prefChanged);
    // Apply stays disabled until prefChanged runs.
    ui->applyButton->setEnabled(false);
}

// Defined here, where Ui::PrefDialog is a complete type, so that the unique_ptr can delete it.
PrefDialog::~PrefDialog() = default;

// Each list item carries the brush or font being edited, so the user can
// move between entries and nothing reaches `props` before OK or Apply.
void PrefDialog::loadFromProps()
{
    // The list is cleared first so that a second load, as reset does, replaces the entries instead
    // of adding to them.
    ui->colorListWidget->clear();
    for (const QString &name : props->brushNames()) {
        auto *item = new QListWidgetItem(name, ui->colorListWidget);
        // The entry's text is also its key: storeToProps rebuilds the BrushKey from item->text().
        item->setData(Qt::UserRole, QVariant::fromValue(props->brush(Resource::BrushKey(name))));
    }
    ui->fontListWidget->clear();
    for (const QString &name : props->fontNames()) {
        auto *item = new QListWidgetItem(name, ui->fontListWidget);
        item->setData(Qt::UserRole, QVariant::fromValue(props->font(Resource::FontKey(name))));
    }

    ui->antiAliasCheckBox->setChecked(props->option(Resource::Option::AntiAlias));
    ui->showIdTransitionCheckBox->setChecked(props->option(Resource::Option::ShowIdsTransitions));
    ui->showIdPlaceCheckBox->setChecked(props->option(Resource::Option::ShowIdsPlaces));
    ui->transparencyCheckBox->setChecked(props->option(Resource::Option::ExportTransparency));
    ui->fitLargePagesCheckBox->setChecked(props->option(Resource::Option::FitLargePages));
    ui->silentBarsCheckBox->setChecked(props->option(Resource::Option::SilentTransitionBars));
    ui->hideRoleLineEdit->setText(props->string(Resource::String::HiddenRoles));

    // With nothing selected, the colour and font buttons stay disabled until an entry becomes
    // current.
    ui->colorListWidget->clearSelection();
    ui->colorButton->setEnabled(false);
    ui->fontListWidget->clearSelection();
    ui->changeFontButton->setEnabled(false);
}

void PrefDialog::storeToProps()
{
    props->setOption(Resource::Option::AntiAlias, ui->antiAliasCheckBox->isChecked());
    props->setOption(Resource::Option::ShowIdsTransitions, ui->showIdTransitionCheckBox->isChecked());
    props->setOption(Resource::Option::ShowIdsPlaces, ui->showIdPlaceCheckBox->isChecked());
    props->setString(Resource::String::HiddenRoles, ui->hideRoleLineEdit->text());
    props->setOption(Resource::Option::ExportTransparency, ui->transparencyCheckBox->isChecked());
    props->setOption(Resource::Option::FitLargePages, ui->fitLargePagesCheckBox->isChecked());
    props->setOption(Resource::Option::SilentTransitionBars, ui->silentBarsCheckBox->isChecked());

    // The colour being edited lives in the button until another entry
    // becomes current; take it back first.
    if (QListWidgetItem *current = ui->colorListWidget->currentItem())
        current->setData(Qt::UserRole, QVariant::fromValue(ui->colorButton->brush()));
    ui->colorButton->setEnabled(false);

    // Every entry is written back, whether the user changed it or not.
    for (int row = 0; row < ui->colorListWidget->count(); ++row) {
        const QListWidgetItem *item = ui->colorListWidget->item(row);
        props->setBrush(Resource::BrushKey(item->text()), item->data(Qt::UserRole).value<QBrush>());
    }
    for (int row = 0; row < ui->fontListWidget->count(); ++row) {
        const QListWidgetItem *item = ui->fontListWidget->item(row);
        props->setFont(Resource::FontKey(item->text()), item->data(Qt::UserRole).value<QFont>());
    }
}

void PrefDialog::on_okButton_clicked()
{
    storeToProps();
    accept();
}

void PrefDialog::on_applyButton_clicked()
{
    // Apply disables itself until the next edit. The dialog stays open.
    storeToProps();
    ui->applyButton->setEnabled(false);
    emit applied();
}

void PrefDialog::on_cancelButton_clicked()
{
    // Cancel stores nothing, so values that Apply already wrote stay in props.
    reject();
}

void PrefDialog::on_colorListWidget_currentItemChanged(QListWidgetItem *current,
                                                       QListWidgetItem *previous)
{
    // The brush edited on the button is saved into the entry that is losing focus, so moving
    // between entries loses no edit.
    if (previous)
        previous->setData(Qt::UserRole, QVariant::fromValue(ui->colorButton->brush()));
    ui->colorButton->setEnabled(current != nullptr);
    // The button then shows the stored brush of the new current entry.
    if (current)
        ui->colorButton->setBrush(current->data(Qt::UserRole).value<QBrush>());
}

void PrefDialog::on_fontListWidget_currentRowChanged(int row)
{
    ui->changeFontButton->setEnabled(row >= 0);
}

void PrefDialog::on_changeFontButton_clicked()
{
    QListWidgetItem *item = ui->fontListWidget->currentItem();
    if (!item)
        return;
    bool ok = false;
    // The font dialog starts from the entry's pending font. If it is cancelled, ok stays false and
    // the entry is left unchanged.
    const QFont font = QFontDialog::getFont(&ok, item->data(Qt::UserRole).value<QFont>(), this);
    if (!ok)
        return;
    item->setData(Qt::UserRole, QVariant::fromValue(font));
    prefChanged();
}

// A random colour scheme. The generator is seeded from the time of day in
// whole seconds, so pressing the button twice within a second gives the
// same scheme.
void PrefDialog::on_pimpButton_clicked()
{
    ui->colorListWidget->clearSelection();
    // Seconds since midnight: for example, 10:00:00.999 gives 36000000 ms / 1000 = 36000.
    std::srand(unsigned(QTime::currentTime().msecsSinceStartOfDay() / 1000));
    for (int row = 0; row < ui->colorListWidget->count(); ++row) {
        // Each component falls in 0 to 255. Blue is drawn first, then green, then red.
        const int blue = std::rand() % 256;
        const int green = std::rand() % 256;
        const int red = std::rand() % 256;
        ui->colorListWidget->item(row)->setData(Qt::UserRole,
                                                QVariant::fromValue(QBrush(QColor(red, green, blue))));
    }
    prefChanged();
}

// Shows the defaults without touching the edited properties: they change
// only when the user presses OK or Apply.
void PrefDialog::on_resetButton_clicked()
{
    ui->colorListWidget->clearSelection();
    // A local DrawProps with default values. It is swapped into props only so that loadFromProps
    // reads from it.
    DrawProps defaults;
    defaults.setDefaults();
    DrawProps *const edited = props;
    props = &defaults;
    loadFromProps();
    // props is restored before any store can happen, so OK or Apply still write to the edited
    // properties, never to the temporary.
    props = edited;
    prefChanged();
}

void PrefDialog::prefChanged()
{
    // The only place that enables Apply. Apply itself disables it again after storing.
    ui->applyButton->setEnabled(true);
}

} // namespace marula
