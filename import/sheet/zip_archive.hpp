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
struct zip_file;
typedef struct zip_file zip_file_t;

namespace velk::import {

// A member read forward a piece at a time, its inflated bytes counted against its announced size.
class ZipMemberReader {
 public:
  // Up to `size` bytes into `into`: how many, 0 at the end, or -1 when the member is damaged or
  // not the size the archive says, `failure` then saying which.
  std::int64_t read(char* into, std::size_t size);
  std::uint64_t size() const { return size_; }
  // The bytes inflated so far, which unlike the announced size the archive cannot overstate.
  std::uint64_t inflated() const { return read_; }
  const std::optional<ImportError>& failure() const { return failure_; }

 private:
  friend class ZipArchive;
  struct Close {
    void operator()(zip_file_t* file) const;
  };
  ZipMemberReader(zip_file_t* file, std::string name, std::uint64_t size)
      : file_(file), name_(std::move(name)), size_(size) {}
  std::unique_ptr<zip_file_t, Close> file_;
  std::string name_;
  std::uint64_t size_ = 0;
  std::uint64_t read_ = 0;
  std::optional<ImportError> failure_;
};

class ZipArchive {
 public:
  static ImportResult<ZipArchive> open(const std::filesystem::path& path);
  bool has(std::string_view name) const;
  // The member's bytes; an error when it is missing, damaged, or would inflate past `cap` bytes.
  ImportResult<std::string> read(std::string_view name, std::uint64_t cap) const;
  // The same member read forward, for a part too large to hold.
  ImportResult<ZipMemberReader> open_member(std::string_view name, std::uint64_t cap) const;

 private:
  struct Close {
    void operator()(zip* archive) const;
  };
  explicit ZipArchive(zip* archive) : archive_(archive) {}
  std::unique_ptr<zip, Close> archive_;
};

}  // namespace velk::import
