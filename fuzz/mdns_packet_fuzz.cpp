// Fuzz target for the multicast DNS reader: any datagram parses or is refused without reading past
// its end or following pointers for ever; what parses writes again and reads back the same, and
// its records feed a browse's hosts.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "net/discovery/dns_message.hpp"
#include "net/discovery/heard_hosts.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto message = velk::net::dns::parse(std::span<const std::uint8_t>(data, size));
  if (!message) return 0;
  velk::net::HeardHosts heard;
  for (const auto& r : message->answers) heard.take(r);
  for (const auto& r : message->additional) heard.take(r);
  (void)heard.hosts();
  auto written = velk::net::dns::encode(*message);
  if (!written) return 0;  // a name read from pointers can be longer than one written plainly allows
  auto again = velk::net::dns::parse(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(written->data()), written->size()));
  if (!again || *again != *message) std::abort();
  return 0;
}
