// Reading and replacing the application-data files ("recent.json", "link-kinds.json", ...).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.hpp"

namespace velk::app {

// The whole file, or none when it is missing or cannot be read.
std::optional<std::string> read_app_data_file(const std::filesystem::path& file);

// The sibling a file is first written to: its extension replaced by `temp_extension`
// ("json.tmp" for recent.json.tmp, "json.part" for link-kinds.json.part).
std::filesystem::path sibling_file(const std::filesystem::path& file, std::string_view temp_extension);

// Writes `text` to the sibling (created or truncated) and puts it in place of `file`, flushed with
// its folder (`core::db::put_in_place`); the folder must exist. On failure the sibling is removed and
// the error is the system's reason.
velk::Expected<void, std::string> write_beside_and_move(const std::filesystem::path& file,
                                                        std::string_view temp_extension, std::string_view text);

// Makes the folder when it is missing, writes `text` to the sibling, flushes it and moves it over
// `file`; the previous file stays in force on any failure. The error texts name the folder
// ("<folder> could not be made: <reason>") or the file ("<file> could not be written: <reason>").
velk::Expected<void, std::string> replace_app_data_file(const std::filesystem::path& file,
                                                        std::string_view temp_extension, std::string_view text);

}  // namespace velk::app
