// Memo files beside dBASE tables (.dbt, .fpt): finding them, block numbers in records, and blocks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "import/dbase/dbf_table.hpp"

namespace velk::import {

// The memo file of a table with memo fields: a .dbt beats a .fpt, letter case plays no part.
std::optional<std::filesystem::path> find_memo_file(const DbfTable& table);
// Not a folder, and not a link leading out of the folder.
bool is_plain_file_in_folder(const std::filesystem::path& entry, const std::filesystem::path& folder);

class MemoFile {
 public:
  static std::optional<MemoFile> open(const DbfTable& table);
  // The data of one block, cut at 0x1A or 0x1F and with trailing NULs dropped; none when the block
  // lies outside the file or cannot be read. No read passes the end of the file or 16 MiB.
  std::optional<std::string> block(std::uint64_t number) const;
  // Whether a block starts inside the file.
  bool holds(std::uint64_t number) const;
  const std::filesystem::path& path() const { return path_; }

 private:
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Close> file_;
  std::filesystem::path path_;
  std::uint64_t length_ = 0;
  std::uint64_t block_size_ = 512;
  bool foxpro_ = false;
};

struct NoMemo {};
struct BadMemo {};
using MemoRef = std::variant<NoMemo, BadMemo, std::uint64_t>;
MemoRef parse_memo_ref(std::string_view bytes);

// Memo editors wrote soft line breaks as 8D 0A; they become CR LF where the text is sure to mean them.
std::string fix_soft_returns(std::string bytes, bool sure);
// How an encoding's memos have their soft returns mended: not at all for the multi-byte encodings.
std::string mend_soft_returns(std::string bytes, const TextEncoding& encoding);

}  // namespace velk::import
