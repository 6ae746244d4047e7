/*
 * Drives a TokenGame for the viewer. start() plays on the top-level net of the shown page, and
 * click() fires a clicked transition after the user picks among several input or output arcs.
 * back, forward and reset step through the game. Every change goes through showState(), which
 * hands the game's state to DrawProps, marks the root net's picture (and its labels when needed)
 * stale and repaints. m_root and m_game are set together and cleared by stop(), which also runs
 * when a page of another root is shown.
 */
#include "app/tokengamecontroller.h"

#include "model/place.h"
#include "model/transition.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace marula {

namespace {

const Net *rootOf(const Net *net)
{
    // Follows parent links up to the top-level net; null stays null.
    while (net && net->parent)
        net = net->parent;
    return net;
}

QString placeName(const Arc *arc, const Transition *transition)
{
    // The end of the arc that is not the transition; a null end gives an empty name.
    const Connectable *other = arc->source == transition ? arc->target : arc->source;
    return other ? QStringLiteral("``%1''").arg(other->displayName()) : QString();
}

} // namespace

TokenGameController::TokenGameController(DrawProps *props, DrawWidget *view, QWidget *window)
    : QObject(window)
    , m_props(props)
    , m_view(view)
    , m_window(window)
{
    // The default chooser pops up a menu titled with the question. It returns the index stored in
    // the chosen action, or -1 when the menu is dismissed; setChooser can replace it.
    m_chooser = [this](const QString &title, const QStringList &choices, const QPoint &globalPos) {
        QMenu menu(m_window);
        menu.addSection(title);
        for (int i = 0; i < choices.size(); ++i)
            menu.addAction(choices[i])->setData(i);
        const QAction *picked = menu.exec(globalPos);
        return picked ? picked->data().toInt() : -1;
    };
}

TokenGameController::~TokenGameController() = default;

bool TokenGameController::start(QString *reason)
{
    const Net *root = rootOf(m_view->net());
    if (!root) {
        *reason = tr("Open a net to play the token game.");
        return false;
    }
    const QString why = TokenGame::unplayableReason(*root);
    if (!why.isNull()) {
        *reason = why;
        return false;
    }
    m_root = root;
    m_game = std::make_unique<TokenGame>(root);
    showState();
    return true;
}

void TokenGameController::stop()
{
    if (!m_game)
        return;
    m_game.reset();
    showState();
    // Cleared only after showState(), which still needs the root to compare markings and to mark
    // it stale.
    m_root = nullptr;
}

const Arc *TokenGameController::choose(const QList<const Arc *> &choices, const Transition *transition, bool input,
                                       const QPoint &globalPos, bool *declined)
{
    // No arcs give null, and a single arc is returned without asking.
    if (choices.size() < 2)
        return choices.value(0);
    QStringList texts;
    for (const Arc *arc : choices)
        texts << (input ? tr("Take from %1") : tr("Give to %1")).arg(placeName(arc, transition));
    const QString title = input ? tr("%1 takes a token from").arg(transition->displayName())
                                : tr("%1 gives a token to").arg(transition->displayName());
    const int picked = m_chooser(title, texts, globalPos);
    // An out-of-range index counts as declined, just as -1 does.
    if (picked < 0 || picked >= choices.size()) {
        *declined = true;
        return nullptr;
    }
    return choices[picked];
}

bool TokenGameController::click(Connectable *node, const QPoint &globalPos)
{
    if (!m_game || !node || node->kind != Connectable::TransitionKind)
        return false;
    const Transition *transition = node->asTransition();
    if (!m_game->isEnabled(transition)) {
        emit message(tr("%1 is not enabled").arg(transition->displayName()));
        return true;
    }
    TokenGame::Step step;
    step.transition = transition;
    bool declined = false;
    step.input = choose(m_game->inputChoices(transition), transition, true, globalPos, &declined);
    // Outputs are asked for only when the input was not declined. A declined choice fires nothing
    // but still counts as a handled click.
    if (!declined)
        step.output = choose(m_game->outputChoices(transition), transition, false, globalPos, &declined);
    if (declined)
        return true;
    QString reason;
    if (!m_game->fire(step, &reason)) {
        emit message(reason);
        return true;
    }
    showState();
    return true;
}

void TokenGameController::back()
{
    if (m_game && m_game->canGoBack()) {
        m_game->back();
        showState();
    }
}

void TokenGameController::forward()
{
    if (m_game && m_game->canGoForward()) {
        m_game->forward();
        showState();
    }
}

void TokenGameController::reset()
{
    if (m_game) {
        m_game->reset();
        showState();
    }
}

void TokenGameController::shownNetChanged(Net *net)
{
    if (m_game && rootOf(net) != m_root)
        stop();
}

void TokenGameController::showState()
{
    const PlayedState *before = m_props->playedState();
    const std::shared_ptr<const PlayedState> after = m_game ? m_game->state() : nullptr;

    // Counts above 99 are labels beside their places: a change of one of
    // them places the labels anew. Without a game the file's markings show,
    // which the game's initial moment holds.
    bool labelsChange = false;
    if (m_root) {
        // A fresh TokenGame on the root supplies the file's marking. It stands in for the before
        // or after state when there is none, as on start or stop.
        const Marking initial = TokenGame(m_root).marking();
        const Marking &from = before ? before->marking : initial;
        const Marking &to = after ? after->marking : initial;
        labelsChange = Marking::labelsDiffer(from, to);
    }
    m_props->setPlayedState(after);
    if (Net *root = const_cast<Net *>(m_root))
        root->setDirty(Net::PictureStale | (labelsChange ? Net::LabelsStale : 0), true);
    // Labels move only when a count above 99 changes, so the view's size is recomputed only then.
    if (labelsChange)
        m_view->updateSize();
    m_view->update();
    emit changed();
}

} // namespace marula
