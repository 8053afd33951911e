// Fuzz target for the two files a person or a crash may leave beside a database: offsite.json
// and the restore marker. Either reads to a record that writes back and reads the same, or fails.
// And for the names a store's listing gives: a stamp read from one names the instant that writes
// it again, and the order of the stamps read from two is one way round only.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cloud/offsite_settings.hpp"
#include "core/backup/backup_records.hpp"
#include "core/backup/snapshot_entry.hpp"
#include "core/backup/snapshot_stamp.hpp"

namespace json = velk::core::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto settings = velk::cloud::parse_remote_settings(text)) {
    auto again = velk::cloud::parse_remote_settings(json::to_text(*settings));
    if (!again || !(*again == *settings)) std::abort();
  }
  if (auto marker = json::from_text<velk::core::backup::PendingRestore>(text)) {
    std::string written;
    if (json::write_indented_text(*marker, written)) {
      auto again = json::from_text<velk::core::backup::PendingRestore>(written);
      if (!again || !(*again == *marker)) std::abort();
    }
  }
  namespace backup = velk::core::backup;
  const std::size_t half = text.size() / 2;
  const std::string_view a = text.substr(0, half), b = text.substr(half);
  if (auto listed = backup::snapshot_from_entry("Shop-", {std::string(text), 0})) {
    if (!backup::is_snapshot_stamp(listed->stamp)) std::abort();
  }
  for (const std::string_view stamp : {text, a, b}) {
    const auto instant = backup::snapshot_instant(stamp);
    if (instant.has_value() != backup::read_snapshot_stamp(stamp).has_value()) std::abort();
    if (instant && stamp.size() >= 16 && stamp[15] == 'Z' &&
        backup::snapshot_stamp_at(*instant) != stamp.substr(0, 16)) {
      std::abort();
    }
  }
  if (backup::taken_before(a, b) && backup::taken_before(b, a)) std::abort();
  return 0;
}
