#pragma once

#include "pnml/pnmlhandler.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

namespace marula {

class Net;

// The outcome of reading one PNML file.
struct PnmlReadResult {
    // Cancelled: the caller's flag stopped the read; nothing else is set.
    enum Status { Ok, FileError, ParseError, Cancelled };
    Status status = Ok;
    // The top-level net; null after a failure or when the document has no net.
    std::unique_ptr<Net> net;
    // The name of the top-level net (null when it has none).
    QString netName;
    // The nets the document holds before the last one (which is `net`), in
    // document order.
    std::vector<std::unique_ptr<Net>> precedingNets;
    // FileError: the device's error text. ParseError: the reader's message
    // "Parse error at line ..., column ...:" and the reason.
    QString error;
    // What the reader skipped or could not use (the first
    // PnmlHandler::MaxKeptDiagnostics of them), and how many there were of
    // each kind: diagnosticCount counts those whose meaning is lost,
    // readPastCount those read past on purpose.
    QList<PnmlDiagnostic> diagnostics;
    qint64 diagnosticCount = 0;
    qint64 readPastCount = 0;
    // Faults of a file that opened which the user should be told about (see
    // PnmlHandler::notices); empty for a sound file.
    QStringList notices;
};

// Reads a PNML file into the net model; the caller owns the net. Setting
// `cancel` (from any thread) stops the read within one chunk of the file,
// for a reader that is no longer waited for.
PnmlReadResult readPnmlFile(const QString &path, const std::atomic_bool *cancel = nullptr);

// Whether a process-mining tool wrote the top-level net `net`, as its type
// or the tool it names tell.
bool writtenByProcessMining(const Net &net);

} // namespace marula
