// The guard under database files SQLite reads through a memory mapping.
#pragma once

#include <cstdint>

#include "core/namespaces.hpp"

namespace velk::core::db {

// A page of a mapping whose file was cut short under it ends the process with SIGBUS when read.
// The guard takes over SQLite's mmap, munmap, mremap and close to keep a table of the regions it
// maps of database files, and answers such a fault by putting a page of zeros in place of the lost
// one: SQLite
// reads it as it reads a page past the end of a file, the reading fails or finds nothing, and the
// file's checks name the cut. Installed the first time it is asked for (the program asks at
// start, before any other thread opens a database); false when this SQLite lets no system call be
// replaced, and then no connection should map its file.
bool guard_mapped_reads();

// How many pages the guard has put zeros in place of since the process started: a reading during
// which this moved met a file cut short under its mapping.
std::uint64_t mapped_pages_lost();

// SQLite unmaps its file at the first reading after each commit and maps it anew; the guard keeps
// the mapping it let go of and hands it back, so the pages stay mapped rather than being faulted
// in again every time. This unmaps every mapping kept so, giving back the pages it holds.
void unmap_kept_mappings();

}  // namespace velk::core::db
