// Whether the file an open connection writes is still the whole file at its path.
#include "core/db/files/file_still_here.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"

namespace velk::core::db {
namespace {

std::uint32_t big_endian(const unsigned char* at, int width) {
  std::uint32_t value = 0;
  for (int i = 0; i < width; ++i) value = (value << 8) | at[i];
  return value;
}

struct FileLook {
  std::uint64_t size = 0;
  bool header = false;        // the file starts with a database header
  std::uint64_t counted = 0;  // the bytes its header's page count needs, 0 when not to be trusted
  FileSeen::Header bytes{};   // its first 100 bytes, when it has a header
};

// Reads the file through SQLite's own handle, never through a descriptor of our own: closing
// another descriptor of the file would drop every lock SQLite holds on it in this process, and a
// neighbour would then take the file for unused and delete its log.
std::optional<FileLook> look_at(sqlite3_file* file) {
  if (file == nullptr || file->pMethods == nullptr) return std::nullopt;
  sqlite3_int64 size = 0;
  if (file->pMethods->xFileSize(file, &size) != SQLITE_OK || size < 0) return std::nullopt;
  FileLook look;
  look.size = static_cast<std::uint64_t>(size);
  if (size < 100) return look;
  FileSeen::Header& header = look.bytes;
  if (file->pMethods->xRead(file, header.data(), static_cast<int>(header.size()), 0) != SQLITE_OK) return look;
  if (std::memcmp(header.data(), "SQLite format 3", 16) != 0) return look;
  look.header = true;
  std::uint32_t page_size = big_endian(&header[16], 2);
  if (page_size == 1) page_size = 65536;
  const std::uint32_t pages = big_endian(&header[28], 4);
  // The page count is only to be trusted while the change counter agrees with it.
  if (pages != 0 && big_endian(&header[24], 4) == big_endian(&header[92], 4))
    look.counted = static_cast<std::uint64_t>(page_size) * pages;
  return look;
}

sqlite3_file* main_file(const Connection& db) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK) return nullptr;
  return file;
}

bool has_file(const Connection& db) {
  const char* opened = sqlite3_db_filename(db.handle(), "main");
  return opened != nullptr && *opened != '\0';
}

// Whether the connection writes the file through a log whose shared index it has mapped: only
// such a one has a header worth watching, and asking for the index of any other would make one.
bool writes_through_log(const Connection& db, KeptStatements* kept = nullptr) {
  if (sqlite3_db_readonly(db.handle(), "main") != 0) return false;
  auto mode = first_text_kept(db, kept, "PRAGMA journal_mode");
  return mode && *mode && **mode == "wal";
}

// The log's checkpoint state, read from the shared index the connection has mapped already (its
// layout is SQLite's file format for it: the first copy of the index header, whose salt is at byte
// 32, then the checkpoint information, nBackfill at byte 96 and nBackfillAttempted at byte 128, in
// the machine's own byte order). None when the connection has not mapped it.
std::optional<FileSeen::LogState> log_state(sqlite3_file* file) {
  if (file == nullptr || file->pMethods == nullptr || file->pMethods->iVersion < 2 ||
      file->pMethods->xShmMap == nullptr)
    return std::nullopt;
  void volatile* region = nullptr;
  if (file->pMethods->xShmMap(file, 0, 32 * 1024, 0, &region) != SQLITE_OK || region == nullptr) return std::nullopt;
  const auto* words = static_cast<const volatile std::uint32_t*>(region);
  FileSeen::LogState state;
  state.salt[0] = words[32 / 4];
  state.salt[1] = words[36 / 4];
  state.backfilled = words[96 / 4];
  state.attempted = words[128 / 4];
  return state;
}

// The frames in the log and those of them copied into the file, from the same shared index (mxFrame
// at byte 16 of the index header's first copy); none when the connection has not mapped it.
std::optional<std::pair<std::uint32_t, std::uint32_t>> log_frames(sqlite3_file* file) {
  const std::optional<FileSeen::LogState> state = log_state(file);
  if (!state) return std::nullopt;
  void volatile* region = nullptr;
  if (file->pMethods->xShmMap(file, 0, 32 * 1024, 0, &region) != SQLITE_OK || region == nullptr) return std::nullopt;
  return std::pair{static_cast<const volatile std::uint32_t*>(region)[16 / 4], state->backfilled};
}

// The log's index in blocks of 32 KiB, each a table of 4096 page numbers, one a frame, then its
// hash table; the first block's table starts after the index's header of 136 bytes, so holds
// fewer (SQLite's file format for the index).
constexpr std::uint32_t index_block_bytes = 32 * 1024;
constexpr std::uint32_t index_header_bytes = 136;
constexpr std::uint32_t block_frames = 4096;
constexpr std::uint32_t first_block_frames = block_frames - index_header_bytes / 4;

// The page the log's index names for `frame` (1 on), read from the shared index the connection
// has mapped; 0 when that block is not mapped.
std::uint32_t page_of_frame(sqlite3_file* file, std::uint32_t frame) {
  if (frame == 0) return 0;
  const std::uint32_t block = frame <= first_block_frames ? 0 : 1 + (frame - 1 - first_block_frames) / block_frames;
  void volatile* region = nullptr;
  if (file->pMethods->xShmMap(file, static_cast<int>(block), index_block_bytes, 0, &region) != SQLITE_OK ||
      region == nullptr)
    return 0;
  const auto* words = static_cast<const volatile std::uint32_t*>(region);
  if (block == 0) return words[index_header_bytes / 4 + frame - 1];
  return words[(frame - 1 - first_block_frames) % block_frames];
}

// The pages `body_pages` names of the file `look` found, read through SQLite's handle.
FileSeen::Body read_body(sqlite3_file* file, const FileLook& look, const FileSeen& seen,
                         const FileSeen::LogState& log) {
  FileSeen::Body body;
  body.size = look.size;
  std::uint32_t page_size = big_endian(&look.bytes[16], 2);
  if (page_size == 1) page_size = 65536;
  if (page_size < 512) return body;
  if (log.quiet() && log.backfilled > 0) {
    if (const std::uint32_t page = page_of_frame(file, log.backfilled)) seen.copied(page);
  }
  body.numbers = body_pages(look.size, page_size, seen.watched_page(), seen.last_copied());
  body.pages.resize(body.numbers.size() * page_size);
  unsigned char* at = body.pages.data();
  for (std::uint32_t page : body.numbers) {
    // A page that cannot be read whole stays zeros; its size tells a cut.
    velk::ignore(
        file->pMethods->xRead(file, at, static_cast<int>(page_size), static_cast<sqlite3_int64>(page - 1) * page_size),
        "a short read leaves zeros, read alike at every look of the same file");
    at += page_size;
  }
  return body;
}

// Whether the file was written over: `look` and the pages read now were taken after `before`, the
// log's state, which is read again on their other side.
bool written_over_since(sqlite3_file* file, const FileSeen& seen, const std::optional<FileSeen::LogState>& before,
                        const FileLook& look) {
  if (!before || !look.header) return seen.forsaken();
  const FileSeen::Body body = read_body(file, look, seen, *before);
  const auto after = log_state(file);
  if (!after) return seen.forsaken();
  return seen.written_over(look.bytes, body, *before, *after);
}

// Whether the file was written over, reading the log's state on either side of its header and
// pages.
bool header_written_over(sqlite3_file* file, const FileSeen& seen) {
  const auto before = log_state(file);
  if (!before) return seen.forsaken();
  const auto look = look_at(file);
  if (!look) return seen.forsaken();
  return written_over_since(file, seen, before, *look);
}

}  // namespace

bool FileSeen::holds_another_id(const Body& body) const {
  const std::uint32_t page = id_page_.load();
  if (watched_id_.empty() || page == 0 || body.numbers.empty()) return false;
  const std::size_t page_size = body.pages.size() / body.numbers.size();
  const auto at = std::find(body.numbers.begin(), body.numbers.end(), page);
  if (at == body.numbers.end() || page_size == 0) return false;
  const std::string_view text(reinterpret_cast<const char*>(body.pages.data()) +
                                  static_cast<std::size_t>(at - body.numbers.begin()) * page_size,
                              page_size);
  // Only a leaf of the settings' table holds their records; once the table grew past one page its
  // root holds none, and the id is looked for no more there.
  return text[0] == '\x0d' && text.find("database_id") != std::string_view::npos &&
         text.find(watched_id_) == std::string_view::npos;
}

std::vector<std::uint32_t> body_pages(std::uint64_t size, std::uint32_t page_size, std::uint32_t id_page,
                                      std::uint32_t copied_page) {
  std::vector<std::uint32_t> pages;
  if (page_size == 0) return pages;
  const std::uint64_t whole = std::min<std::uint64_t>(size / page_size, UINT32_MAX);
  for (std::uint32_t page : {std::uint32_t{1}, id_page, copied_page, static_cast<std::uint32_t>(whole)}) {
    if (page == 0 || page > whole || (!pages.empty() && page <= pages.back())) continue;
    pages.push_back(page);
  }
  return pages;
}

bool file_cut_short(const std::filesystem::path& path) {
  // A connection of its own, read-only and reading nothing through SQL, so SQLite keeps the
  // descriptor and its locks in step with any other connection to the file.
  auto looking = Connection::open(path.native(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!looking) return false;
  auto look = look_at(main_file(*looking));
  if (!look) return false;
  return !look->header || look->size < look->counted;
}

std::optional<FileSeen::Header> database_header_at(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  auto looking = Connection::open(path.native(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!looking) return std::nullopt;
  auto look = look_at(main_file(*looking));
  if (!look || !look->header) return std::nullopt;
  return look->bytes;
}

std::uint64_t size_at_opening(const Connection& db) {
  if (!has_file(db)) return 0;
  auto look = look_at(main_file(db));
  if (!look) return 0;
  // The header written by a checkpoint that never finished may count pages the file was never
  // given; the file is whole as far as both go.
  return look->counted == 0 ? 0 : std::min(look->size, look->counted);
}

bool log_copied_whole(const Connection& db) {
  if (!has_file(db) || !writes_through_log(db)) return false;
  const auto frames = log_frames(main_file(db));
  return frames && frames->first == frames->second;
}

std::optional<std::uint64_t> file_size_now(const Connection& db) {
  if (!has_file(db)) return std::nullopt;
  auto look = look_at(main_file(db));
  if (!look) return std::nullopt;
  return look->size;
}

bool take_header(const Connection& db, const FileSeen& seen) {
  if (!has_file(db) || !writes_through_log(db)) return seen.forsaken();
  const bool over = header_written_over(main_file(db), seen);
  seen.settle_marks();
  return over;
}

std::optional<FileGone> file_left_its_path(const Connection& db, const FileSeen& seen, KeptStatements* kept) {
  if (!has_file(db)) return std::nullopt;
  // What was seen is taken before the file is looked at: a checkpoint beside the commit grows the
  // file and says so at any moment, and a size it saw after this look could only be larger than
  // the one looked at, never a cut.
  const std::uint64_t seen_before = seen.bytes();
  int moved = 0;
  if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0)
    return FileGone::moved;
  sqlite3_file* file = main_file(db);
  // One look serves the size, the header and what was written over: for the last it is taken
  // after the log's state, which is read again after the pages.
  const bool through_log = writes_through_log(db, kept);
  const std::optional<FileSeen::LogState> before = through_log ? log_state(file) : std::nullopt;
  auto look = look_at(file);
  if (!look) return std::nullopt;
  // An empty file is a new one no page has been checkpointed into yet.
  if (look->size > 0 && !look->header) return FileGone::cut_short;
  if (through_log && written_over_since(file, seen, before, *look)) return FileGone::written_over;
  if (look->size < seen_before) return FileGone::cut_short;
  seen.saw(look->size);
  return std::nullopt;
}

}  // namespace velk::core::db
