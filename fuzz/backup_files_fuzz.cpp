// Fuzz target for the two files a person or a crash may leave beside a database: offsite.json
// and the restore marker. Either reads to a record that writes back and reads the same, or fails.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cloud/offsite_settings.hpp"
#include "core/backup/backup_records.hpp"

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
  return 0;
}
