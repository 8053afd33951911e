// The Access reader program's side: libmdb opens the file it was given as descriptor 3 and answers
// one question on its standard output, in the answers of access_answer.hpp. The program runs
// afresh for each question, within the limits its parent sets, so whatever libmdb does on a
// damaged file happens there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velk::import {

// The reader program's name, beside the program that asks it.
inline constexpr const char* access_reader_name = "velk-read-access";

// The questions, as the program's first argument; "table" is followed by the table's name.
inline constexpr const char* access_ask_utf16 = "utf16";
inline constexpr const char* access_ask_catalog = "catalog";
inline constexpr const char* access_ask_table = "table";

// libmdb writes a replication ID with its last two groups run together; the form everyone reads
// is {8-4-4-4-12} hex digits. Anything but 32 hex digits is left as it came.
std::string canonical_guid(std::string text);

// An extended date-time as Access stores it: 42 ASCII bytes, the days since 1 January 0001 and the
// time of day in tenths of a microsecond, each in 19 digits and each followed by a colon, then the
// digits of precision kept and a space. Given as "2021-12-30 12:34:56.7891234"; none for bytes
// not of that form or past 31 December 9999.
std::optional<std::string> extended_date_text(std::string_view stored);

// A calculated column's stored result: a head of 16 bytes, the result's size in 4, the result in
// its type's own form, and 3 bytes more. The result's bytes; none for bytes not of that form.
std::optional<std::string_view> calculated_result(std::string_view stored);

// The reader program's main: 0 when its answer was written whole.
int run_access_reader(int argc, char** argv);

}  // namespace velk::import
