// Source file bytes and the file name put into reader errors.
#include "import/source/file_bytes.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/value/errors/file_place.hpp"
#include "import/words/import_words.hpp"

namespace velk::import {

ImportResult<std::string> read_file_bytes(const std::filesystem::path& path, std::size_t most) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return std::unexpected(ReaderError{Reader::io, std::strerror(errno), errno == ENOENT, {}});
  std::string out;
  char buffer[65536];
  while (out.size() < most) {
    const std::size_t want = std::min(sizeof buffer, most - out.size());
    const std::size_t got = std::fread(buffer, 1, want, file.get());
    out.append(buffer, got);
    if (got < want) {
      if (std::ferror(file.get()))
        return std::unexpected(ReaderError{Reader::io, "the file could not be read", false, {}});
      break;
    }
  }
  return out;
}

std::string file_name_text(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return core::value::display_path(path);
  return core::value::display_path(name);
}

ImportError with_file_name(const std::filesystem::path& path, ImportError error) {
  const auto* reader = std::get_if<ReaderError>(&error);
  if (!reader) return error;
  if (reader->reader == Reader::io && reader->not_found) return stopping(words::file_gone(file_name_text(path)));
  if (reader->reader == Reader::io || reader->reader == Reader::dbase || reader->reader == Reader::csv)
    return stopping(words::file_unreadable(file_name_text(path)));
  return error;
}

}  // namespace velk::import
