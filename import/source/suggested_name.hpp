// The name proposed for a new table made from a file.
#pragma once

#include <filesystem>
#include <string>

namespace velk::import {

// The file's name without its extension; "Imported" when that is empty or white space.
std::string suggested_table_name(const std::filesystem::path& path);

}  // namespace velk::import
