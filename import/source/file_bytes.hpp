// Reading a source file's bytes, with its failures as import errors.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "import/words/import_error.hpp"

namespace velk::import {

// At most `most` bytes from the start of the file.
ImportResult<std::string> read_file_bytes(const std::filesystem::path& path, std::size_t most = SIZE_MAX);

// The file's name for messages: its last component, or the whole path when it has none.
std::string file_name_text(const std::filesystem::path& path);

// A missing file becomes "import.fileGone"; other io errors and the dbase and csv readers' errors
// "import.fileUnreadable"; the rest stays as it is.
ImportError with_file_name(const std::filesystem::path& path, ImportError error);

}  // namespace velk::import
