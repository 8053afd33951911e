// Paths as the text the page receives: bytes that are not UTF-8 become U+FFFD.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velk::shell {

// Each byte that does not begin a valid UTF-8 sequence becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);

inline std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

}  // namespace velk::shell
