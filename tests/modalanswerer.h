#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QColorDialog>
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace marula {

// Answers the modal dialogs a test provokes, one scripted answer per dialog,
// in order, and records the title and (for message boxes) the text of each.
// It polls, so it also answers dialogs opened inside nested event loops.
class ModalAnswerer : public QObject
{
public:
    using Answer = std::function<void(QWidget *)>;

    struct Seen {
        QString title;
        QString text;
        // A message box's informative text (the reason of a failure, say).
        QString informativeText;
    };

    ModalAnswerer()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    }

    // Queues an answer for the next modal dialog that opens.
    void expect(Answer answer)
    {
        m_answers.append(std::move(answer));
        m_timer.start();
    }

    static Answer accept()
    {
        return [](QWidget *widget) { static_cast<QDialog *>(widget)->accept(); };
    }
    static Answer reject()
    {
        return [](QWidget *widget) { static_cast<QDialog *>(widget)->reject(); };
    }
    // Clicks the message-box button with this text.
    static Answer click(const QString &buttonText)
    {
        return [buttonText](QWidget *widget) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box)
                return;
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == buttonText) {
                    button->click();
                    return;
                }
            }
        };
    }

    int pending() const { return int(m_answers.size()); }
    const QList<Seen> &seen() const { return m_seen; }
    void clear()
    {
        m_answers.clear();
        m_seen.clear();
        m_timer.stop();
    }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last || m_answers.isEmpty())
            return;
        m_last = modal;
        Seen seen { modal->windowTitle(), QString(), QString() };
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen.text = box->text();
            seen.informativeText = box->informativeText();
        }
        m_seen.append(seen);
        const Answer answer = m_answers.takeFirst();
        if (m_answers.isEmpty())
            m_timer.stop();
        answer(modal);
    }

    QTimer m_timer;
    QList<Answer> m_answers;
    QList<Seen> m_seen;
    QPointer<QWidget> m_last;
};

// Runs `answer` once on the next modal dialog other than `notThis`. It polls
// from timers, so it also reaches a dialog opened inside another dialog's
// event loop, and gives up after 5 s.
inline void answerNextModal(const ModalAnswerer::Answer &answer, QPointer<QWidget> notThis = nullptr,
                            int triesLeft = 500)
{
    QTimer::singleShot(10, qApp, [answer, notThis, triesLeft] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != notThis)
            answer(modal);
        else if (triesLeft > 0)
            answerNextModal(answer, notThis, triesLeft - 1);
    });
}

// Picks `color` in the colour dialog and accepts (any other dialog is
// rejected); remembers in `initial`, when given, the colour it opened with.
inline ModalAnswerer::Answer pickColor(const QColor &color, QColor *initial = nullptr)
{
    return [color, initial](QWidget *widget) {
        auto *dialog = qobject_cast<QColorDialog *>(widget);
        if (!dialog) {
            static_cast<QDialog *>(widget)->reject();
            return;
        }
        if (initial)
            *initial = dialog->currentColor();
        dialog->setCurrentColor(color);
        dialog->accept();
    };
}

} // namespace marula
