// A compound file held in memory, read through libgsf behind one RAII handle: its storages'
// entries listed and its streams read by path ("" is the top-level storage, "/a/b" a child's
// child). Only this file sees libgsf's headers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/namespaces.hpp"

namespace velk::core::mail {

struct CompoundEntry {
  std::string name;
  bool stream = false;
  std::uint64_t size = 0;  // a stream's length in bytes; 0 for a storage
};

class CompoundFile {
 public:
  // The bytes must outlive the handle; none when the reader refuses them.
  static std::optional<CompoundFile> open(std::span<const std::uint8_t> bytes);

  CompoundFile(CompoundFile&&) noexcept;
  CompoundFile& operator=(CompoundFile&&) noexcept;
  ~CompoundFile();

  // The storage's children in the reader's order; none when the path names no storage.
  std::optional<std::vector<CompoundEntry>> entries(std::string_view storage_path) const;

  // The first `count` bytes of the stream (fewer when it is shorter); none when the path names no
  // stream or the read fails.
  std::optional<std::vector<std::uint8_t>> read(std::string_view stream_path, std::uint64_t count) const;

  bool is_stream(std::string_view path) const;

 private:
  struct Handles;
  explicit CompoundFile(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> handles_;
};

}  // namespace velk::core::mail
