// Fuzz target for reading a Command from text: any bytes end in a command or one failure, and a
// command that reads writes back to text that reads as the same command, counted to its length.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/protocol/command_json.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void written_reads_back(const velk::core::protocol::Command& c) {
  std::string again;
  check(velk::core::protocol::write_command(c, again).has_value());
  std::uint64_t count = 0;
  velk::core::protocol::command_json_size(c, count);
  check(count == again.size());
  auto back = velk::core::protocol::command_from_text(again);
  check(back.has_value() && *back == c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto wire = velk::core::protocol::command_from_text(text);
  if (wire) {
    written_reads_back(*wire);
  } else {
    check(!wire.error().message.empty());
  }
  // The page's road reads the parsed value; what it reads must survive the wire too.
  if (auto value = velk::core::json::parsed_value_from_text(text)) {
    if (auto page = velk::core::protocol::command_from_parsed_value(*value)) written_reads_back(*page);
  }
  return 0;
}
