// Whether the file an open connection writes is still the whole file at its path.
#include "core/db/file_still_here.hpp"

#include <sqlite3.h>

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

// Reads the header the file has now through SQLite's own handle, never through a descriptor of
// our own: closing another descriptor of the file would drop every lock SQLite holds on it in
// this process, and a neighbour would then take the file for unused and delete its log.
std::optional<FileGone> header_against_size(sqlite3_file* file) {
  if (file == nullptr || file->pMethods == nullptr) return std::nullopt;
  sqlite3_int64 size = 0;
  if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) return std::nullopt;
  if (size < 100) return FileGone::cut_short;
  std::array<unsigned char, 100> header{};
  if (file->pMethods->xRead(file, header.data(), static_cast<int>(header.size()), 0) != SQLITE_OK)
    return FileGone::cut_short;
  if (std::memcmp(header.data(), "SQLite format 3", 16) != 0) return FileGone::cut_short;
  std::uint32_t page_size = big_endian(&header[16], 2);
  if (page_size == 1) page_size = 65536;
  const std::uint32_t pages = big_endian(&header[28], 4);
  // The page count is only to be trusted while the change counter agrees with it.
  if (pages == 0 || big_endian(&header[24], 4) != big_endian(&header[92], 4)) return std::nullopt;
  const auto needed = static_cast<std::uint64_t>(page_size) * pages;
  if (static_cast<std::uint64_t>(size) < needed) return FileGone::cut_short;
  return std::nullopt;
}

sqlite3_file* main_file(const Connection& db) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK) return nullptr;
  return file;
}

}  // namespace

bool file_cut_short(const std::filesystem::path& path) {
  // A connection of its own, read-only and reading nothing through SQL, so SQLite keeps the
  // descriptor and its locks in step with any other connection to the file.
  auto looking = Connection::open(path.native(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!looking) return false;
  return header_against_size(main_file(*looking)) == FileGone::cut_short;
}

std::optional<FileGone> file_left_its_path(const Connection& db) {
  const char* opened = sqlite3_db_filename(db.handle(), "main");
  if (opened == nullptr || *opened == '\0') return std::nullopt;
  int moved = 0;
  if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0)
    return FileGone::moved;
  auto seen = header_against_size(main_file(db));
  if (seen != FileGone::cut_short) return seen;
  // Another connection's checkpoint writes the first page, with its new count, before the pages
  // that grow the file: a second look after it has had time to finish tells that from a cut.
  std::this_thread::sleep_for(std::chrono::milliseconds{50});
  return header_against_size(main_file(db));
}

}  // namespace velk::core::db
