// Fuzz target for what a sharing peer reads before it trusts anyone: frames taken off a receive
// buffer, the Hello, Greeting and Welcome records, a PEM text, the presence note and the remembered
// pairings. None may crash; a frame taken is never longer than the limit, and the buffer only shrinks.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/opening/database_claim.hpp"
#include "net/desk/stored_pairing.hpp"
#include "net/tls/pem.hpp"
#include "net/wire/frame.hpp"
#include "net/wire/handshake.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string buffer(text);
  for (int i = 0; i < 8; ++i) {
    const std::size_t before = buffer.size();
    auto frame = velk::net::take_frame(buffer, 1024);
    if (!frame || !*frame) break;
    if ((*frame)->size() > 1024 || buffer.size() >= before) std::abort();
  }
  (void)velk::net::record_from_body<velk::net::Hello>(text);
  (void)velk::net::record_from_body<velk::net::Greeting>(text);
  (void)velk::net::record_from_body<velk::net::Welcome>(text);
  (void)velk::core::json::from_text<velk::app::Presence>(text);
  (void)velk::core::json::from_text<std::vector<velk::net::StoredPairing>>(text);
  (void)velk::net::parse_pem(text, "CERTIFICATE");
  return 0;
}
