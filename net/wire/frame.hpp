// Frames on the sharing wire: a 4-byte big-endian length, then one compact JSON document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.hpp"
#include "core/json/json.hpp"
#include "net/wire/byte_stream.hpp"

namespace velk::net {

// The largest body either side takes or sends.
inline constexpr std::uint32_t frame_limit = 0x4000000;
// The largest greeting the host reads before a desk has signed in: a greeting is four short texts,
// and a peer that has proved nothing may not make the host hold 64 MiB.
inline constexpr std::uint32_t greeting_frame_limit = 64 * 1024;
// One read of the host's request loop.
inline constexpr std::size_t receive_slice = 16384;

// Writes the length and the body as one buffer; a body over the limit writes nothing.
velk::Expected<void, NetError> write_frame(ByteStream& stream, std::string_view body);
// Reads one frame; a length over `limit` fails before any of the body is read or allocated.
velk::Expected<std::string, NetError> read_frame(ByteStream& stream, std::uint32_t limit = frame_limit);
// One read of at most 16 KiB appended to `buffer`: the count, 0 when the peer closed.
velk::Expected<std::size_t, NetError> fill_receive_buffer(ByteStream& stream, std::string& buffer);
// The first complete frame's body, taken off the front of `buffer`; none while it is incomplete.
velk::Expected<std::optional<std::string>, NetError> take_frame(std::string& buffer, std::uint32_t limit = frame_limit);

// Every JSON refusal of a frame body becomes NetError Json.
template <class T>
velk::Expected<T, NetError> record_from_body(std::string_view body) {
  auto value = core::json::from_text<T>(body);
  if (!value) return std::unexpected(NetError::json(value.error().text()));
  return std::move(*value);
}

template <class T>
velk::Expected<void, NetError> write_record(ByteStream& stream, const T& record) {
  return write_frame(stream, core::json::to_text(record));
}

template <class T>
velk::Expected<T, NetError> read_record(ByteStream& stream, std::uint32_t limit = frame_limit) {
  auto body = read_frame(stream, limit);
  if (!body) return std::unexpected(std::move(body.error()));
  return record_from_body<T>(*body);
}

}  // namespace velk::net
