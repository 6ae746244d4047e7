#pragma once

#include <QString>

class QIODevice;

namespace marula {

class PnmlHandler;

// Where the parser stands while it calls the handler, as line and column
// from 1: just after the tag or text being reported.
class PnmlLocator
{
public:
    virtual ~PnmlLocator() = default;
    virtual qint64 line() const = 0;
    virtual qint64 column() const = 0;
};

// How a pass over a document ended when it did not reach the end.
struct PnmlXmlFailure {
    qint64 line = 0;
    qint64 column = 0;
    // The document's fault (malformed XML, a bad encoding, an entity that
    // expands without end); null when the handler stopped the parse, which
    // then holds the reason itself.
    QString message;
};

// Feeds `handler` with the start tags, end tags and texts of the document
// read from `device` (already open), through libxml2's SAX2 push parser:
// several times faster than QXmlStreamReader, which matters for files of
// hundreds of megabytes. Entities of other files and DTDs are never loaded,
// no network is used, and entity expansion is limited. Returns false with
// `failure` filled when the document is malformed or the handler stopped.
bool readXml(QIODevice *device, PnmlHandler *handler, PnmlXmlFailure *failure);

} // namespace marula
