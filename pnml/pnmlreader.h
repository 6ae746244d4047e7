#pragma once

#include <QString>

#include <memory>

class Net;

// The outcome of reading one PNML file.
struct PnmlReadResult {
    enum Status { Ok, FileError, ParseError };
    Status status = Ok;
    // The top-level net; null after a failure or when the document has no net.
    std::unique_ptr<Net> net;
    // The name of the top-level net (null when it has none).
    QString netName;
    // FileError: the device's error text. ParseError: the reader's message
    // "Parse error at line ..., column ...:" and the reason.
    QString error;
};

// Reads a PNML file into the net model; the caller owns the net.
PnmlReadResult readPnmlFile(const QString &path);
