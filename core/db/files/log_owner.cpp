// Whose the write-ahead log beside a database file is.
#include "core/db/files/log_owner.hpp"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/db/files/open_database.hpp"
#include "core/db/files/owned_descriptor.hpp"
#include "core/db/files/side_files.hpp"
#include "core/value/text/text_routines.hpp"

namespace velk::core::db {
namespace {

constexpr std::size_t log_header_bytes = 32;
constexpr std::size_t frame_header_bytes = 24;
constexpr std::size_t max_id_bytes = 64;

std::uint32_t log_word(const unsigned char* at, bool big) {
  if (big) return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
  return (std::uint32_t{at[3]} << 24) | (std::uint32_t{at[2]} << 16) | (std::uint32_t{at[1]} << 8) | at[0];
}

// The log file's header as SQLite takes it: the magic and version it knows, a page size it could
// have written, and the header's own checksum. A log whose header fails any of them is one SQLite
// reads as empty and starts anew, so it holds nothing to judge.
struct LogHead {
  std::array<unsigned char, 8> salt{};
  std::uint32_t page_size = 0;
  bool big = false;  // the byte order the checksums' words are read in
  std::uint32_t sums[2] = {0, 0};
};

// Adds `bytes` (a multiple of 8 long) to the running checksum `sums`, as SQLite sums its log.
void add_to_sums(const unsigned char* bytes, std::size_t size, bool big, std::uint32_t (&sums)[2]) {
  for (std::size_t at = 0; at + 8 <= size; at += 8) {
    sums[0] += log_word(bytes + at, big) + sums[1];
    sums[1] += log_word(bytes + at + 4, big) + sums[0];
  }
}

std::optional<LogHead> read_log_head(int fd) {
  unsigned char bytes[log_header_bytes];
  if (::pread(fd, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return std::nullopt;
  const std::uint32_t magic = log_word(bytes, true);
  if (magic != 0x377f0682 && magic != 0x377f0683) return std::nullopt;
  if (log_word(bytes + 4, true) != 3007000) return std::nullopt;
  const std::uint32_t page_size = log_word(bytes + 8, true);
  if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0) return std::nullopt;
  LogHead head;
  // The checksum's words are read in the byte order the magic's last bit names.
  head.big = (magic & 1) != 0;
  add_to_sums(bytes, 24, head.big, head.sums);
  if (head.sums[0] != log_word(bytes + 24, true) || head.sums[1] != log_word(bytes + 28, true)) return std::nullopt;
  std::memcpy(head.salt.data(), bytes + 16, head.salt.size());
  head.page_size = page_size;
  return head;
}

// One frame of the log's current round: the page it holds a copy of, the database's size in pages
// after its commit when it ends one (0 for a frame within a commit), and where its copy lies.
struct Frame {
  std::uint32_t page = 0;
  std::uint32_t commit_size = 0;
  std::uint64_t at = 0;
};

// The frames SQLite replays of the log's current round: from its start, each carrying the round's
// salt and a checksum that follows on from the one before, up to the last that ends a commit. A
// frame of another salt is left from an earlier round, and one whose checksum fails was cut off
// mid-write; SQLite reads nothing from either on, nor anything after the last whole commit.
std::vector<Frame> read_round(int fd, LogHead head) {
  std::vector<Frame> frames;
  std::size_t committed = 0;
  std::vector<unsigned char> frame(frame_header_bytes + head.page_size);
  const std::uint64_t step = frame.size();
  for (std::uint64_t at = log_header_bytes;; at += step) {
    if (::pread(fd, frame.data(), frame.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(frame.size())) break;
    if (std::memcmp(frame.data() + 8, head.salt.data(), head.salt.size()) != 0) break;
    const std::uint32_t page = log_word(frame.data(), true);
    if (page == 0) break;
    add_to_sums(frame.data(), 8, head.big, head.sums);
    add_to_sums(frame.data() + frame_header_bytes, head.page_size, head.big, head.sums);
    if (head.sums[0] != log_word(frame.data() + 16, true) || head.sums[1] != log_word(frame.data() + 20, true)) break;
    frames.push_back(Frame{page, log_word(frame.data() + 4, true), at + frame_header_bytes});
    if (frames.back().commit_size != 0) committed = frames.size();
  }
  frames.resize(committed);
  return frames;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads `digits` (two lower-case hexadecimal digits a byte) into `out`; false on anything else.
bool read_hex(std::string_view digits, unsigned char* out) {
  if (digits.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = hex_value(digits[i]);
    const int low = hex_value(digits[i + 1]);
    if (high < 0 || low < 0) return false;
    out[i / 2] = static_cast<unsigned char>(high * 16 + low);
  }
  return true;
}

// Reads exactly N bytes of hexadecimal at the start of `text`, then one `end` character.
template <std::size_t N>
bool take_hex(std::string_view& text, std::array<unsigned char, N>& bytes, char end) {
  if (text.size() < 2 * N + 1 || text[2 * N] != end || !read_hex(text.substr(0, 2 * N), bytes.data())) return false;
  text.remove_prefix(2 * N + 1);
  return true;
}

std::span<const std::uint8_t> id_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// What the file holds as its last checkpoint left it, read without its log: an immutable
// connection reads the file alone, takes no locks and writes nothing beside it.
struct FileAlone {
  std::optional<std::string> id;          // the database's id; none when it cannot be read
  std::uint32_t id_page = 0;              // the root page of its own table of settings, where the id lies
  std::vector<unsigned char> first_page;  // its first page whole; empty when it cannot be read
};

FileAlone read_file_alone(const std::filesystem::path& database, std::uint32_t page_size) {
  FileAlone file;
  auto alone = Connection::open(read_only_uri(database, true), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  if (!alone) return file;
  if (auto id = read_database_id(*alone); id && *id && !(*id)->empty()) file.id = **id;
  auto root = alone->first_int64("SELECT rootpage FROM sqlite_schema WHERE name = '_sys_meta'");
  if (root && *root && **root > 1 && **root <= UINT32_MAX) file.id_page = static_cast<std::uint32_t>(**root);
  // Through SQLite's own handle of the file, so no descriptor of ours closes under its locks.
  sqlite3_file* handle = nullptr;
  if (sqlite3_file_control(alone->handle(), "main", SQLITE_FCNTL_FILE_POINTER, &handle) == SQLITE_OK &&
      handle != nullptr && handle->pMethods != nullptr) {
    file.first_page.resize(page_size);
    if (handle->pMethods->xRead(handle, file.first_page.data(), static_cast<int>(page_size), 0) != SQLITE_OK)
      file.first_page.clear();
  }
  return file;
}

std::uint32_t header_word(const unsigned char* header, std::size_t at) { return log_word(header + at, true); }

// Where a header's page count is to be trusted: SQLite writes it beside the change counter and
// trusts it only while the "valid for" word beside it agrees.
std::optional<std::uint32_t> counted_pages(const unsigned char* header) {
  const std::uint32_t pages = header_word(header, 28);
  if (pages == 0 || header_word(header, 24) != header_word(header, 92)) return std::nullopt;
  return pages;
}

std::optional<std::vector<unsigned char>> copy_in_log(int fd, const Frame& frame, std::size_t bytes) {
  std::vector<unsigned char> copy(bytes);
  if (::pread(fd, copy.data(), copy.size(), static_cast<off_t>(frame.at)) != static_cast<ssize_t>(copy.size()))
    return std::nullopt;
  return copy;
}

// Whether the file's header is that of one of the round's copies of page 1: a checkpoint of the
// round copied it in, wholly or, cut off by a crash, its first sector at least.
bool header_copied_in(int fd, const std::vector<Frame>& frames, const FileSeen::Header& header) {
  for (const Frame& frame : frames) {
    if (frame.page != 1) continue;
    auto copy = copy_in_log(fd, frame, header.size());
    if (copy && std::equal(copy->begin(), copy->end(), header.begin())) return true;
  }
  return false;
}

// A log with no mark of its round to judge it by, judged by what its own frames hold beside the
// file. It is another file's only on evidence that can be trusted whatever the log's round and
// however the last run ended (the change counter is no such evidence: in WAL mode SQLite leaves it
// standing within a session):
// - its pages are of another size than the file's;
// - where the round holds the page the database's id lies on, that copy lacks the file's id;
// - the file's first page is none of the round's copies, so it is the one the round began on, and
//   the round contradicts it. A round begins on a file holding all that came before, and the
//   database's size changes only by a commit that writes page 1 (its count lies there), so every
//   commit before the round's first copy of page 1 leaves the database at the size the file counts.
//   And the schema, which page 1 roots, changes only with its cookie: a first copy of page 1 whose
//   cookie is the file's holds the file's schema byte for byte, and one whose cookie is lower was
//   never made from this file.
// Anything less certain is unproven: neither shown to be another's nor to be the file's own.
LogOwner owner_by_frames(int fd, const LogHead& head, const std::vector<Frame>& frames,
                         const std::filesystem::path& database, const FileSeen::Header& header) {
  std::uint32_t page_size = header_word(header.data(), 16) >> 16;
  if (page_size == 1) page_size = 65536;
  if (page_size != head.page_size) return LogOwner::another;
  const FileAlone file = read_file_alone(database, page_size);
  if (file.id && file.id_page != 0) {
    const auto last =
        std::find_if(frames.rbegin(), frames.rend(), [&](const Frame& f) { return f.page == file.id_page; });
    if (last != frames.rend()) {
      auto copy = copy_in_log(fd, *last, page_size);
      const std::string_view text =
          copy ? std::string_view(reinterpret_cast<const char*>(copy->data()), copy->size()) : std::string_view();
      if (copy && (*copy)[0] == 0x0d && text.find("database_id") != std::string_view::npos &&
          text.find(*file.id) == std::string_view::npos)
        return LogOwner::another;
    }
  }
  if (header_copied_in(fd, frames, header)) return LogOwner::this_file;
  const std::optional<std::uint32_t> pages = counted_pages(header.data());
  const auto first_copy = std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.page == 1; });
  if (pages) {
    for (auto frame = frames.begin(); frame != first_copy; ++frame)
      if (frame->commit_size != 0 && frame->commit_size != *pages) return LogOwner::another;
  }
  if (first_copy != frames.end() && file.first_page.size() == page_size) {
    auto copy = copy_in_log(fd, *first_copy, page_size);
    if (copy) {
      const std::uint32_t cookie = header_word(copy->data(), 40);
      const std::uint32_t file_cookie = header_word(file.first_page.data(), 40);
      if (cookie < file_cookie) return LogOwner::another;
      if (cookie == file_cookie && !std::equal(copy->begin() + 100, copy->end(), file.first_page.begin() + 100))
        return LogOwner::another;
    }
  }
  return LogOwner::unproven;
}

// Whether the log's round follows the marked one within one run of the log file: SQLite counts
// the first word of the salt up by one each time the log starts over, and a mark is made durable
// after every checkpoint, so a power cut leaves the round a few past the last mark at most. A log
// begun anew (by another run, or another file's) has a salt drawn at random.
constexpr std::uint32_t rounds_after_a_mark = 64;

// How many rounds of one log file lie from the salt `from` to the salt `to`.
std::uint32_t rounds_between(const std::array<unsigned char, 8>& from, const std::array<unsigned char, 8>& to) {
  return log_word(to.data(), true) - log_word(from.data(), true);
}

bool follows_the_mark(const LogMark& marked, const LogHead& head) {
  const std::uint32_t rounds = rounds_between(marked.salt, head.salt);
  return rounds >= 1 && rounds <= rounds_after_a_mark;
}

}  // namespace

bool mark_to_sync(const std::optional<LogMark>& synced, const LogMark& now) {
  if (!synced || synced->database_id != now.database_id || synced->last != now.last) return true;
  // Half the rounds an opening looks past a mark, so a round a cut leaves is always within them.
  return rounds_between(synced->salt, now.salt) > rounds_after_a_mark / 2;
}

LogMark next_log_mark(const std::optional<LogMark>& before, std::string_view database_id,
                      const FileSeen::Header& header, const FileSeen::LogState& log) {
  LogMark mark;
  if (database_id.size() <= max_id_bytes) mark.database_id = database_id;
  std::memcpy(mark.salt.data(), log.salt, mark.salt.size());
  mark.round_start = before && before->salt == mark.salt ? before->round_start : header;
  mark.last = header;
  return mark;
}

std::string log_mark_text(const LogMark& mark) {
  std::string text = "log ";
  value::hex_text(mark.salt, text);
  text += ' ';
  value::hex_text(mark.round_start, text);
  text += ' ';
  value::hex_text(mark.last, text);
  text += ' ';
  value::hex_text(id_bytes(mark.database_id), text);
  text += '\n';
  return text;
}

std::optional<LogMark> read_log_mark(std::string_view text) {
  if (!text.starts_with("log ")) return std::nullopt;
  text.remove_prefix(4);
  LogMark mark;
  if (!take_hex(text, mark.salt, ' ') || !take_hex(text, mark.round_start, ' ') || !take_hex(text, mark.last, ' '))
    return std::nullopt;
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos || end > 2 * max_id_bytes) return std::nullopt;
  mark.database_id.resize(end / 2);
  if (!read_hex(text.substr(0, end), reinterpret_cast<unsigned char*>(mark.database_id.data()))) return std::nullopt;
  return mark;
}

namespace {
constexpr std::string_view aside_line = "aside ";
}  // namespace

std::string set_aside_note_text(const std::vector<std::filesystem::path>& set_aside) {
  std::string text;
  for (const std::filesystem::path& file : set_aside) {
    const std::string name = file.filename().string();
    text += aside_line;
    value::hex_text(id_bytes(name), text);
    text += '\n';
  }
  return text;
}

std::optional<SetAsideNotes> read_set_aside_notes(std::string_view text) {
  SetAsideNotes notes;
  // The notes follow the mark's line, or stand alone where no mark was kept.
  if (!text.starts_with(aside_line)) {
    const std::size_t after = text.find("\naside ");
    if (after == std::string_view::npos) return std::nullopt;
    notes.from = after + 1;
  }
  for (std::size_t at = notes.from; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) break;
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(aside_line)) continue;
    line.remove_prefix(aside_line.size());
    if (line.empty() || line.size() % 2 != 0 || line.size() > 2 * 255) continue;
    std::string name(line.size() / 2, '\0');
    if (!read_hex(line, reinterpret_cast<unsigned char*>(name.data()))) continue;
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos || name == "." || name == "..")
      continue;
    notes.names.push_back(std::move(name));
  }
  return notes;
}

LogOwner log_owner(const std::filesystem::path& given, const std::optional<LogMark>& marked) {
  const std::filesystem::path database = where_the_file_lies(given);
  std::filesystem::path log_path = database;
  log_path += "-wal";
  // The log holds no locks of SQLite's (they are on the shared memory and the file), so a
  // descriptor of its own drops none when it closes.
  const OwnedDescriptor log{::open(log_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (log.fd < 0) return LogOwner::none;
  const std::optional<LogHead> head = read_log_head(log.fd);
  if (!head) return LogOwner::none;
  const std::vector<Frame> frames = read_round(log.fd, *head);
  if (frames.empty()) return LogOwner::none;
  // A log is never a file's that holds no database: SQLite would delete it under an empty one, or
  // replay it onto whatever is made at the path next.
  const std::optional<FileSeen::Header> header = database_header_at(database);
  if (!header) return LogOwner::another;
  const bool marked_round = marked && marked->salt == head->salt;
  if (!marked_round && !(marked && follows_the_mark(*marked, *head)))
    return owner_by_frames(log.fd, *head, frames, database, *header);
  if (!marked->database_id.empty()) {
    const std::optional<std::string> id = read_file_alone(database, head->page_size).id;
    if (id && *id != marked->database_id) return LogOwner::another;
  }
  // The file as the mark saw it last, or as a checkpoint of the round copied page 1 in, is the one
  // the log was written onto; a later round whose file is neither is judged by its frames.
  if (*header == marked->last || *header == marked->round_start || header_copied_in(log.fd, frames, *header))
    return LogOwner::this_file;
  return marked_round ? LogOwner::another : owner_by_frames(log.fd, *head, frames, database, *header);
}

namespace {

bool reads_whole(const Connection& connection) {
  // Its close must not checkpoint what it read through the log into the file.
  velk::ignore(sqlite3_db_config(connection.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr),
               "a connection that only reads checkpoints nothing at its close in any case");
  auto verdict = connection.first_text("PRAGMA integrity_check(1)");
  return verdict && *verdict && **verdict == "ok";
}

}  // namespace

bool reads_whole_through_log(const std::filesystem::path& given) {
  auto through = Connection::open(where_the_file_lies(given).native(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  return through && reads_whole(*through);
}

bool reads_whole_alone(const std::filesystem::path& given) {
  auto alone =
      Connection::open(read_only_uri(where_the_file_lies(given), true), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  return alone && reads_whole(*alone);
}

}  // namespace velk::core::db
