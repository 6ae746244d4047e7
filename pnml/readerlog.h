#pragma once

namespace marula {

// Prints the reader's diagnostics on stderr as they are logged, each line
// "file:line:column: kind: text" as compilers print theirs, without the
// logging category's name in front; every other message keeps the form the
// handler installed before gave it. For the programs' --verbose.
void installReaderLogOutput();

} // namespace marula
