// The answers the Access reader's child process sends back: its catalog, whether the file stores
// UTF-16, a table's columns and rows, or the reader's refusal. The child runs libmdb on a hostile
// file, so the parent reads its answers as hostile bytes too: every count and length is checked
// against the bytes that are there, and an answer not ended as it should be is refused. A table's
// answer is read as it comes, a row at a time, so its size is not bounded by memory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "import/access/access_file.hpp"

namespace velk::import::access_answer {

// Builds an answer in memory and hands it to `fd` a part at a time (with fd -1 it keeps it all).
class Writer {
 public:
  explicit Writer(int fd) : fd_(fd) {}
  void refusal(std::string_view text);
  void stores_utf16(bool utf16);
  void catalog_entry(const CatalogEntry& entry);
  void column(const AccessColumnDef& column);
  // A row of `values.size()` values, which must be the number of columns.
  void row_start(std::uint32_t values);
  void value(const AccessValue& value);
  void counted(std::uint64_t rows);
  // Hands on what was written so far, its last row whole; false when the reader went away.
  bool flush();
  // Ends the answer; false when the reader went away.
  bool end();
  const std::string& kept() const { return buffer_; }

 private:
  void put_u8(std::uint8_t v) { buffer_.push_back(static_cast<char>(v)); }
  void put_u32(std::uint32_t v);
  void put_u64(std::uint64_t v);
  void put_text(std::string_view text);
  // Writes the length of the row being written, once its last value is in.
  void end_row();
  void spill();
  int fd_;
  std::string buffer_;
  std::optional<std::size_t> row_length_at_;
  bool gone_ = false;
};

// The most bytes one row's values may take in an answer: the reader binds a text to 256 KiB, and
// a table has at most 255 columns.
inline constexpr std::uint32_t most_row_bytes = 96u << 20;

// Reads a table's answer a part at a time as it comes: each row is handed to the sink as soon as
// its last byte is in, and only a part not yet whole is held. Once it has refused, it refuses.
class TableReader {
 public:
  explicit TableReader(AccessRowSink row) : row_(std::move(row)) {}
  // The next bytes of the answer; an error (the answer's, or the sink's) ends the reading.
  ImportResult<void> take(std::string_view bytes);
  // The answer must have ended, with the count of rows; what it said besides the rows.
  ImportResult<AccessTableEnd> finish();

 private:
  enum class Step : std::uint8_t { read, more, refused };
  Step next_part(std::string_view& rest);
  // Reads the whole parts at the front of `rest`, leaving the start of one that is not.
  ImportResult<void> read_parts(std::string_view& rest);

  AccessRowSink row_;
  std::string pending_;     // the start of a part not yet whole
  std::size_t wanted_ = 0;  // the bytes that part needs before it is read again
  AccessTableEnd end_;
  std::uint64_t values_ = 0;
  bool counted_ = false;
  bool ended_ = false;
  std::optional<ImportError> refused_;  // the reading is over
  std::optional<ImportError> refusal_;  // the reader's own words, the answer's last part
};

ImportResult<bool> read_stores_utf16(std::string_view answer);
ImportResult<std::vector<CatalogEntry>> read_catalog(std::string_view answer);
ImportResult<AccessTableData> read_table(std::string_view answer);

}  // namespace velk::import::access_answer
