// DNS messages as multicast DNS uses them: questions and the PTR, SRV, TXT, A and AAAA records of
// service discovery, written plainly and read with every length and pointer checked.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"

namespace velk::net::dns {

enum Type : std::uint16_t { a = 1, ptr = 12, txt = 16, aaaa = 28, srv = 33, any = 255 };
inline constexpr std::uint16_t class_in = 1;

struct Question {
  std::string name;  // "_velk._tcp.local."
  std::uint16_t type = ptr;
  bool operator==(const Question&) const = default;
};

struct Record {
  std::string name;
  std::uint16_t type = ptr;
  bool flush = false;  // the cache-flush bit of a unique record
  std::uint32_t ttl = 120;
  // By type: PTR and SRV name `target`; SRV carries `port`; TXT its strings; A and AAAA `address`
  // (4 or 16 bytes). A record of another type keeps nothing.
  std::string target;
  std::uint16_t port = 0;
  std::vector<std::string> strings;
  std::string address;
  bool operator==(const Record&) const = default;
};

struct Message {
  std::uint16_t id = 0;
  bool response = false;
  std::vector<Question> questions;
  std::vector<Record> answers;
  std::vector<Record> additional;
  bool operator==(const Message&) const = default;
};

// Names are written label by label without compression; a label over 63 bytes, a name over 255
// bytes or a TXT string over 255 bytes is refused.
velk::Expected<std::string, std::string> encode(const Message& message);
// Every length is checked against the end of the packet; a compression pointer must point before
// the label that holds it, so a loop cannot be built. Authority records are read and dropped.
velk::Expected<Message, std::string> parse(std::span<const std::uint8_t> packet);

// Names compare without regard to ASCII case.
bool same_name(std::string_view a, std::string_view b);

}  // namespace velk::net::dns
