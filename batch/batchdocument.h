#pragma once

#include <QString>

class QTextStream;

namespace marula {

class Net;

// Text that accompanies the images of a run, such as a LaTeX document that
// includes them. The run opens the file (applying the overwrite policy) and
// writes, in this order: the preamble once, one block for every net it
// exported (right after that net's images, in the order of the depth-first
// walk), and the end once. The preamble and the end are written on the
// thread that runs the conversion; each block on the worker that converts
// its file, into a stream of its own, possibly while other workers write
// theirs, so writeNetBlock must keep no state between calls.
class BatchDocument
{
public:
    virtual ~BatchDocument() = default;

    virtual void writePreamble(QTextStream &out) = 0;
    // `name` is the net's name; `fileName` the file-safe name its images
    // were given (fileSafeName of `name`, unless another picture of the run
    // had that).
    virtual void writeNetBlock(QTextStream &out, const Net *net, const QString &name, const QString &fileName) = 0;
    virtual void writeEnd(QTextStream &out) = 0;
};

} // namespace marula
