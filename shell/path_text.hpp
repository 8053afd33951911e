// Paths as the text the page receives: bytes that are not UTF-8 become U+FFFD.
#pragma once

#include <filesystem>
#include <string>

#include "core/value/utf8.hpp"

namespace velk::shell {

// Each maximal invalid subpart becomes U+FFFD, as core writes the paths it names, so a path the
// page is handed and one core reports read alike.
using core::value::lossy_utf8;

inline std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

}  // namespace velk::shell
