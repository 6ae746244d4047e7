#include "app/marulaapplication.h"

#include "app/mainwindow.h"
#include "export/temporaryfiles.h"
#include "pnml/readerlog.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QStringList>

#include <new>

namespace marula {

MarulaApplication::MarulaApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

MarulaApplication::~MarulaApplication() = default;

bool MarulaApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Keep the first one: it is the cause, later ones are usually its
        // consequences while the loop winds down.
        if (!m_pendingException)
            m_pendingException = std::current_exception();
        exit(1);
    }
    return false;
}

int MarulaApplication::runEventLoop()
{
    const int code = exec();
    if (m_pendingException) {
        std::exception_ptr pending = m_pendingException;
        m_pendingException = nullptr;
        std::rethrow_exception(pending);
    }
    return code;
}

int showCriticalProblem(QString message)
{
    message += QStringLiteral("\n\nPlease contact the author about this problem.");
    QMessageBox::critical(nullptr, QStringLiteral("Marula critical problem"), message);
    return 1;
}

int runGuarded(const std::function<int()> &body)
{
    try {
        return body();
    } catch (const std::bad_alloc &e) {
        return showCriticalProblem(QStringLiteral("Failed to allocate storage (%1)")
                                       .arg(QString::fromLocal8Bit(e.what())));
    } catch (const std::exception &e) {
        return showCriticalProblem(QStringLiteral("Caught unhandled std::exception: ``%1''")
                                       .arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        return showCriticalProblem(QStringLiteral("Caught unhandled exception."));
    }
}

void setTerminalLogging(bool verbose)
{
    if (verbose)
        QLoggingCategory::setFilterRules(QString());
    else
        QLoggingCategory::setFilterRules(QStringLiteral("marula.*.debug=false\nmarula.*.info=false\nmarula.*.warning=false"));
}

int marulaMain(int argc, char **argv)
{
    // The application object takes the options it knows (-style, ...) out
    // of argc and argv, so what remains are the program's own arguments.
    MarulaApplication app(argc, argv);
    MarulaApplication::setOrganizationName(QStringLiteral("Kestrelmoor"));
    MarulaApplication::setOrganizationDomain(QStringLiteral("kestrelmoor.org"));
    MarulaApplication::setApplicationName(QStringLiteral("marula"));

    QStringList files;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QFile::decodeName(argv[i]);
        if (argument == QLatin1String("--verbose"))
            verbose = true;
        else
            files.append(argument);
    }
    setTerminalLogging(verbose);
    if (verbose)
        marula::installReaderLogOutput();
    // Closed from a terminal or by the session, an export in progress
    // leaves no temporary files behind.
    TemporaryFiles::removeOnSignals();

    return runGuarded([&] {
        // The window lives inside the guard, so it is gone before a
        // critical problem is shown.
        MainWindow window;
        window.show();
        if (files.size() == 1)
            window.loadFile(files.first());
        return app.runEventLoop();
    });
}

} // namespace marula
