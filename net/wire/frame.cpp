// Writing, reading and taking apart frames; the limit is checked before anything is allocated.
#include "net/wire/frame.hpp"

#include <array>

#include <fmt/core.h>

namespace velk::net {
namespace {

std::uint32_t length_of(const char* four) {
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n = (n << 8) | static_cast<unsigned char>(four[i]);
  return n;
}

NetError over_limit(std::uint64_t n, std::uint32_t limit) {
  return NetError::protocol(fmt::format("peer announced a {} byte message, over the {} byte limit", n, limit));
}

velk::Expected<void, NetError> write_all(ByteStream& stream, std::string_view bytes) {
  while (!bytes.empty()) {
    auto took = stream.write_some(bytes);
    if (!took) return std::unexpected(std::move(took.error()));
    if (*took == 0) return std::unexpected(NetError::io("failed to write whole buffer"));
    bytes.remove_prefix(*took);
  }
  return {};
}

velk::Expected<void, NetError> read_exactly(ByteStream& stream, std::span<char> into) {
  while (!into.empty()) {
    auto got = stream.read_some(into);
    if (!got) return std::unexpected(std::move(got.error()));
    if (*got == 0) return std::unexpected(NetError::io("unexpected end of file", net_error::IoKind::closed));
    into = into.subspan(*got);
  }
  return {};
}

}  // namespace

velk::Expected<void, NetError> write_frame(ByteStream& stream, std::string_view body) {
  if (body.size() >= (std::uint64_t{1} << 32)) return std::unexpected(NetError::protocol("message too large to frame"));
  if (body.size() > frame_limit) {
    return std::unexpected(
        NetError::protocol(fmt::format("message of {} bytes exceeds the {} byte limit", body.size(), frame_limit)));
  }
  std::string buffer;
  buffer.reserve(4 + body.size());
  const auto n = static_cast<std::uint32_t>(body.size());
  for (int shift = 24; shift >= 0; shift -= 8) buffer.push_back(static_cast<char>((n >> shift) & 0xff));
  buffer.append(body);
  return write_all(stream, buffer);
}

velk::Expected<std::string, NetError> read_frame(ByteStream& stream, std::uint32_t limit) {
  std::array<char, 4> head{};
  if (auto r = read_exactly(stream, head); !r) return std::unexpected(std::move(r.error()));
  const std::uint32_t n = length_of(head.data());
  if (n > limit) return std::unexpected(over_limit(n, limit));
  std::string body(n, '\0');
  if (auto r = read_exactly(stream, body); !r) return std::unexpected(std::move(r.error()));
  return body;
}

velk::Expected<std::size_t, NetError> fill_receive_buffer(ByteStream& stream, std::string& buffer) {
  // Left as it is: only the bytes the read gives are taken, so clearing the slice first would be
  // work thrown away on every read.
  std::array<char, receive_slice> scratch;
  auto got = stream.read_some(scratch);
  if (!got) return std::unexpected(std::move(got.error()));
  buffer.append(scratch.data(), *got);
  return *got;
}

velk::Expected<std::optional<std::string>, NetError> take_frame(std::string& buffer, std::uint32_t limit) {
  if (buffer.size() < 4) return std::optional<std::string>{};
  const std::uint32_t n = length_of(buffer.data());
  if (n > limit) return std::unexpected(over_limit(n, limit));
  if (buffer.size() - 4 < n) return std::optional<std::string>{};
  std::string body = buffer.substr(4, n);
  buffer.erase(0, 4 + std::size_t{n});
  return std::optional<std::string>{std::move(body)};
}

}  // namespace velk::net
