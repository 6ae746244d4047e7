#pragma once

#include "batch/batchjob.h"
#include "model/netjson.h"

#include <QString>
#include <QStringList>

namespace marula {

// What one command line of marula-convert asks for, decided without running
// anything: the caller prints, dumps or converts.
struct ConvertRequest {
    enum class Action {
        Convert,    // run `job`
        Dump,       // print the model of `dumpFile` as JSON
        Help,       // print `text` on stdout
        Version,    // print `text` on stdout
        UsageError, // print `text` on stderr, exit status 2
    };
    Action action = Action::UsageError;
    // The help or version text, or the reason of a usage error (one line,
    // without the hint to --help).
    QString text;
    // A usage error that the hint "Try 'marula-convert --help'." follows.
    bool suggestHelp = false;

    BatchJob job;
    bool quiet = false;

    QString dumpFile;
    JsonLayout dumpLayout = JsonLayout::Compact;
};

// Reads a whole command line, the program name first. The drawing style
// comes from the built-in defaults, or with "--style settings" from the
// viewer's stored settings (read here, so the request is complete).
ConvertRequest parseConvertArguments(const QStringList &arguments);

} // namespace marula
