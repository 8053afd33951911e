// The answers the Access reader's child process sends back: its catalog, whether the file stores
// UTF-16, a table's columns and rows, or the reader's refusal. The child runs libmdb on a hostile
// file, so the parent reads its answers as hostile bytes too: every count and length is checked
// against the bytes that are there, and an answer not ended as it should be is refused.
#pragma once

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
  // Ends the answer; false when the reader went away.
  bool end();
  const std::string& kept() const { return buffer_; }

 private:
  void put_u8(std::uint8_t v) { buffer_.push_back(static_cast<char>(v)); }
  void put_u32(std::uint32_t v);
  void put_u64(std::uint64_t v);
  void put_text(std::string_view text);
  void spill();
  int fd_;
  std::string buffer_;
  bool gone_ = false;
};

ImportResult<bool> read_stores_utf16(std::string_view answer);
ImportResult<std::vector<CatalogEntry>> read_catalog(std::string_view answer);
ImportResult<AccessTableData> read_table(std::string_view answer);

}  // namespace velk::import::access_answer
