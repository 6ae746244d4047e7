/*
 * Two status-bar widgets that elide text instead of widening the window. ElidedLabel caps its size
 * hint at m_maxChars average characters and paints its text elided to its width. It shows the
 * whole text in a tooltip only when the text is cut. StatusBar repaints its temporary message
 * clipped to the room left of the permanent widgets and gives it a tooltip when elided. It also
 * keeps a busy message that comes back whenever a covering message is cleared.
 */
#include "app/statusbar.h"

#include <QHelpEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace marula {

namespace {

// What an elided label keeps at the least: an ellipsis and a letter or two.
const int MinLabelChars = 4;

} // namespace

ElidedLabel::ElidedLabel(int maxChars, QWidget *parent)
    : QLabel(parent)
    , m_maxChars(maxChars)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QSize ElidedLabel::sizeHint() const
{
    QSize hint = QLabel::sizeHint();
    // The frame and margins are whatever the hint holds beyond the text's advance, so the cap adds
    // only the text part. For example, with a hint of 500, a text 480 wide, an average character
    // of 8 and maxChars 40, the width is min(500, 20 + 320) = 340.
    const int frame = hint.width() - fontMetrics().horizontalAdvance(text());
    hint.setWidth(std::min(hint.width(), frame + fontMetrics().averageCharWidth() * m_maxChars));
    return hint;
}

QSize ElidedLabel::minimumSizeHint() const
{
    QSize hint = QLabel::minimumSizeHint();
    // Asks for at most four average characters, so the layout may shrink the label to little more
    // than an ellipsis.
    hint.setWidth(std::min(hint.width(), fontMetrics().averageCharWidth() * MinLabelChars));
    return hint;
}

QString ElidedLabel::shownText() const
{
    // A room below zero is passed as zero, for a label narrower than its margins.
    const int room = contentsRect().width() - 2 * margin();
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(room, 0));
}

bool ElidedLabel::isElided() const
{
    return shownText() != text();
}

bool ElidedLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && isElided()) {
        const auto *help = static_cast<QHelpEvent *>(event);
        QString tip = text();
        // The label's own tooltip follows the full text on a new line. An unelided label falls
        // through to QLabel and shows only its own tooltip.
        if (!toolTip().isEmpty())
            tip += QLatin1Char('\n') + toolTip();
        QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

StatusBar::StatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    // messageChanged fires with an empty text when a message is cleared or times out; messageGone
    // uses that to bring back the busy message.
    connect(this, &QStatusBar::messageChanged, this, &StatusBar::messageGone);
}

void StatusBar::setBusyMessage(const QString &text)
{
    m_busy = text;
    if (text.isEmpty())
        clearMessage();
    else
        showMessage(text);
}

void StatusBar::clearBusyMessage()
{
    // Clears the shown message only while it is still the busy text, so a newer message shown over
    // it is not wiped.
    const QString busy = std::exchange(m_busy, QString());
    if (!busy.isEmpty() && currentMessage() == busy)
        clearMessage();
}

void StatusBar::messageGone(const QString &message)
{
    // Whatever covered the busy message (a timed message, a menu's help
    // text) has gone: the work it tells of is still under way.
    if (message.isEmpty() && !m_busy.isEmpty())
        showMessage(m_busy);
}

QRect StatusBar::messageRect() const
{
    // While a message is shown, only the permanent widgets are visible.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // Starts from 6 and width minus 12 pixels. In left-to-right, each visible permanent child
    // pulls the right edge to 2 pixels before it. In right-to-left, it pushes the left edge to 3
    // pixels after it. The size grip and window children are skipped.
    int left = 6;
    int right = width() - 12;
    for (const QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible() || child->isWindow() || qobject_cast<const QSizeGrip *>(child))
            continue;
        if (rightToLeft)
            left = std::max(left, child->geometry().right() + 3);
        else
            right = std::min(right, child->x() - 2);
    }
    return QRect(left, 0, std::max(right - left, 0), height());
}

QString StatusBar::shownMessage() const
{
    return fontMetrics().elidedText(currentMessage(), Qt::ElideRight, messageRect().width());
}

bool StatusBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString message = currentMessage();
        if (!message.isEmpty() && messageRect().contains(help->pos()) && shownMessage() != message) {
            QToolTip::showText(help->globalPos(), message, this);
            return true;
        }
    }
    return QStatusBar::event(event);
}

void StatusBar::paintEvent(QPaintEvent *event)
{
    const QString message = currentMessage();
    if (message.isEmpty()) {
        QStatusBar::paintEvent(event);
        return;
    }
    // As QStatusBar paints, with the message cut to its room.
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible() || child->isWindow() || qobject_cast<QSizeGrip *>(child))
            continue;
        QStyleOption frame(0);
        frame.rect = child->geometry().adjusted(-2, -1, 2, 1);
        frame.palette = palette();
        frame.state = QStyle::State_None;
        style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &frame, &painter, child);
    }
    painter.setPen(palette().windowText().color());
    painter.drawText(messageRect(), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, shownMessage());
}

} // namespace marula
