// Whether the file an open connection writes is still the whole file at its path.
#include "core/db/file_still_here.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

namespace velk::core::db {
namespace {

std::uint32_t big_endian(const unsigned char* at, int width) {
  std::uint32_t value = 0;
  for (int i = 0; i < width; ++i) value = (value << 8) | at[i];
  return value;
}

// Reads the header the file at the path has now, not the pages SQLite holds in its cache.
std::optional<FileGone> header_against_size(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FileGone::moved;
  std::array<unsigned char, 100> header{};
  struct stat info{};
  const bool read_whole = ::fstat(fd, &info) == 0 && ::pread(fd, header.data(), header.size(), 0) == 100;
  ::close(fd);
  if (!read_whole) return FileGone::cut_short;
  if (std::memcmp(header.data(), "SQLite format 3", 16) != 0) return FileGone::cut_short;
  std::uint32_t page_size = big_endian(&header[16], 2);
  if (page_size == 1) page_size = 65536;
  const std::uint32_t pages = big_endian(&header[28], 4);
  // The page count is only to be trusted while the change counter agrees with it.
  if (pages == 0 || big_endian(&header[24], 4) != big_endian(&header[92], 4)) return std::nullopt;
  const auto needed = static_cast<std::uint64_t>(page_size) * pages;
  if (static_cast<std::uint64_t>(info.st_size) < needed) return FileGone::cut_short;
  return std::nullopt;
}

}  // namespace

bool file_cut_short(const std::filesystem::path& path) { return header_against_size(path) == FileGone::cut_short; }

std::optional<FileGone> file_left_its_path(const Connection& db) {
  // The name SQLite resolved at opening, so a caller's relative path or a later change of the
  // working folder cannot make a file that is there look gone.
  const char* opened = sqlite3_db_filename(db.handle(), "main");
  if (opened == nullptr || *opened == '\0') return std::nullopt;
  int moved = 0;
  if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0)
    return FileGone::moved;
  const std::filesystem::path path(opened);
  auto seen = header_against_size(path);
  if (seen != FileGone::cut_short) return seen;
  // Another connection's checkpoint writes the first page, with its new count, before the pages
  // that grow the file: a second look after it has had time to finish tells that from a cut.
  std::this_thread::sleep_for(std::chrono::milliseconds{50});
  return header_against_size(path);
}

}  // namespace velk::core::db
