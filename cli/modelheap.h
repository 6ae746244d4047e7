#pragma once

#include <QtGlobal>

namespace marula {

// Readies the heap for a model of about `bytes`, made in hundreds of
// thousands of small allocations as a big file is read: the heap grows
// by that much at once, and where the system offers transparent huge
// pages that room is asked for as such, so that the model's first touch
// costs a page fault per 2 MiB instead of one per 4 KiB. Memory not used
// costs nothing but address space. Only for a process that reads one big
// file and ends (the dump): the heap no longer shrinks once grown. Does
// nothing where the C library or the system offers none of this.
void prepareHeapForModel(qint64 bytes);

} // namespace marula
