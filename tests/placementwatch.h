#pragma once

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

#include <atomic>

namespace marula {

// Counts the label placements made while it lives, on the GUI thread and
// elsewhere, from the developer diagnostic each placement gives. What the
// viewer must not do on its GUI thread is counted instead of timed: a page
// whose labels are placed there holds the window for as long as that takes.
class PlacementWatch
{
public:
    PlacementWatch()
    {
        s_onGui = 0;
        s_elsewhere = 0;
        QLoggingCategory::setFilterRules(QStringLiteral("marula.render.debug=true"));
        s_previous = qInstallMessageHandler(&PlacementWatch::handle);
    }
    ~PlacementWatch()
    {
        qInstallMessageHandler(s_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    Q_DISABLE_COPY_MOVE(PlacementWatch)

    int onGuiThread() const { return s_onGui; }
    int elsewhere() const { return s_elsewhere; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (qstrcmp(context.category, "marula.render") == 0 && type == QtDebugMsg) {
            if (text == QLatin1String("LabelPlacer::genBoundingRect()"))
                ++(QThread::currentThread() == QCoreApplication::instance()->thread() ? s_onGui : s_elsewhere);
            return;
        }
        if (s_previous)
            s_previous(type, context, text);
    }

    static inline std::atomic<int> s_onGui{ 0 };
    static inline std::atomic<int> s_elsewhere{ 0 };
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace marula
