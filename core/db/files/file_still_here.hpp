// Whether the file an open connection writes is still the whole file at its path.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/db/sqlite/connection.hpp"

namespace velk::core::db {

class KeptStatements;

enum class FileGone {
  moved,         // deleted, renamed away, or replaced by another file under the same name
  written_over,  // another file copied over this one where it lies
  cut_short,     // the file at the path is shorter than this program has seen it, or holds no header
};

// What this program has seen of an open database file, against which a commit tells a file that
// was cut or written over from one that a checkpoint is writing. Shared by the engine's commit
// check, its checkpoints and its read lanes; seen from several threads.
//
// Its size: in WAL mode the file changes only by checkpoints, and this program never makes a
// database smaller (it never vacuums a live file, and auto-vacuum stays off), so a checkpoint only
// ever grows the file or leaves it as it was, and a size below one already seen is a cut made by
// someone else. The header's page count says nothing of that: a checkpoint writes the first page,
// with the new count, before the pages that grow the file, and a checkpoint the disk cut off (full)
// leaves the count ahead of the file while every page past it is still safe in the log.
//
// Its first 100 bytes and what it holds, with the state of the log's checkpoints they were read
// beside: every checkpoint, of any connection in any process, notes in the log's shared index that
// it is about to copy frames before it writes a page, and how far it got once done. So while that
// state stays as it was, and no checkpoint is midway, the file stays as it was too, byte for byte
// and in size; a file that changed all the same was written by someone who is not SQLite: another
// file copied over this one in place. The header alone does not tell: in WAL mode SQLite leaves it
// as it was at most commits, and two databases made by the same steps share it. So beside it are
// kept whole pages the file holds (`Body`): the first, the one the database's id lies on (named
// by `watch_page`), the one the last checkpoint copied last (the last commit's highest page) and
// the file's last; another database has another id, and an older copy of this one lacks what was
// written since.
//
// The last header taken, with its log's salt, is what the file holds beside its log: it is handed
// to whoever keeps it outside the process (`keep_marks_with`), so that an opening after a crash can
// tell the file this log was written onto from another put in its place.
class FileSeen {
 public:
  using Header = std::array<unsigned char, 100>;
  // The file's size and the pages `body_pages` names, as read beside the header.
  struct Body {
    std::uint64_t size = 0;
    std::vector<std::uint32_t> numbers;  // the pages read, in order
    std::vector<unsigned char> pages;
    bool operator==(const Body&) const = default;
  };
  // The log's checkpoint state in its shared index: its salt, the frames copied into the file and
  // the frames a checkpoint set out to copy.
  struct LogState {
    std::uint32_t salt[2] = {0, 0};
    std::uint32_t backfilled = 0;
    std::uint32_t attempted = 0;
    bool operator==(const LogState&) const = default;
    // No checkpoint midway, nor one the disk or a crash cut off.
    bool quiet() const { return attempted == backfilled; }
  };

  void saw(std::uint64_t size) const {
    for (std::uint64_t now = bytes_.load(); now < size && !bytes_.compare_exchange_weak(now, size);) {
    }
  }
  std::uint64_t bytes() const { return bytes_.load(); }

  // The page the database's id lies on, read beside the header from now on; 0 for none. With the
  // id, a look at any moment (a checkpoint midway, the log started over since the last look) finds
  // another database copied over this one: a checkpoint writes that page whole, so every version of
  // it the file holds, while the page holds the settings' records, holds this id.
  void watch_page(std::uint32_t page, std::string id = {}) const {
    {
      std::lock_guard hold(mutex_);
      watched_id_ = std::move(id);
    }
    id_page_.store(page);
  }
  std::uint32_t watched_page() const { return id_page_.load(); }
  // The page of the last frame a checkpoint copied into the file, as the log's index names it:
  // kept across the log's rounds, whose index forgets it when the log starts over.
  void copied(std::uint32_t page) const { copied_page_.store(page); }
  std::uint32_t last_copied() const { return copied_page_.load(); }

  // Takes `header` and `body`, read between `before` and `after`, for the file's own when both show
  // the same quiet log. Whether it was written over: the log is quiet and as it was when the last
  // look was taken, and the header or the pages are not those, or the file grew. A file that only
  // got shorter, its header kept, is left to the size's check, which tells a cut. Once written
  // over, always.
  bool written_over(const Header& header, const Body& body, const LogState& before, const LogState& after) const {
    std::lock_guard hold(mutex_);
    if (forsaken_) return true;
    if (holds_another_id(body)) forsaken_ = true;
    if (forsaken_) return true;
    if (before != after || !after.quiet()) return false;
    if (mark_ && mark_->log == after) {
      if (mark_->header != header || body.size > mark_->body.size) forsaken_ = true;
      // The same header on fewer bytes is what a cut leaves, which the size's check tells; pages
      // named apart (beside a look that learnt of a newer checkpoint) are not weighed.
      else if (body.size == mark_->body.size && body.numbers == mark_->body.numbers && body != mark_->body)
        forsaken_ = true;
      if (forsaken_ || body.size < mark_->body.size) return forsaken_;
      if (body.numbers == mark_->body.numbers) return false;
    }
    mark_ = Mark{header, body, after};
    if (keeper_) keeper_(header, after);
    return false;
  }
  // Whether the file was found written over: nothing more is written into it.
  bool forsaken() const {
    std::lock_guard hold(mutex_);
    return forsaken_;
  }

  // Each new header taken, with the log's state beside it, goes to `keep` (on the thread that took
  // it, under this object's lock, so the last one kept is the last one taken); the one taken last
  // goes at once. `settle` makes what was kept durable: it runs outside the lock, after the look
  // that follows each checkpoint (`take_header`), so a commit's own look never waits on a disk's
  // sync, and the mark is durable by the time a checkpoint has made the log's frames so.
  using MarkKeeper = std::function<void(const Header&, const LogState&)>;
  using MarkSettler = std::function<void()>;
  void keep_marks_with(MarkKeeper keep, MarkSettler settle = {}) const {
    {
      std::lock_guard hold(mutex_);
      keeper_ = std::move(keep);
      settler_ = std::move(settle);
      if (keeper_ && mark_) keeper_(mark_->header, mark_->log);
    }
    settle_marks();
  }
  void settle_marks() const {
    MarkSettler settle;
    {
      std::lock_guard hold(mutex_);
      settle = settler_;
    }
    if (settle) settle();
  }
  // The side files the engine's stop set aside go to `keep`, so that the next opening names them.
  using AsideKeeper = std::function<void(const std::vector<std::filesystem::path>&)>;
  void keep_set_aside_with(AsideKeeper keep) const {
    std::lock_guard hold(mutex_);
    aside_keeper_ = std::move(keep);
  }
  void tell_set_aside(const std::vector<std::filesystem::path>& aside) const {
    std::lock_guard hold(mutex_);
    if (aside_keeper_ && !aside.empty()) aside_keeper_(aside);
  }

 private:
  struct Mark {
    Header header;
    Body body;
    LogState log;
  };
  // Whether the watched page, as `body` read it, holds the settings' records with another id.
  bool holds_another_id(const Body& body) const;
  mutable std::atomic<std::uint64_t> bytes_{0};
  mutable std::atomic<std::uint32_t> id_page_{0};
  mutable std::atomic<std::uint32_t> copied_page_{0};
  mutable std::mutex mutex_;
  mutable std::optional<Mark> mark_;
  mutable std::string watched_id_;
  mutable bool forsaken_ = false;
  mutable MarkKeeper keeper_;
  mutable MarkSettler settler_;
  mutable AsideKeeper aside_keeper_;
};

// The pages of a file of `size` bytes, pages of `page_size`, that a look reads beside its header:
// the first, `id_page`, `copied_page` and the last, those the file holds, each once, in order.
std::vector<std::uint32_t> body_pages(std::uint64_t size, std::uint32_t page_size, std::uint32_t id_page,
                                      std::uint32_t copied_page);

// Takes the header the connection's file has now, beside its log's state, for the file's own (as
// after a checkpoint of this program's); says whether it was written over meanwhile.
bool take_header(const Connection& db, const FileSeen& seen);

// The size the file had when `db` first read it, as far as its own header vouches for it: the
// floor to start from. 0 for a connection with no file.
std::uint64_t size_at_opening(const Connection& db);

// Whether every frame of the connection's log is in the file, as the log's shared index says now
// (an empty log too); false for a connection that writes through no log or has not read the file.
bool log_copied_whole(const Connection& db);

// The size of the connection's main file now, through SQLite's own handle; none without a file.
std::optional<std::uint64_t> file_size_now(const Connection& db);

// SQLite goes on writing into a file that was deleted or cut short while open, and every commit
// looks fine until the next open finds nothing or a malformed file; a commit is acknowledged only
// after this finds nothing wrong: the file is still the one at its path (SQLITE_FCNTL_HAS_MOVED,
// which compares its identity with the path's), it still starts with a database header, that header
// was not written over (FileSeen), and it is no shorter than `seen` has seen it; `seen` takes what
// it finds. A connection with no file
// (":memory:") is never gone. Never waits: nothing another connection of this program does
// midway makes the file look cut. With `kept`, the connection's journal mode is asked through a
// statement kept there, as every commit asks it.
std::optional<FileGone> file_left_its_path(const Connection& db, const FileSeen& seen, KeptStatements* kept = nullptr);

// The first 100 bytes of the file at `path` when it starts with a database header; none without a
// file or such a header. Read through a connection that runs no SQL, so no log is replayed.
std::optional<FileSeen::Header> database_header_at(const std::filesystem::path& path);

// Whether the file at `path` holds fewer pages than its own header counts, or no whole header:
// what a cut leaves, which SQLite reads as a malformed file. Reads only the first 100 bytes. Only
// for a file being opened: while a checkpoint runs the count is ahead of the file too.
bool file_cut_short(const std::filesystem::path& path);

}  // namespace velk::core::db
