// Release versions of the update check: reading "1.7.5-beta.1" and telling whether one is newer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velk::app {

struct ReleaseVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::optional<std::string> label;  // the text after the first "-" and before the first "+"
  bool operator==(const ReleaseVersion&) const = default;
};

// White space at both ends and leading "v"/"V" letters are taken off; the core up to the first
// "-" or "+" must be three runs of digits joined by "." (each within 64 bits); none otherwise.
std::optional<ReleaseVersion> read_release_version(std::string_view text);

// Whether the feed's version is newer than the program's own; false when either cannot be read.
// A build without a label follows the labelled builds of the same numbers, and a labelled build
// is never offered to a copy without a label. Two labels compare by semantic-versioning
// precedence: beta.10 follows beta.9, and rc.1 follows beta.2.
bool is_newer_release(std::string_view offered, std::string_view own);

}  // namespace velk::app
