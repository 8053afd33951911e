// Reading BIFF12 records and their little-endian fields.
#include "import/sheet/biff12_records.hpp"

#include <bit>
#include <cstring>

#include "core/value/decode_bytes.hpp"

namespace velk::import::biff12 {

std::optional<Record> RecordReader::next() {
  if (at_ >= bytes_.size()) return std::nullopt;
  // The type takes at most two bytes and the size at most four, each byte giving 7 bits.
  const auto group = [&](int most, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < most; ++i) {
      if (at_ >= bytes_.size()) return false;
      const auto b = static_cast<std::uint8_t>(bytes_[at_++]);
      value |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) return true;
    }
    return false;
  };
  Record record;
  std::uint32_t size = 0;
  if (!group(2, record.type) || !group(4, size) || size > bytes_.size() - at_) {
    broken_ = true;
    at_ = bytes_.size();
    return std::nullopt;
  }
  record.payload = bytes_.substr(at_, size);
  at_ += size;
  return record;
}

std::string_view Fields::take(std::size_t count) {
  if (short_ || count > rest_.size()) {
    short_ = true;
    rest_ = {};
    return {};
  }
  const auto out = rest_.substr(0, count);
  rest_.remove_prefix(count);
  return out;
}

std::uint8_t Fields::u8() {
  const auto b = take(1);
  return b.empty() ? 0 : static_cast<std::uint8_t>(b[0]);
}

std::uint16_t Fields::u16() {
  const auto b = take(2);
  if (b.size() < 2) return 0;
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[0]) | static_cast<std::uint8_t>(b[1]) << 8);
}

std::uint32_t Fields::u32() {
  const auto b = take(4);
  if (b.size() < 4) return 0;
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[static_cast<std::size_t>(i)]);
  return v;
}

double Fields::f64() {
  const auto b = take(8);
  if (b.size() < 8) return 0;
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[static_cast<std::size_t>(i)]);
  return std::bit_cast<double>(v);
}

std::optional<std::string> Fields::nullable_wide_string() {
  const std::uint32_t count = u32();
  if (short_) return std::nullopt;
  if (count == 0xFFFFFFFFu) return std::nullopt;
  if (count > rest_.size() / 2) {
    short_ = true;
    rest_ = {};
    return std::nullopt;
  }
  return core::value::decode_bytes(take(std::size_t{count} * 2), "UTF-16LE");
}

std::string Fields::wide_string() { return nullable_wide_string().value_or(""); }

void Fields::skip(std::size_t count) { (void)take(count); }

double rk_number(std::uint32_t rk) {
  double value = 0;
  if (rk & 0x2) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    value = std::bit_cast<double>(static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32);
  }
  return (rk & 0x1) ? value / 100 : value;
}

std::string error_text(std::uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#GETTING_DATA";
    default: return "#ERROR!";
  }
}

}  // namespace velk::import::biff12
