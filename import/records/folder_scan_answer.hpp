// The answer of looking through a folder of Approach files: its tables, the files left out and why,
// and the folders inside it; and the answer of a typed path, which may be such a folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json/json.hpp"

namespace velk::import {

namespace json = core::json;

enum class LeftOutReason : std::uint8_t {
  approach_view,
  paradox,
  index,
  orphan_memo,
  unused_memo,
  linked_out,
  unreadable_name,
  other
};

constexpr auto describe(json::For<LeftOutReason>) {
  return json::names<LeftOutReason>("LeftOutReason", "approach_view", "paradox", "index", "orphan_memo", "unused_memo",
                                    "linked_out", "unreadable_name", "other");
}

struct FolderTable {
  std::string path;
  std::string name;
  std::optional<std::string> memo;
  std::uint64_t size = 0;
  bool operator==(const FolderTable&) const = default;
};

constexpr auto describe(json::For<FolderTable>) {
  using json::member;
  return json::record("FolderTable", member("path", &FolderTable::path), member("name", &FolderTable::name),
                      member("memo", &FolderTable::memo), member("size", &FolderTable::size, json::usize));
}

struct LeftOut {
  LeftOutReason reason = LeftOutReason::other;
  std::vector<std::string> files;
  bool operator==(const LeftOut&) const = default;
};

constexpr auto describe(json::For<LeftOut>) {
  return json::record("LeftOut", json::member("reason", &LeftOut::reason), json::member("files", &LeftOut::files));
}

struct FolderScan {
  std::string folder;
  std::vector<FolderTable> tables;
  std::vector<LeftOut> left_out;
  std::vector<std::string> folders;
};

constexpr auto describe(json::For<FolderScan>) {
  using json::member;
  return json::record("FolderScan", member("folder", &FolderScan::folder), member("tables", &FolderScan::tables),
                      member("left_out", &FolderScan::left_out), member("folders", &FolderScan::folders));
}

// The answer of a typed path: false (declined), true (a file to preview) or a confirmed folder's scan.
using TypedImportAnswer = std::variant<bool, FolderScan>;

// The bare literal for a boolean, the scan's record otherwise.
std::string write_typed_import_answer(const TypedImportAnswer& answer);

}  // namespace velk::import
