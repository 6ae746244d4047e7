#include "prefs/styledbutton.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace marula {

StyledButton::StyledButton(QWidget *parent)
    : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &StyledButton::onEditor);
    setBrush(QBrush(Qt::darkGray));
}

void StyledButton::setBrush(const QBrush &brush)
{
    m_brush = brush;
    update();
}

void StyledButton::onEditor()
{
    QColor color = QColorDialog::getColor(m_brush.color(), this);
    if (!color.isValid())
        return;
    // The dialog edits red, green and blue only; a translucent brush such
    // as the shadow stays exactly as translucent as it was.
    color.setAlpha(m_brush.color().alpha());
    // Setting the colour keeps the style, so an empty brush stays empty and
    // the drawing only changes if that brush is ever given a fill.
    m_brush.setColor(color);
    update();
    emit changed();
}

void StyledButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);

    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect swatch =
        style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 2, -3, -3);

    // The swatch is always a solid fill of the colour, whatever the style,
    // so an empty brush still shows the colour it would paint with.
    QPainter painter(this);
    painter.setBrush(QBrush(m_brush.color()));
    painter.drawRect(swatch);
}

} // namespace marula
