// The guard under mapped database files: a table of the regions SQLite maps, and the SIGBUS
// handler that puts zeros in place of a page the file lost under its mapping.
#include "core/db/sqlite/mapped_reads.hpp"

#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "core/expected.hpp"

namespace velk::core::db {
namespace {

using MapSyscall = void* (*)(void*, size_t, int, int, int, off_t);
using UnmapSyscall = int (*)(void*, size_t);
using RemapSyscall = void* (*)(void*, size_t, size_t, int, ...);
using CloseSyscall = int (*)(int);

// More regions than any process maps at once: a connection maps one region of its file, and a
// host has a handful of connections. A mapping that finds the table full is refused, and SQLite
// then reads that file as if mapping were off.
constexpr std::size_t most_mapped_regions = 64;

// A new mapping of a database file reaches this far past what SQLite asks for, so a file that
// grows by a few pages between commits is still inside the mapping kept for it. Only address
// space: nothing past the file's end is read.
constexpr std::size_t mapped_slack = std::size_t{8} << 20;

struct MappedRegion {
  std::atomic<std::uintptr_t> start{0};
  std::atomic<std::size_t> length{0};
  // Set by the handler once it put zeros in place of a page here: the mapping no longer shows
  // the file, so it is never kept.
  std::atomic<bool> lost_a_page{false};
  // Read and written only under `changing`: the descriptor it maps, and whether SQLite let go of
  // it (an idle region is kept mapped for SQLite's next mapping of that descriptor).
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  bool idle = false;
};

// The one process-wide table of the project, and why it must be one: a signal handler is given
// nothing but the faulting address, so the regions it may answer for have to be where it can find
// them without a lock or an allocation. The handler only reads; the wrappers change it one at a
// time under `changing`, and `version` is odd while a change is under way, so the handler reads a
// table no change was making at the same moment.
struct MappingGuard {
  std::array<MappedRegion, most_mapped_regions> regions{};
  std::atomic<std::uint64_t> version{0};
  std::atomic<std::uint64_t> lost{0};
  std::uintptr_t page = 4096;
  struct sigaction previous{};
  MapSyscall map = nullptr;
  UnmapSyscall unmap = nullptr;
  RemapSyscall remap = nullptr;
  CloseSyscall close = nullptr;
  std::mutex changing;
  bool installed = false;
};

constinit MappingGuard mapping_guard;
constinit std::once_flag guard_installing;

static_assert(std::atomic<std::uintptr_t>::is_always_lock_free && std::atomic<std::uint64_t>::is_always_lock_free);

std::uintptr_t address_value(const void* at) { return reinterpret_cast<std::uintptr_t>(at); }
std::size_t whole_mapped_pages(std::size_t length) {
  return (length + mapping_guard.page - 1) & ~(mapping_guard.page - 1);
}

// A change of the table, made while `changing` is held.
class RegionTableChange {
 public:
  RegionTableChange() { mapping_guard.version.fetch_add(1, std::memory_order_acq_rel); }
  ~RegionTableChange() { mapping_guard.version.fetch_add(1, std::memory_order_release); }
  RegionTableChange(const RegionTableChange&) = delete;
  RegionTableChange& operator=(const RegionTableChange&) = delete;
};

bool add_mapped_region(std::uintptr_t start, std::size_t length, int fd) {
  struct stat file{};
  if (::fstat(fd, &file) != 0) return false;
  const RegionTableChange change;
  for (MappedRegion& region : mapping_guard.regions) {
    if (region.start.load(std::memory_order_relaxed) != 0) continue;
    region.length.store(length, std::memory_order_relaxed);
    region.lost_a_page.store(false, std::memory_order_relaxed);
    region.fd = fd;
    region.device = file.st_dev;
    region.inode = file.st_ino;
    region.idle = false;
    region.start.store(start, std::memory_order_relaxed);
    return true;
  }
  return false;
}

void clear_region(MappedRegion& region) {
  region.start.store(0, std::memory_order_relaxed);
  region.length.store(0, std::memory_order_relaxed);
  region.fd = -1;
  region.idle = false;
}

// Takes [start, start + length) out of the table: SQLite lets go of a whole region, or of its
// tail when its file became shorter. A hole inside a region keeps the part before it only.
void remove_mapped_range(std::uintptr_t start, std::size_t length) {
  const RegionTableChange change;
  const std::uintptr_t end = start + length;
  for (MappedRegion& region : mapping_guard.regions) {
    const std::uintptr_t from = region.start.load(std::memory_order_relaxed);
    const std::uintptr_t to = from + region.length.load(std::memory_order_relaxed);
    if (from == 0 || end <= from || start >= to) continue;
    if (start <= from && end >= to) {
      clear_region(region);
    } else if (start <= from) {
      region.start.store(end, std::memory_order_relaxed);
      region.length.store(to - end, std::memory_order_relaxed);
    } else {
      region.length.store(start - from, std::memory_order_relaxed);
    }
  }
}

// The region holding `address`, or none.
MappedRegion* mapped_region_holding(std::uintptr_t address) {
  for (MappedRegion& region : mapping_guard.regions) {
    const std::uintptr_t from = region.start.load(std::memory_order_relaxed);
    const std::size_t length = region.length.load(std::memory_order_relaxed);
    if (from != 0 && address >= from && address - from < length) return &region;
  }
  return nullptr;
}

// The region starting at `start`, or none.
MappedRegion* mapped_region_at(std::uintptr_t start) {
  MappedRegion* region = mapped_region_holding(start);
  return region != nullptr && region->start.load(std::memory_order_relaxed) == start ? region : nullptr;
}

// Unmaps a region SQLite no longer holds, and takes it out of the table first.
void unmap_region(MappedRegion& region) {
  void* at = reinterpret_cast<void*>(region.start.load(std::memory_order_relaxed));
  const std::size_t length = region.length.load(std::memory_order_relaxed);
  {
    const RegionTableChange change;
    clear_region(region);
  }
  velk::ignore(mapping_guard.unmap(at, length),
               "a range SQLite no longer maps stays reserved until the file is closed, which unmaps it");
}

// The region of the table `address` lies in, or none. Async-signal-safe: atomics only, and a
// change under way on another thread is waited out (it holds no lock this thread could be holding).
MappedRegion* region_of_fault(std::uintptr_t address) {
  for (;;) {
    const std::uint64_t before = mapping_guard.version.load(std::memory_order_acquire);
    if (before % 2 == 0) {
      MappedRegion* found = mapped_region_holding(address);
      std::atomic_thread_fence(std::memory_order_acquire);
      if (mapping_guard.version.load(std::memory_order_relaxed) == before) return found;
    }
    velk::ignore(::syscall(SYS_sched_yield), "a yield refused only spins once more");
  }
}

// Whether a file descriptor SQLite maps is a database's main file, which begins with SQLite's
// header (its shared-memory index never does). A file too short to tell was cut already, and is
// guarded too.
bool maps_database_file(int fd) {
  char header[16];
  const ssize_t got = ::pread(fd, header, sizeof header, 0);
  return got < static_cast<ssize_t>(sizeof header) || std::memcmp(header, "SQLite format 3", sizeof header) == 0;
}

std::size_t with_slack(std::size_t length) { return (length + mapped_slack - 1) / mapped_slack * mapped_slack; }

// SQLite maps a database file afresh at each reading after a commit, having let go of its
// mapping first; the one it let go of is handed back when it still covers what is asked, so the
// pages it shows stay in place rather than being unmapped and faulted in again after every
// commit. It shows the file itself (a shared mapping), so it is as current as a new one.
void* kept_mapping(int fd, std::size_t length, int protection, int flags) {
  for (MappedRegion& region : mapping_guard.regions) {
    if (region.start.load(std::memory_order_relaxed) == 0 || !region.idle || region.fd != fd) continue;
    // The descriptor is closed through the wrapper below, which unmaps first; the file is
    // checked all the same, for a number that came to name another file some other way.
    struct stat file{};
    const bool same_file = ::fstat(fd, &file) == 0 && file.st_dev == region.device && file.st_ino == region.inode;
    if (!same_file || protection != PROT_READ || flags != MAP_SHARED ||
        region.lost_a_page.load(std::memory_order_relaxed) || region.length.load(std::memory_order_relaxed) < length) {
      unmap_region(region);
      return nullptr;
    }
    region.idle = false;
    return reinterpret_cast<void*>(region.start.load(std::memory_order_relaxed));
  }
  return nullptr;
}

void* guarded_map(void* at, size_t length, int protection, int flags, int fd, off_t offset) {
  std::scoped_lock hold(mapping_guard.changing);
  const bool database = fd >= 0 && maps_database_file(fd);
  if (!database) return mapping_guard.map(at, length, protection, flags, fd, offset);
  const bool keepable = at == nullptr && offset == 0;
  if (keepable) {
    if (void* kept = kept_mapping(fd, whole_mapped_pages(length), protection, flags)) return kept;
  }
  const std::size_t mapped = keepable ? with_slack(length) : whole_mapped_pages(length);
  void* made = mapping_guard.map(at, mapped, protection, flags, fd, offset);
  if (made == MAP_FAILED) return made;
  if (!add_mapped_region(address_value(made), mapped, fd)) {
    velk::ignore(mapping_guard.unmap(made, mapped),
                 "a range SQLite no longer maps stays reserved until the file is closed, which unmaps it");
    errno = ENOMEM;
    return MAP_FAILED;
  }
  return made;
}

// A region leaves the table before it is unmapped: nothing reads it by then, and its addresses
// may be another mapping's as soon as it is gone. The whole of a region SQLite lets go of is
// kept instead, for its next mapping of the same descriptor.
int guarded_unmap(void* at, size_t length) {
  std::scoped_lock hold(mapping_guard.changing);
  if (MappedRegion* whole = mapped_region_at(address_value(at));
      whole != nullptr && !whole->idle && !whole->lost_a_page.load(std::memory_order_relaxed)) {
    whole->idle = true;
    return 0;
  }
  std::uintptr_t from = 0;
  std::size_t had = 0;
  int fd = -1;
  if (const MappedRegion* region = mapped_region_holding(address_value(at))) {
    from = region->start.load(std::memory_order_relaxed);
    had = region->length.load(std::memory_order_relaxed);
    fd = region->fd;
  }
  // A tail SQLite lets go of takes the slack past it along.
  std::size_t gone = length;
  if (had != 0) gone = std::max(whole_mapped_pages(length), static_cast<std::size_t>(from + had - address_value(at)));
  remove_mapped_range(address_value(at), whole_mapped_pages(gone));
  const int done = mapping_guard.unmap(at, gone);
  if (done != 0 && had != 0) {
    const int error = errno;
    remove_mapped_range(from, had);
    velk::ignore(add_mapped_region(from, had, fd),
                 "the range stays mapped as it was; a region not named again is only guarded less closely");
    errno = error;
  }
  return done;
}

// SQLite grows its mapping in place as its file grows: a region already long enough is handed
// back as it is, and a longer one gets the slack again.
void* guarded_remap(void* at, size_t old_length, size_t new_length, int flags, ...) {
  void* fixed = nullptr;
  if ((flags & MREMAP_FIXED) != 0) {
    va_list more;
    va_start(more, flags);
    fixed = va_arg(more, void*);
    va_end(more);
  }
  std::scoped_lock hold(mapping_guard.changing);
  MappedRegion* region = mapped_region_at(address_value(at));
  if (region == nullptr) {
    return (flags & MREMAP_FIXED) != 0 ? mapping_guard.remap(at, old_length, new_length, flags, fixed)
                                       : mapping_guard.remap(at, old_length, new_length, flags);
  }
  const std::size_t had = region->length.load(std::memory_order_relaxed);
  const int fd = region->fd;
  if ((flags & MREMAP_FIXED) == 0 && whole_mapped_pages(new_length) <= had) return at;
  const std::size_t wanted = (flags & MREMAP_FIXED) != 0 ? whole_mapped_pages(new_length) : with_slack(new_length);
  remove_mapped_range(address_value(at), had);
  void* made = (flags & MREMAP_FIXED) != 0 ? mapping_guard.remap(at, had, wanted, flags, fixed)
                                           : mapping_guard.remap(at, had, wanted, flags);
  // The slot given up above is free for the region as it now is, or as it was.
  if (made == MAP_FAILED) {
    const int error = errno;
    velk::ignore(add_mapped_region(address_value(at), had, fd),
                 "the range stays mapped as it was; a region not named again is only guarded less closely");
    errno = error;
  } else {
    velk::ignore(add_mapped_region(address_value(made), wanted, fd),
                 "the range stays mapped as it was; a region not named again is only guarded less closely");
  }
  return made;
}

// A descriptor closed takes the mapping kept for it along: the number may name another file next.
int guarded_close(int fd) {
  {
    std::scoped_lock hold(mapping_guard.changing);
    for (MappedRegion& region : mapping_guard.regions) {
      if (region.start.load(std::memory_order_relaxed) != 0 && region.fd == fd) unmap_region(region);
    }
  }
  return mapping_guard.close(fd);
}

// Not ours: the handler that was there before, or the default, which ends the process.
void pass_bus_fault_on(int signal, siginfo_t* info, void* context) {
  const struct sigaction& before = mapping_guard.previous;
  if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
    before.sa_sigaction(signal, info, context);
    return;
  }
  if (before.sa_handler == SIG_IGN) return;
  if (before.sa_handler != SIG_DFL && before.sa_handler != nullptr) {
    before.sa_handler(signal);
    return;
  }
  // Back to the default, and the fault meets it when the instruction runs again; a signal sent
  // rather than raised by a fault is sent again.
  struct sigaction fallback{};
  fallback.sa_handler = SIG_DFL;
  ::sigemptyset(&fallback.sa_mask);
  ::sigaction(SIGBUS, &fallback, nullptr);
  if (info == nullptr || info->si_code <= 0) ::raise(SIGBUS);
}

void on_bus_fault(int signal, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  MappedRegion* region = info != nullptr && info->si_code > 0 ? region_of_fault(address_value(info->si_addr)) : nullptr;
  if (region != nullptr) {
    const std::uintptr_t page = address_value(info->si_addr) & ~(mapping_guard.page - 1);
    const long zeros =
        ::syscall(SYS_mmap, page, mapping_guard.page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros != -1) {
      region->lost_a_page.store(true, std::memory_order_relaxed);
      mapping_guard.lost.fetch_add(1, std::memory_order_relaxed);
      errno = saved_errno;
      return;
    }
  }
  errno = saved_errno;
  pass_bus_fault_on(signal, info, context);
}

void install_guard() {
  sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
  if (vfs == nullptr || vfs->iVersion < 3 || vfs->xSetSystemCall == nullptr || vfs->xGetSystemCall == nullptr) return;
  mapping_guard.map = reinterpret_cast<MapSyscall>(vfs->xGetSystemCall(vfs, "mmap"));
  mapping_guard.unmap = reinterpret_cast<UnmapSyscall>(vfs->xGetSystemCall(vfs, "munmap"));
  mapping_guard.remap = reinterpret_cast<RemapSyscall>(vfs->xGetSystemCall(vfs, "mremap"));
  mapping_guard.close = reinterpret_cast<CloseSyscall>(vfs->xGetSystemCall(vfs, "close"));
  if (mapping_guard.map == nullptr || mapping_guard.unmap == nullptr || mapping_guard.close == nullptr) return;
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page > 0) mapping_guard.page = static_cast<std::uintptr_t>(page);

  struct sigaction handler{};
  handler.sa_sigaction = on_bus_fault;
  handler.sa_flags = SA_SIGINFO | SA_ONSTACK;
  ::sigemptyset(&handler.sa_mask);
  if (::sigaction(SIGBUS, nullptr, &mapping_guard.previous) != 0 || ::sigaction(SIGBUS, &handler, nullptr) != 0) return;

  // The calls are taken over only once the handler stands, mmap last, as nothing is kept before
  // it is taken; should one refuse, SQLite keeps its own.
  bool taken = vfs->xSetSystemCall(vfs, "close", reinterpret_cast<sqlite3_syscall_ptr>(guarded_close)) == SQLITE_OK;
  taken =
      taken && vfs->xSetSystemCall(vfs, "munmap", reinterpret_cast<sqlite3_syscall_ptr>(guarded_unmap)) == SQLITE_OK;
  if (taken && mapping_guard.remap != nullptr) {
    taken = vfs->xSetSystemCall(vfs, "mremap", reinterpret_cast<sqlite3_syscall_ptr>(guarded_remap)) == SQLITE_OK;
  }
  taken = taken && vfs->xSetSystemCall(vfs, "mmap", reinterpret_cast<sqlite3_syscall_ptr>(guarded_map)) == SQLITE_OK;
  if (!taken) {
    for (const char* call : {"mmap", "mremap", "munmap", "close"})
      velk::ignore(vfs->xSetSystemCall(vfs, call, nullptr), "a call the file layer does not know keeps its own");
    return;
  }
  mapping_guard.installed = true;
}

}  // namespace

bool guard_mapped_reads() {
  std::call_once(guard_installing, install_guard);
  return mapping_guard.installed;
}

std::uint64_t mapped_pages_lost() { return mapping_guard.lost.load(std::memory_order_relaxed); }

void unmap_kept_mappings() {
  std::scoped_lock hold(mapping_guard.changing);
  for (MappedRegion& region : mapping_guard.regions) {
    if (region.start.load(std::memory_order_relaxed) != 0 && region.idle) unmap_region(region);
  }
}

}  // namespace velk::core::db
