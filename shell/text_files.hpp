// Writing and reading the text files the page exports and the templates it loads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/expected.hpp"

namespace velk::shell {

inline constexpr std::uintmax_t template_size_limit = 5'242'880;  // 5 MiB

// Writes the text beside the file (a new sibling in the same folder) and puts it in place of the
// file, flushed with its folder (`core::db::put_in_place`), so neither a failed write nor a power
// cut destroys the old content. A link is
// followed: the file it points to is replaced. The answer on failure is the system's reason.
velk::Expected<void, std::string> write_text_beside(const std::filesystem::path& path, std::string_view text);

// Reads a template's whole text. Failures are the page's messages, each beginning with `shown`
// (the path as the page sent it).
velk::Expected<std::string, std::string> read_template_text(const std::filesystem::path& path, std::string_view shown);

}  // namespace velk::shell
