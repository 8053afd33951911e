// The pieces import messages are built from: counted words, name lists, row places, engine error
// words, and the failure wrappers that say what became of a table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value/errors/command_error.hpp"
#include "core/value/said/said.hpp"
#include "import/records/import_answers.hpp"
#include "import/words/import_error.hpp"

namespace velk::import {

// A piece of a message: its English text and, when it has one, its own Said.
struct MessagePart {
  std::string text;
  std::optional<core::value::Said> said;
};

// "", "a", "a and b", "a, b and c".
std::string list_text(const std::vector<std::string>& items);
// Each name in single quotes, as a list text.
std::string names_text(const std::vector<std::string>& names);
// Adds the list `name` of names (items "import.named") to the Said.
core::value::Said add_names(core::value::Said said, std::string_view name, const std::vector<std::string>& names);

// A field's name and the value a row holds for it.
using Held = std::pair<std::string, std::string>;

// Nothing, ", at row {row} of the file" or ", at row {row} of the file where {held}".
MessagePart row_place(std::optional<std::uint64_t> row, const std::vector<Held>& held = {});

// The words of an engine error, as a cause inside a message.
MessagePart engine_error_words(const core::value::CommandError& error);

// A remark that stops an import, carried as the engine error invalid holding it.
ImportError stopping(const Remark& remark);

// The wrappers of a failed write: a new table not kept, nothing added, nothing changed; and of a
// check's rehearsal of an update, which would stop there (it is never given fields widened).
enum class Wrapper : std::uint8_t { not_kept, not_kept_left_behind, nothing_added, nothing_changed, would_stop };
ImportError failure_wrapper(Wrapper wrapper, std::string_view table, const core::value::CommandError& cause,
                            const MessagePart& where, const std::vector<std::string>& widened = {});

namespace words {
Remark file_gone(std::string_view file);
Remark file_unreadable(std::string_view file);
// A delimited file whose quoted value, opened on `line`, runs on to the end of the file.
Remark quote_never_closed(std::string_view file, std::uint64_t line);
// A delimited file whose record that begins on `line` runs past `megabytes`, or holds more than
// `most` values.
// A workbook saved encrypted: under a password (not asked for), or under an encryption the readers
// do not have, named by `cipher` when the file gives a plain name for it (else empty).
Remark workbook_password();
Remark workbook_cipher(std::string_view cipher);
Remark record_too_long(std::string_view file, std::uint64_t line, std::uint64_t megabytes);
Remark record_too_wide(std::string_view file, std::uint64_t line, std::uint64_t most);
Remark folder_unreadable(std::string_view folder);
Remark encoding_unknown(std::string_view encoding);
Remark grew(std::uint64_t count, std::uint64_t then);
Remark field_gone(std::string_view column, std::string_view table);
Remark worked_out(std::string_view field, std::string_view table, std::string_view column);
Remark read_only(std::string_view field, std::string_view column);
Remark both_fill(std::string_view first, std::string_view second, std::string_view field);
Remark retyped(std::string_view field, std::string_view table);
Remark nothing_aimed(std::string_view table);
Remark unfilled(std::string_view table, const std::vector<std::string>& fields);
Remark doubles(std::string_view table, std::uint64_t count);
Remark too_big(std::uint64_t rows, std::uint64_t fit);
}  // namespace words

}  // namespace velk::import
