#pragma once

#include <QString>
#include <QStringList>

namespace marula {

struct PnmlReadResult;

// The lines of the Messages view for one read file, grouped by kind: the
// faults the reader found in a file that opened, the elements whose
// meaning is lost, then those read past on purpose. Each group has a heading
// with its count; each diagnostic is "file:line:column: message" (the file
// by its name alone). Messages the reader did not keep are counted at the
// end of their group. A file with nothing to report says so in one line.
QStringList messageLines(const QString &fileName, const PnmlReadResult &result);

} // namespace marula
