#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

namespace marula {

// The viewer's application object. Qt 6 does not carry an exception out of
// its event loop, so notify() catches what an event handler lets escape,
// keeps it and leaves the loop; runEventLoop() throws it again in the
// caller's frame, where the guard of main can report it.
class MarulaApplication : public QApplication
{
    Q_OBJECT

public:
    MarulaApplication(int &argc, char **argv);
    ~MarulaApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // Runs the event loop and returns its exit code, or rethrows the
    // exception that ended it.
    int runEventLoop();

private:
    std::exception_ptr m_pendingException;
};

// Shows the "Marula critical problem" box (no parent window) with the
// message and a request to contact the author appended; returns 1, the exit
// status of a program that ends this way.
int showCriticalProblem(QString message);

// Runs `body` and reports any exception that escapes it through
// showCriticalProblem(). Returns the body's result, or 1 after a report.
int runGuarded(const std::function<int()> &body);

// The reader's notes about what it skips run to hundreds of lines for files
// of other tools; the viewer shows them in its Messages window, so the
// terminal gets the marula.* categories' debug lines, notes and warnings
// only when `verbose` (the option --verbose). QT_LOGGING_RULES still wins.
void setTerminalLogging(bool verbose);

// The whole program: application object, settings store names, the main
// window and the event loop, inside the guard. Returns the exit status.
int marulaMain(int argc, char **argv);

} // namespace marula
