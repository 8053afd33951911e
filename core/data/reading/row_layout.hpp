// A record's compact text laid out straight from the statement that reads it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "core/db/sqlite/statement.hpp"
#include "core/expected.hpp"
#include "core/schema/tables/table_def.hpp"

namespace velk::core::data {

// A text laid out a piece at a time: room is made ahead by doubling, from a page's worth at first,
// so each piece is written in place without the text growing for it, and the text is cut to what
// was written when done. The room is not cleared first, as every byte kept is written.
class TextRoom {
 public:
  explicit TextRoom(std::string& text) : text_(text), used_(text.size()) {}
  ~TextRoom() { text_.resize(used_); }
  TextRoom(const TextRoom&) = delete;
  TextRoom& operator=(const TextRoom&) = delete;

  // Where a piece of at most `most` bytes goes; `wrote` takes where it ended.
  char* at(std::size_t most) {
    if (text_.size() - used_ < most) {
      text_.resize_and_overwrite(std::max({text_.size() * 2, used_ + most, first_room}),
                                 [](char*, std::size_t size) { return size; });
    }
    return text_.data() + used_;
  }
  void wrote(const char* end) { used_ = static_cast<std::size_t>(end - text_.data()); }
  void put(std::string_view piece) {
    char* start = at(piece.size());
    if (!piece.empty()) std::memcpy(start, piece.data(), piece.size());
    wrote(start + piece.size());
  }

 private:
  static constexpr std::size_t first_room = 8192;
  std::string& text_;
  std::size_t used_;
};

// The statement's current result row (the columns of row_select_list, which were checked) laid out
// at the end of `room` as the compact text of the Row read_row would read from it, byte for byte, without
// the Row: a text and a whole number of its field's own kind go from SQLite's buffer into the text.
// `mended` is room for a text that is not UTF-8, kept by the caller from one row to the next.
velk::Expected<void, CoreError> lay_out_statement_row(const Statement& stmt, const TableDef& visible, bool audit,
                                                      TextRoom& room, std::string& mended);

}  // namespace velk::core::data
