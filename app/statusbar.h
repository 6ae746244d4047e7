#pragma once

#include <QLabel>
#include <QStatusBar>
#include <QString>

namespace marula {

// A label for the status bar's permanent area that never widens the window:
// it asks for room for its whole text, up to `maxChars` average characters,
// makes do with a few, and elides what does not fit. An elided text is shown
// whole in the tooltip, above the label's own tooltip. text() stays the
// whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(int maxChars, QWidget *parent = nullptr);

    // Whether the text is cut at its present width.
    bool isElided() const;
    // The text as drawn at the present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_maxChars;
};

// The window's status bar. A temporary message is elided where it would run
// into the permanent widgets (and shown whole in the tooltip), instead of
// being drawn over them. A busy message stays until it is cleared: other
// messages, a menu's help texts among them, cover it while they last, and
// it comes back when they go.
// How long a passing message (an export written, a page copied) stays, in ms.
inline constexpr int StatusTimeout = 2000;

class StatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit StatusBar(QWidget *parent = nullptr);

    // Shows `text` until clearBusyMessage(); an empty text clears it.
    void setBusyMessage(const QString &text);
    void clearBusyMessage();
    QString busyMessage() const { return m_busy; }

    // Where the temporary message is drawn: left of the permanent widgets.
    QRect messageRect() const;
    // The temporary message as drawn: elided to fit messageRect().
    QString shownMessage() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void messageGone(const QString &message);

    QString m_busy;
};

} // namespace marula
