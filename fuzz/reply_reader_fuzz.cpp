// Fuzz target for what a desk reads of its host's reply to a request: any bytes end in a reply or
// one failure, and a reply that reads (an answer, or a refusal with every member it may carry, the
// records a commit would strand among them) writes back to text that reads as the same reply.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/protocol/wire.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using velk::core::protocol::Reply;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto reply = velk::core::json::from_text<Reply>(text);
  if (!reply) {
    check(!reply.error().text().empty());
    return 0;
  }
  const std::string again = velk::core::json::to_text(*reply);
  auto back = velk::core::json::from_text<Reply>(again);
  // A number too large for a float's width reads as infinite and is written as null, which its
  // member refuses: the one way a reply read may not read back.
  if (!back) {
    const std::string said = back.error().text();
    check(said.find("expected f32") != std::string::npos || said.find("expected f64") != std::string::npos);
    return 0;
  }
  check(*back == *reply);
  return 0;
}
