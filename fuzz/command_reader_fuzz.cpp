// Fuzz target for reading a Command from text: any bytes end in a command or one failure, and a
// command that reads writes back to text that reads as the same command, counted to its length;
// the page's one reading of the text ends as reading its parsed value does; what a desk sends a
// host never asks more of it than the version the host announced.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/compat/minimum_host_version.hpp"
#include "core/json/parsed_value.hpp"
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
  // A float too large for its width reads as infinite and is written as null, which its member
  // refuses: the one way a command read may not read back (the report check refuses such sizes).
  if (!back) {
    const std::string said = back.error().message;
    check(said.find("invalid type: null, expected f32") != std::string::npos ||
          said.find("invalid type: null, expected f64") != std::string::npos);
    return;
  }
  check(*back == c);
}

// A host would read past a member later than itself and carry out the rest: the desk sends a
// command only as far as the host reads it, and refuses the rest in words.
void sent_as_the_host_reads_it(const velk::core::protocol::Command& c) {
  namespace versions = velk::core::compat::versions;
  for (const velk::core::compat::DeskVersion host : {versions::v1_4_1, versions::v1_7_5, versions::program}) {
    auto sent = velk::core::compat::command_for_host(c, host);
    if (sent) {
      check(velk::core::compat::minimum_host_version(*sent) <= host);
    } else {
      check(sent.error() == velk::core::compat::older_host_error());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto wire = velk::core::protocol::command_from_text(text);
  if (wire) {
    written_reads_back(*wire);
    sent_as_the_host_reads_it(*wire);
  } else {
    check(!wire.error().message.empty());
  }
  // The page's road reads the parsed value; what it reads must survive the wire too.
  auto value = velk::core::json::parsed_value_from_text(text);
  auto page = value ? velk::core::protocol::command_from_parsed_value(*value) : std::unexpected(value.error());
  if (page) written_reads_back(*page);
  // Reading the page's text once, straight where it may, ends exactly as the parsed value does:
  // the same command, or the same refusal.
  auto once = velk::core::protocol::command_from_page_text(text);
  check(once.has_value() == page.has_value());
  check(once ? *once == *page : once.error().text() == page.error().text());
  // And the command under a key of a call's arguments, straight or not at all.
  const std::string call = "{\"command\":" + std::string(text) + "}";
  if (auto under = velk::core::protocol::command_straight_under_key(call, "command")) {
    auto whole = velk::core::json::parsed_value_from_text(call);
    check(whole.has_value());
    const velk::core::json::Content* member = velk::core::json::member_of(*whole, "command");
    check(member != nullptr);
    auto parsed = velk::core::protocol::command_from_parsed_value(*member);
    check(parsed.has_value() && *under == *parsed);
  }
  return 0;
}
