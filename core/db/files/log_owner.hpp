// Whose the write-ahead log lying beside a database file is, judged by what the file and the log
// hold, never by where they lie: a copy of the folder, a backup or a move gives the file a new
// inode and keeps its log its own, while a file put in another's place keeps the path and the
// inode and carries none of what that log was written onto.
//
// While a database is open, the engine keeps its mark outside the file (`LogMark`, written into the
// lock file beside it and carried with it by every copy of the folder, and synced after each
// checkpoint): the salt of the log's current round, the database's id, the header the file held when
// that round was first seen and the header it held at the last look. A log whose round is the one
// marked, or follows it within one run of the log file (SQLite counts the salt's first word up by
// one at each new round), is the file's own when the file (read as the last checkpoint left it,
// without the log) holds the marked database's id and a header that is one of those marked or one
// of the round's own copies of the first page (within one round the header changes only by a
// checkpoint copying one of those in); in the marked round, anything else is another's. Two
// databases made alike can have the same header; their ids tell them apart, and a restore point of
// the same database, which holds the same id, has a header of its own.
//
// A log with no mark of its round (a power cut that kept the log's frames and not the lock file's
// last write, no lock file, an older release's note) is judged by its frames beside the file
// (`owner_by_frames` in the source): shown to be another's where they contradict the file, and
// otherwise unproven, replayed only once the file reads whole through it. Nothing is judged by the
// header's change counter, which SQLite leaves standing within a session in WAL mode.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/files/file_still_here.hpp"

namespace velk::core::db {

struct LogMark {
  std::array<unsigned char, 8> salt{};  // as the log's header holds it
  FileSeen::Header round_start{};       // the header when this round was first seen
  FileSeen::Header last{};              // the header at the last look
  std::string database_id;              // at most 64 bytes; longer ones are not marked
  bool operator==(const LogMark&) const = default;
};

// The mark after a look that found `header` beside `log` in the database `database_id`, following
// `before` (the last one kept).
LogMark next_log_mark(const std::optional<LogMark>& before, std::string_view database_id,
                      const FileSeen::Header& header, const FileSeen::LogState& log);

// Whether the mark `now` must be made durable, the disk holding `synced` (none: nothing yet): an
// opening after a power cut judges the log by the durable mark, which vouches for the log's round
// while the file's header is the one it names and the round lies a few past it, so it is synced
// once the header or the database changed, and every few rounds.
bool mark_to_sync(const std::optional<LogMark>& synced, const LogMark& now);

// One line of text, "log <salt> <round start> <last> <database id>" in hexadecimal; none read from
// anything else (an older release's note included).
std::string log_mark_text(const LogMark& mark);
std::optional<LogMark> read_log_mark(std::string_view text);

// The lines that follow the mark in the lock file, one for each side file a stopping engine set
// aside, "aside <name>" with the name's bytes in hexadecimal, so that the next opening names them.
std::string set_aside_note_text(const std::vector<std::filesystem::path>& set_aside);
struct SetAsideNotes {
  std::size_t from = 0;            // where the notes begin: what lies before them is kept
  std::vector<std::string> names;  // file names alone (no folder, never "." or "..")
};
// None when the text holds no note; a line that is not a whole note is passed over.
std::optional<SetAsideNotes> read_set_aside_notes(std::string_view text);

enum class LogOwner {
  none,       // no log with a whole commit of its round lies beside the file
  this_file,  // the file's own by its mark: SQLite replays it
  unproven,   // no mark of its round, and nothing in its frames shows it another's: replayed once
              // the file reads whole through it (`reads_whole_through_log`)
  another,    // written onto another file than the one at the path now (or onto none)
};

// Reads only the log's header, its frames' headers and the first bytes of its copies of the first
// page, and the file's first 100 bytes through a connection that runs no SQL, so nothing is replayed.
LogOwner log_owner(const std::filesystem::path& database, const std::optional<LogMark>& marked);

// Whether the database reads whole with the log beside it as SQLite replays it, and whether it does
// without it (as the file's last checkpoint left it). Neither writes the file: nothing is
// checkpointed, so a log found not to belong leaves the file as it was. Each reads every page.
bool reads_whole_through_log(const std::filesystem::path& database);
bool reads_whole_alone(const std::filesystem::path& database);

}  // namespace velk::core::db
