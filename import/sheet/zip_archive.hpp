// A zip archive opened read-only, whose members are read whole with a cap on their inflated size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "import/words/import_error.hpp"

struct zip;

namespace velk::import {

class ZipArchive {
 public:
  static ImportResult<ZipArchive> open(const std::filesystem::path& path);
  bool has(std::string_view name) const;
  // The member's bytes; an error when it is missing, damaged, or would inflate past `cap` bytes.
  ImportResult<std::string> read(std::string_view name, std::uint64_t cap) const;

 private:
  struct Close {
    void operator()(zip* archive) const;
  };
  explicit ZipArchive(zip* archive) : archive_(archive) {}
  std::unique_ptr<zip, Close> archive_;
};

}  // namespace velk::import
