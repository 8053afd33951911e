// Whose the write-ahead log beside a database file is.
#include "core/db/files/log_owner.hpp"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <span>

#include "core/db/sqlite/connection.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/db/files/open_database.hpp"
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
};

std::optional<LogHead> read_log_head(int fd) {
  unsigned char bytes[log_header_bytes];
  if (::pread(fd, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return std::nullopt;
  const std::uint32_t magic = log_word(bytes, true);
  if (magic != 0x377f0682 && magic != 0x377f0683) return std::nullopt;
  if (log_word(bytes + 4, true) != 3007000) return std::nullopt;
  const std::uint32_t page_size = log_word(bytes + 8, true);
  if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0) return std::nullopt;
  // The checksum's words are read in the byte order the magic's last bit names.
  const bool big = (magic & 1) != 0;
  std::uint32_t sum1 = 0;
  std::uint32_t sum2 = 0;
  for (std::size_t at = 0; at < 24; at += 8) {
    sum1 += log_word(bytes + at, big) + sum2;
    sum2 += log_word(bytes + at + 4, big) + sum1;
  }
  if (sum1 != log_word(bytes + 24, true) || sum2 != log_word(bytes + 28, true)) return std::nullopt;
  LogHead head;
  std::memcpy(head.salt.data(), bytes + 16, head.salt.size());
  head.page_size = page_size;
  return head;
}

// The frames of the log's current round lie from its start on, each carrying the round's salt; the
// first frame of another salt is left from an earlier round, and SQLite reads nothing from there on.
// Calls `each(page number, offset of the frame's page)` until it answers true; says whether it did.
template <typename Each>
bool walk_round(int fd, const LogHead& head, Each&& each) {
  const std::uint64_t step = frame_header_bytes + head.page_size;
  for (std::uint64_t at = log_header_bytes;; at += step) {
    unsigned char frame[frame_header_bytes];
    if (::pread(fd, frame, sizeof frame, static_cast<off_t>(at)) != static_cast<ssize_t>(sizeof frame)) return false;
    if (std::memcmp(frame + 8, head.salt.data(), head.salt.size()) != 0) return false;
    if (each(log_word(frame, true), at + frame_header_bytes)) return true;
  }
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

struct ReadDescriptor {
  explicit ReadDescriptor(int opened) : fd(opened) {}
  int fd;
  ReadDescriptor(const ReadDescriptor&) = delete;
  ReadDescriptor& operator=(const ReadDescriptor&) = delete;
  ~ReadDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The database's id as the file holds it without its log: an immutable connection reads the file
// alone, takes no locks and writes nothing beside it. None when it cannot be read.
std::optional<std::string> database_id_without_log(const std::filesystem::path& database) {
  auto alone = Connection::open(read_only_uri(database, true), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  if (!alone) return std::nullopt;
  auto id = read_database_id(*alone);
  if (!id || !*id) return std::nullopt;
  return **id;
}

// The root page of the database's own table of settings, where its id lies, as the file holds it
// without its log; 0 when it cannot be read.
std::uint32_t id_page_without_log(const std::filesystem::path& database) {
  auto alone = Connection::open(read_only_uri(database, true), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  if (!alone) return 0;
  auto root = alone->first_int64("SELECT rootpage FROM sqlite_schema WHERE name = '_sys_meta'");
  if (!root || !*root || **root <= 1 || **root > UINT32_MAX) return 0;
  return static_cast<std::uint32_t>(**root);
}

std::uint32_t header_word(const FileSeen::Header& header, std::size_t at) { return log_word(header.data() + at, true); }

// A log with no mark of its round to judge it by, judged by what its own frames carry. Within a
// round the file's first page changes only by a checkpoint copying one of the round's copies in,
// and the round began on a file holding all that came before, so the round's first copy of page 1
// counts one change more than the file did then: the file's header is one of the round's copies,
// or counts one change fewer than the first. And where the round holds the page the database's id
// lies on, that page holds the file's id. Anything else was written onto another file.
LogOwner owner_by_frames(int fd, const LogHead& head, const std::filesystem::path& database,
                         const FileSeen::Header& header) {
  std::uint32_t page_size = header_word(header, 16) >> 16;
  if (page_size == 1) page_size = 65536;
  if (page_size != head.page_size) return LogOwner::another;
  std::optional<FileSeen::Header> first_copy;
  bool one_of_the_copies = false;
  const std::uint32_t id_page = id_page_without_log(database);
  std::optional<std::uint64_t> id_frame;  // the page of the round's last copy of the id's page
  walk_round(fd, head, [&](std::uint32_t page, std::uint64_t at) {
    if (page == id_page) id_frame = at;
    if (page != 1) return false;
    FileSeen::Header copy{};
    if (::pread(fd, copy.data(), copy.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(copy.size()))
      return false;
    if (!first_copy) first_copy = copy;
    if (copy == header) one_of_the_copies = true;
    return false;
  });
  if (first_copy && !one_of_the_copies && header_word(*first_copy, 24) != header_word(header, 24) + 1)
    return LogOwner::another;
  if (id_frame && id_page != 0) {
    const std::optional<std::string> id = database_id_without_log(database);
    std::string copy(head.page_size, '\0');
    if (id && !id->empty() &&
        ::pread(fd, copy.data(), copy.size(), static_cast<off_t>(*id_frame)) == static_cast<ssize_t>(copy.size()) &&
        copy[0] == '\x0d' && copy.find("database_id") != std::string::npos && copy.find(*id) == std::string::npos)
      return LogOwner::another;
  }
  return LogOwner::this_file;
}

}  // namespace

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
  const ReadDescriptor log{::open(log_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (log.fd < 0) return LogOwner::none;
  const std::optional<LogHead> head = read_log_head(log.fd);
  if (!head) return LogOwner::none;
  if (!walk_round(log.fd, *head, [](std::uint32_t, std::uint64_t) { return true; })) return LogOwner::none;
  // A log is never a file's that holds no database: SQLite would delete it under an empty one, or
  // replay it onto whatever is made at the path next.
  const std::optional<FileSeen::Header> header = database_header_at(database);
  if (!header) return LogOwner::another;
  if (!marked || marked->salt != head->salt) return owner_by_frames(log.fd, *head, database, *header);
  if (!marked->database_id.empty()) {
    const std::optional<std::string> id = database_id_without_log(database);
    if (id && *id != marked->database_id) return LogOwner::another;
  }
  if (*header == marked->last || *header == marked->round_start) return LogOwner::this_file;
  const bool copied_in = walk_round(log.fd, *head, [&](std::uint32_t page, std::uint64_t at) {
    if (page != 1) return false;
    FileSeen::Header copy{};
    return ::pread(log.fd, copy.data(), copy.size(), static_cast<off_t>(at)) == static_cast<ssize_t>(copy.size()) &&
           copy == *header;
  });
  return copied_in ? LogOwner::this_file : LogOwner::another;
}

}  // namespace velk::core::db
