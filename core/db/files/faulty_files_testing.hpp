// A file layer under SQLite that fails the files on purpose, as disks and people do: at a chosen
// write or sync of the database file or its log it answers with a full disk or an I/O error, writes
// only part of what it was given, or runs a step of the test's own; it can leave the disk a number
// of bytes of room, past which every write finds it full; and it can say the database file moved. It lies over the
// system's own layer and passes everything else through, so the files stay real files (tests only).
//
// It also cuts the power, as the crash tests of SQLite itself model one: it keeps, for every file
// opened through it (the database, its log, a rollback journal, any other file with a name; the
// shared memory is not on the disk's side of a cut), what the disk is sure to hold, the file as of
// its last sync, and the last write since. At a chosen write or sync, or when the test says, the
// power goes: that call and every later write, sync, truncation or deletion answers an I/O error, so
// the engine stops where it is. Once the test has let the engine go, the layer lays each file down
// as the disk would hold it when the power returns: as of its last sync (a file made and never
// synced is there and empty, the harsh case; the folder is taken as synced, so a name made or
// removed stays so), or with the last write since torn after its first sector; the shared memory is gone.
// A name that the program moved a file away from, or put another file at, outside SQLite (a finished
// copy renamed into place, which flushes it first) holds what the move left there.
#pragma once

#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/expected.hpp"

namespace velk::core::testing {

// The shared memory beside a database's log is grown by a write of its own file; on a full disk
// SQLite's own layer answers that as an I/O error, with the system's "no room left" behind it.
// `any`: a plan counts the calls to every file, or of both kinds, together.
enum class FaultyFile { database, log, shared_memory, any };
enum class FaultyCall { write, sync, any };

enum class Fault {
  full,         // no room left: a write past the file's end, or a size hint that would grow the file,
                // answers SQLITE_FULL; a write over what the file already holds goes through
  io_error,     // every such call answers SQLITE_IOERR_WRITE or SQLITE_IOERR_FSYNC
  short_write,  // as full, but half of a write past the end is written first
};

// What the disk holds of each file when the power returns.
enum class AfterCut {
  synced,           // the file as of its last sync: every write since is lost
  last_write_torn,  // as synced, with the first sector (512 bytes) of the last write since on it
};

// What the layer does at the calls of one kind to one file (a size hint counts as a write): it
// counts them from the moment it is armed, and from the `at`-th on (1: the next one) answers with
// `fault`, for `times` failed calls (0: until it is cleared).
struct FaultPlan {
  FaultyFile file = FaultyFile::database;
  FaultyCall call = FaultyCall::write;
  int at = 1;
  Fault fault = Fault::full;
  int times = 0;
};

// Put in place as the default file layer for as long as it lives; one at a time. Every
// connection opened meanwhile goes through it, the engine's, its checkpoints' and its lanes' alike,
// and is closed before it goes (a fixture that holds one beside an engine lets the engine go first).
class FaultyFiles {
 public:
  FaultyFiles() {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "velk-faulty";
    vfs_.pAppData = this;
    vfs_.szOsFile = static_cast<int>(sizeof(Wrapped)) + real_->szOsFile;
    vfs_.xOpen = &FaultyFiles::open;
    vfs_.xDelete = [](sqlite3_vfs* v, const char* name, int sync) {
      FaultyFiles& me = self(v);
      std::lock_guard hold(me.power_);
      if (me.cut_) return SQLITE_IOERR_DELETE;
      const int rc = me.real_->xDelete(me.real_, name, sync);
      if (auto it = me.kept_.find(name); it != me.kept_.end() && (rc == SQLITE_OK || rc == SQLITE_IOERR_DELETE_NOENT))
        it->second = Kept{
            .gone = true, .database = false, .log = false, .device = 0, .inode = 0, .synced = {}, .last_write = {}};
      return rc;
    };
    vfs_.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* out) {
      return self(v).real_->xAccess(self(v).real_, name, flags, out);
    };
    vfs_.xFullPathname = [](sqlite3_vfs* v, const char* name, int n, char* out) {
      return self(v).real_->xFullPathname(self(v).real_, name, n, out);
    };
    EXPECT_EQ(sqlite3_vfs_register(&vfs_, 1), SQLITE_OK);
  }
  ~FaultyFiles() {
    EXPECT_EQ(open_files_.load(), 0) << "a file opened through the layer is still open as it goes";
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
  }
  FaultyFiles(const FaultyFiles&) = delete;
  FaultyFiles& operator=(const FaultyFiles&) = delete;

  void arm(FaultPlan plan) {
    std::lock_guard hold(mutex_);
    plan_ = plan;
    armed_ = true;
    seen_ = 0;
    made_ = 0;
  }
  // The disk has `room` bytes left for the database and its log together, as on a file system that
  // writes anew what it changes (copy on write), where a write over bytes a file already holds
  // needs room of its own too: past them every write answers SQLITE_FULL, and so does a size hint
  // that would grow a file by more, until cleared. Beside a plan, or alone.
  void leave_room(sqlite3_int64 room) {
    std::lock_guard hold(mutex_);
    room_ = room;
    made_ = 0;
  }
  // The disk has room again: every call goes through.
  void clear() {
    std::lock_guard hold(mutex_);
    armed_ = false;
    room_.reset();
  }
  // How many calls the plan has failed since it was armed.
  int faults_made() {
    std::lock_guard hold(mutex_);
    return made_;
  }
  // Whether the database file reports that it left its path (SQLITE_FCNTL_HAS_MOVED).
  void say_moved(bool moved) { moved_ = moved; }

  // The power goes at the `call`-th write, truncation or sync of any file from now on (1: the next one).
  void cut_power_at(int call) {
    std::lock_guard hold(power_);
    cut_at_ = call;
    calls_ = 0;
  }
  // The power goes now.
  void cut_power() {
    std::lock_guard hold(power_);
    cut_ = true;
  }
  bool power_is_cut() {
    std::lock_guard hold(power_);
    return cut_;
  }
  // The writes, truncations and syncs counted since cut_power_at, the one the power went at among them.
  int calls_counted() {
    std::lock_guard hold(power_);
    return calls_;
  }
  // How many syncs of a log went through so far: a commit acknowledged before one is on the disk.
  int log_syncs() {
    std::lock_guard hold(power_);
    return log_syncs_;
  }
  // Once every connection is closed: lays each file down as the disk holds it after the cut, removes
  // the shared memory beside each database, and lets the power back on with nothing counted.
  void bring_power_back(AfterCut after) {
    std::lock_guard hold(power_);
    for (const auto& [name, kept] : kept_) {
      std::error_code ignored;
      if (kept.gone) {
        std::filesystem::remove(name, ignored);
        continue;
      }
      if (!same_file(name, kept)) continue;
      std::string bytes = kept.synced;
      if (after == AfterCut::last_write_torn && kept.last_write) {
        const auto& [offset, sector] = *kept.last_write;
        const std::size_t at = static_cast<std::size_t>(offset);
        if (bytes.size() < at + sector.size()) bytes.resize(at + sector.size(), '\0');
        bytes.replace(at, sector.size(), sector);
      }
      std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
      if (kept.database) std::filesystem::remove(name + "-shm", ignored);
    }
    kept_.clear();
    cut_ = false;
    cut_at_ = 0;
    calls_ = 0;
  }

  // Runs before each write to the database file, with its offset and length, on the writing
  // thread, outside the layer's lock: a test holds a checkpoint midway here.
  std::function<void(const void* data, sqlite3_int64 offset, int amount)> before_database_write;

 private:
  // What a cut leaves of one file. The layer's lock (`power_`) is held around each write and sync of
  // a kept file, so what a sync keeps is exactly what was written before it.
  struct Kept {
    bool gone = false;
    bool database = false;
    bool log = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string synced;
    std::optional<std::pair<sqlite3_int64, std::string>> last_write;  // its offset and first sector
  };

  struct Wrapped {
    sqlite3_file base;
    FaultyFiles* owner;
    FaultyFile file;
    bool watched;
    Kept* kept;  // what the disk holds of the file, for a power cut; none for a file of no name
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };

  // Counts a write, truncation or sync of a kept file; whether the power is (now) cut for it.
  bool power_gone_at_call() {
    if (cut_) return true;
    if (cut_at_ == 0) return false;
    if (++calls_ >= cut_at_) cut_ = true;
    return cut_;
  }
  static std::string whole_file(sqlite3_file* real) {
    sqlite3_int64 size = 0;
    if (real->pMethods->xFileSize(real, &size) != SQLITE_OK || size <= 0) return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (real->pMethods->xRead(real, bytes.data(), static_cast<int>(size), 0) != SQLITE_OK) ADD_FAILURE() << "unread";
    return bytes;
  }
  // Whether the name still holds the file the entry keeps, not one moved there outside SQLite.
  static bool same_file(const std::string& name, const Kept& kept) {
    struct stat info{};
    return ::stat(name.c_str(), &info) == 0 && info.st_dev == kept.device && info.st_ino == kept.inode;
  }
  // The file's entry, made at its first opening, or again once another file lies at its name: what
  // is already on the disk was synced before the layer saw it (empty for a file this opening makes).
  Kept* keep(const char* name, int flags, sqlite3_file* real) {
    if (name == nullptr || (flags & SQLITE_OPEN_DELETEONCLOSE) != 0) return nullptr;
    std::lock_guard hold(power_);
    auto [it, made] = kept_.try_emplace(name);
    if (made || it->second.gone || !same_file(name, it->second)) {
      struct stat info{};
      velk::ignore(::stat(name, &info), "a file SQLite has just opened is there; a failure keeps no place for it");
      it->second = Kept{.gone = false,
                        .database = (flags & SQLITE_OPEN_MAIN_DB) != 0,
                        .log = (flags & SQLITE_OPEN_WAL) != 0,
                        .device = info.st_dev,
                        .inode = info.st_ino,
                        .synced = whole_file(real),
                        .last_write = {}};
    }
    return &it->second;
  }

  static FaultyFiles& self(sqlite3_vfs* v) { return *static_cast<FaultyFiles*>(v->pAppData); }
  static Wrapped& wrapped(sqlite3_file* f) { return *reinterpret_cast<Wrapped*>(f); }

  // The fault for this call, if the plan says so; counts the call. `grows`: whether the call needs
  // room the file does not have yet.
  std::optional<Fault> fault_for(FaultyFile file, FaultyCall call, bool grows) {
    std::lock_guard hold(mutex_);
    if (!armed_ || (plan_.file != FaultyFile::any && plan_.file != file) ||
        (plan_.call != FaultyCall::any && plan_.call != call))
      return std::nullopt;
    ++seen_;
    if (seen_ < plan_.at) return std::nullopt;
    if (plan_.times > 0 && made_ >= plan_.times) return std::nullopt;
    if (plan_.fault != Fault::io_error && !grows) return std::nullopt;
    ++made_;
    return plan_.fault;
  }
  // Whether `amount` bytes more find no room on the disk; a write that finds room uses it up.
  bool out_of_room(sqlite3_int64 amount, bool uses) {
    std::lock_guard hold(mutex_);
    if (!room_) return false;
    if (amount > *room_) {
      ++made_;
      return true;
    }
    if (uses) *room_ -= amount;
    return false;
  }
  static bool past_end(sqlite3_file* real, sqlite3_int64 end) {
    sqlite3_int64 size = 0;
    return real->pMethods->xFileSize(real, &size) != SQLITE_OK || end > size;
  }

  static int open(sqlite3_vfs* v, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
    FaultyFiles& me = self(v);
    Wrapped& w = wrapped(f);
    w.owner = &me;
    w.watched = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL)) != 0;
    w.file = (flags & SQLITE_OPEN_WAL) != 0 ? FaultyFile::log : FaultyFile::database;
    w.base.pMethods = nullptr;
    w.kept = nullptr;
    const int rc = me.real_->xOpen(me.real_, name, w.real(), flags, out_flags);
    if (w.real()->pMethods == nullptr) return rc;
    if (rc == SQLITE_OK) w.kept = me.keep(name, flags, w.real());
    me.methods_from(w.real()->pMethods);
    w.base.pMethods = &me.methods_;
    ++me.open_files_;
    return rc;
  }

  void methods_from(const sqlite3_io_methods* real) {
    std::call_once(methods_made_, [&] {
      methods_ = *real;
      methods_.xClose = [](sqlite3_file* f) {
        Wrapped& w = wrapped(f);
        const int rc = w.real()->pMethods->xClose(w.real());
        w.base.pMethods = nullptr;
        --w.owner->open_files_;
        return rc;
      };
      methods_.xRead = [](sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
        return wrapped(f).real()->pMethods->xRead(wrapped(f).real(), out, amount, offset);
      };
      methods_.xWrite = [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
        Wrapped& w = wrapped(f);
        sqlite3_file* real = w.real();
        if (w.watched && w.file == FaultyFile::database && w.owner->before_database_write)
          w.owner->before_database_write(data, offset, amount);
        if (w.watched && w.owner->out_of_room(amount, true)) return SQLITE_FULL;
        if (w.watched) {
          if (auto fault = w.owner->fault_for(w.file, FaultyCall::write, past_end(real, offset + amount))) {
            if (*fault == Fault::io_error) return SQLITE_IOERR_WRITE;
            if (*fault == Fault::short_write)
              velk::ignore(real->pMethods->xWrite(real, data, amount / 2, offset),
                           "the short write is the fault planted; what it wrote is what the test reads");
            return SQLITE_FULL;
          }
        }
        if (w.kept == nullptr) return real->pMethods->xWrite(real, data, amount, offset);
        std::lock_guard hold(w.owner->power_);
        if (w.owner->power_gone_at_call()) return SQLITE_IOERR_WRITE;
        const int rc = real->pMethods->xWrite(real, data, amount, offset);
        w.kept->last_write.emplace(offset, std::string(static_cast<const char*>(data), std::min(amount, 512)));
        return rc;
      };
      methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        Wrapped& w = wrapped(f);
        if (w.kept == nullptr) return w.real()->pMethods->xTruncate(w.real(), size);
        std::lock_guard hold(w.owner->power_);
        if (w.owner->power_gone_at_call()) return SQLITE_IOERR_TRUNCATE;
        return w.real()->pMethods->xTruncate(w.real(), size);
      };
      methods_.xSync = [](sqlite3_file* f, int flags) {
        Wrapped& w = wrapped(f);
        if (w.watched) {
          if (auto fault = w.owner->fault_for(w.file, FaultyCall::sync, true))
            return *fault == Fault::io_error ? SQLITE_IOERR_FSYNC : SQLITE_FULL;
        }
        if (w.kept == nullptr) return w.real()->pMethods->xSync(w.real(), flags);
        std::lock_guard hold(w.owner->power_);
        if (w.owner->power_gone_at_call()) return SQLITE_IOERR_FSYNC;
        const int rc = w.real()->pMethods->xSync(w.real(), flags);
        if (rc != SQLITE_OK) return rc;
        w.kept->synced = whole_file(w.real());
        w.kept->last_write.reset();
        if (w.kept->log) ++w.owner->log_syncs_;
        return rc;
      };
      methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        return wrapped(f).real()->pMethods->xFileSize(wrapped(f).real(), size);
      };
      methods_.xLock = [](sqlite3_file* f, int lock) {
        return wrapped(f).real()->pMethods->xLock(wrapped(f).real(), lock);
      };
      methods_.xUnlock = [](sqlite3_file* f, int lock) {
        return wrapped(f).real()->pMethods->xUnlock(wrapped(f).real(), lock);
      };
      methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return wrapped(f).real()->pMethods->xCheckReservedLock(wrapped(f).real(), out);
      };
      methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        Wrapped& w = wrapped(f);
        if (op == SQLITE_FCNTL_HAS_MOVED && w.watched && w.file == FaultyFile::database && w.owner->moved_.load()) {
          *static_cast<int*>(arg) = 1;
          return SQLITE_OK;
        }
        if (op == SQLITE_FCNTL_SIZE_HINT && w.kept != nullptr && w.owner->power_is_cut()) return SQLITE_IOERR_WRITE;
        if (op == SQLITE_FCNTL_SIZE_HINT && w.watched) {
          const sqlite3_int64 hint = *static_cast<sqlite3_int64*>(arg);
          const bool grows = past_end(w.real(), hint);
          sqlite3_int64 size = 0;
          if (grows && w.real()->pMethods->xFileSize(w.real(), &size) == SQLITE_OK &&
              w.owner->out_of_room(hint - size, false))
            return SQLITE_FULL;
          if (auto fault = w.owner->fault_for(w.file, FaultyCall::write, grows))
            return *fault == Fault::io_error ? SQLITE_IOERR_WRITE : SQLITE_FULL;
        }
        return w.real()->pMethods->xFileControl(w.real(), op, arg);
      };
      methods_.xSectorSize = [](sqlite3_file* f) {
        return wrapped(f).real()->pMethods->xSectorSize(wrapped(f).real());
      };
      methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
        return wrapped(f).real()->pMethods->xDeviceCharacteristics(wrapped(f).real());
      };
      methods_.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        Wrapped& w = wrapped(f);
        sqlite3_file* real = w.real();
        if (w.watched && extend != 0) {
          // Only a region not there yet grows the file.
          const int rc = real->pMethods->xShmMap(real, region, size, 0, out);
          if (rc != SQLITE_OK || *out != nullptr) return rc;
          if (auto fault = w.owner->fault_for(FaultyFile::shared_memory, FaultyCall::write, true)) {
            // As the system's layer answers: the error number is read back through the file system.
            errno = *fault == Fault::io_error ? EIO : ENOSPC;
            return SQLITE_IOERR_SHMSIZE;
          }
        }
        return real->pMethods->xShmMap(real, region, size, extend, out);
      };
      methods_.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
        return wrapped(f).real()->pMethods->xShmLock(wrapped(f).real(), offset, n, flags);
      };
      methods_.xShmBarrier = [](sqlite3_file* f) { wrapped(f).real()->pMethods->xShmBarrier(wrapped(f).real()); };
      methods_.xShmUnmap = [](sqlite3_file* f, int drop) {
        return wrapped(f).real()->pMethods->xShmUnmap(wrapped(f).real(), drop);
      };
      methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
        return wrapped(f).real()->pMethods->xFetch(wrapped(f).real(), offset, amount, out);
      };
      methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* at) {
        return wrapped(f).real()->pMethods->xUnfetch(wrapped(f).real(), offset, at);
      };
    });
  }

  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
  sqlite3_io_methods methods_{};
  std::once_flag methods_made_;
  std::mutex mutex_;
  FaultPlan plan_;
  bool armed_ = false;
  int seen_ = 0;
  int made_ = 0;
  std::optional<sqlite3_int64> room_;
  std::atomic<bool> moved_{false};
  std::atomic<int> open_files_{0};
  std::mutex power_;  // guards what follows
  std::map<std::string, Kept> kept_;
  bool cut_ = false;
  int cut_at_ = 0;
  int calls_ = 0;
  int log_syncs_ = 0;
};

}  // namespace velk::core::testing
