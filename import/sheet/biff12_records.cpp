// Reading BIFF12 records and their little-endian fields.
#include "import/sheet/biff12_records.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "core/value/text/decode_bytes.hpp"
#include "core/expected.hpp"

namespace velk::import::biff12 {

RecordReader::RecordReader(Pull pull, std::uint64_t total, Wanted wanted, std::size_t piece)
    : pull_(std::move(pull)), total_(total), wanted_(std::move(wanted)), piece_(std::max<std::size_t>(piece, 1)) {}

Pull pull_of_bytes(std::string_view bytes) {
  return [bytes, from = std::size_t{0}](char* into, std::size_t size) mutable {
    const std::size_t count = std::min(size, bytes.size() - from);
    if (count > 0) std::memcpy(into, bytes.data() + from, count);
    from += count;
    return static_cast<std::int64_t>(count);
  };
}

RecordReader::RecordReader(std::string_view bytes, Wanted wanted, std::size_t piece)
    : RecordReader(pull_of_bytes(bytes), bytes.size(), std::move(wanted), piece) {}

bool RecordReader::have(std::size_t count) {
  while (held_.size() - start_ < count) {
    if (ended_ || failed_) return false;
    // What is used goes before more is pulled, so the bytes held are one record and a piece at most.
    if (start_ > 0) {
      held_.erase(0, start_);
      start_ = 0;
    }
    const std::size_t old = held_.size();
    held_.resize(old + piece_);
    const std::int64_t got = pull_(held_.data() + old, piece_);
    held_.resize(old + static_cast<std::size_t>(std::clamp<std::int64_t>(got, 0, static_cast<std::int64_t>(piece_))));
    if (got < 0) failed_ = true;
    if (got == 0) ended_ = true;
  }
  return true;
}

bool RecordReader::byte(std::uint8_t& out) {
  if (at_ >= total_ || !have(1)) return false;
  out = static_cast<std::uint8_t>(held_[start_++]);
  ++at_;
  return true;
}

bool RecordReader::pass_over(std::uint32_t count) {
  while (count > 0) {
    if (held_.size() == start_ && !have(1)) return false;
    const auto taken = static_cast<std::uint32_t>(std::min<std::size_t>(count, held_.size() - start_));
    start_ += taken;
    at_ += taken;
    count -= taken;
  }
  return true;
}

std::optional<Record> RecordReader::stop() {
  if (!failed_) broken_ = true;
  held_ = {};
  start_ = 0;
  return std::nullopt;
}

std::optional<Record> RecordReader::next() {
  while (true) {
    if (broken_ || failed_) return std::nullopt;
    if (!have(1)) {
      // A part that ends before the size it was said to have is cut short.
      if (failed_ || at_ < total_) return stop();
      return std::nullopt;
    }
    // The type takes at most two bytes and the size at most four, each byte giving 7 bits.
    const auto group = [&](int most, std::uint32_t& value) {
      value = 0;
      for (int i = 0; i < most; ++i) {
        std::uint8_t b = 0;
        if (!byte(b)) return false;
        value |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) return true;
      }
      return false;
    };
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (!group(2, type) || !group(4, size) || size > total_ - at_) return stop();
    if (wanted_ && !wanted_(type)) {
      if (!pass_over(size)) return stop();
      continue;
    }
    if (!have(size)) return stop();
    Record record{type, std::string_view(held_).substr(start_, size)};
    start_ += size;
    at_ += size;
    return record;
  }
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

void Fields::skip(std::size_t count) {
  velk::ignore(take(count), "fields passed over are bounded by the record; a short record reads as empty");
}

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
