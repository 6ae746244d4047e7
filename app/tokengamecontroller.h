#pragma once

#include "app/drawwidget.h"
#include "model/connectable.h"
#include "model/net.h"
#include "render/drawprops.h"
#include "simulation/tokengame.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace marula {

// Plays the token game in the viewer: starts and stops it on the net whose
// page is shown, fires the transitions the user clicks (asking where an XOR
// transition has a choice), steps through the history, and has the view
// draw the played marking. The file's own marking is never changed.
class TokenGameController : public QObject
{
    Q_OBJECT

public:
    // Asks the user to pick one of `choices` (texts for a menu) at a screen
    // position; the index, or -1 when the user declined.
    using Chooser = std::function<int(const QString &title, const QStringList &choices, const QPoint &globalPos)>;

    TokenGameController(DrawProps *props, DrawWidget *view, QWidget *window);
    ~TokenGameController() override;

    bool isPlaying() const { return m_game != nullptr; }
    const TokenGame *game() const { return m_game.get(); }
    // Starts on the net that holds the shown page; false, with the one-line
    // reason, for a net the game cannot play or without a net.
    bool start(QString *reason);
    void stop();
    // A click on `node` of the shown page: fires an enabled transition.
    // True when the game took the click (a transition while playing), false
    // for clicks the view handles itself (pages, reference places).
    bool click(Connectable *node, const QPoint &globalPos);
    void back();
    void forward();
    void reset();
    // The view shows `net` now: a page of another net (another file) ends
    // the game.
    void shownNetChanged(Net *net);
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }

signals:
    // Started, stopped, fired or stepped.
    void changed();
    // A line for the status bar.
    void message(const QString &text);

private:
    // Shows the game's present moment (or the file's marking when stopped).
    void showState();
    // The arc among `choices` the user picks; the only one without asking.
    const Arc *choose(const QList<const Arc *> &choices, const Transition *transition, bool input,
                      const QPoint &globalPos, bool *declined);

    DrawProps *m_props;
    DrawWidget *m_view;
    QWidget *m_window;
    const Net *m_root = nullptr;
    std::unique_ptr<TokenGame> m_game;
    Chooser m_chooser;
};

} // namespace marula
