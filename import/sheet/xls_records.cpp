// Reading BIFF5 and BIFF8 records, their continuations and their fields.
#include "import/sheet/xls_records.hpp"

#include <algorithm>
#include <bit>

#include "core/mail/text/code_pages.hpp"
#include "core/value/text/decode_bytes.hpp"

namespace velk::import::xls {

bool RecordReader::header(std::uint16_t& type, std::size_t& size) {
  if (stream_.size() - at_ < 4) return false;
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(stream_[at_ + i]); };
  type = static_cast<std::uint16_t>(b(0) | b(1) << 8);
  size = static_cast<std::size_t>(b(2) | b(3) << 8);
  return size <= stream_.size() - at_ - 4;
}

std::optional<Record> RecordReader::next() {
  if (broken_ || at_ >= stream_.size()) return std::nullopt;
  Record record;
  record.offset = at_;
  std::size_t size = 0;
  if (!header(record.type, size)) {
    broken_ = true;
    return std::nullopt;
  }
  parts_.clear();
  parts_.push_back(stream_.substr(at_ + 4, size));
  at_ += 4 + size;
  std::uint16_t type = 0;
  while (at_ < stream_.size() && header(type, size) && type == continue_record) {
    parts_.push_back(stream_.substr(at_ + 4, size));
    at_ += 4 + size;
  }
  record.parts = parts_;
  return record;
}

Fields::Fields(std::span<const std::string_view> parts) : parts_(parts) {
  for (const auto part : parts_) left_ += part.size();
}

bool Fields::byte(std::uint8_t& out) {
  while (!short_ && part_ < parts_.size() && at_ >= parts_[part_].size()) {
    ++part_;
    at_ = 0;
  }
  if (short_ || part_ >= parts_.size()) {
    short_ = true;
    return false;
  }
  out = static_cast<std::uint8_t>(parts_[part_][at_++]);
  --left_;
  return true;
}

std::uint8_t Fields::u8() {
  std::uint8_t b = 0;
  byte(b);
  return b;
}

std::uint16_t Fields::u16() {
  const std::uint16_t low = u8();
  return static_cast<std::uint16_t>(low | u8() << 8);
}

std::uint32_t Fields::u32() {
  const std::uint32_t low = u16();
  return low | static_cast<std::uint32_t>(u16()) << 16;
}

double Fields::f64() {
  const std::uint64_t low = u32();
  return std::bit_cast<double>(low | static_cast<std::uint64_t>(u32()) << 32);
}

void Fields::skip(std::size_t count) {
  while (count > 0 && !short_) {
    if (part_ >= parts_.size()) {
      short_ = true;
      return;
    }
    const std::size_t here = std::min(count, parts_[part_].size() - at_);
    at_ += here;
    left_ -= here;
    count -= here;
    if (count > 0) {
      ++part_;
      at_ = 0;
    }
  }
}

std::string Fields::characters(std::size_t count, bool wide) {
  // Gathered as UTF-16 code units, so a pair split between two parts still decodes.
  std::string units;
  units.reserve(std::min<std::size_t>(count, 1u << 16) * 2);
  while (count > 0 && !short_) {
    const std::string_view here = part_ < parts_.size() ? parts_[part_].substr(at_) : std::string_view();
    const std::size_t width = wide ? 2 : 1;
    const std::size_t taken = std::min(count, here.size() / width);
    if (taken == 0) {
      // A part that holds no whole character (none left, its flags byte alone, or a byte short of
      // a two-byte character, which no writer splits between records) passes the characters on to
      // the next part that holds any bytes, whose first byte says again how wide they are.
      left_ -= here.size();
      do {
        ++part_;
      } while (part_ < parts_.size() && parts_[part_].empty());
      at_ = 0;
      if (part_ >= parts_.size()) {
        short_ = true;
        break;
      }
      wide = (static_cast<std::uint8_t>(parts_[part_][at_++]) & 0x1) != 0;
      --left_;
      continue;
    }
    for (std::size_t i = 0; i < taken; ++i) {
      units.push_back(here[i * width]);
      units.push_back(wide ? here[i * width + 1] : '\0');
    }
    at_ += taken * width;
    left_ -= taken * width;
    count -= taken;
  }
  if (short_) return {};
  return core::value::decode_bytes(units, "UTF-16LE");
}

std::string Fields::unicode_string(bool short_count, bool rich) {
  const std::size_t count = short_count ? u8() : u16();
  // Some writers end an empty text at its count, with no flags byte after it.
  if (count == 0 && at_end() && !short_) return {};
  const std::uint8_t flags = u8();
  std::size_t runs = 0, phonetic = 0;
  if (rich && (flags & 0x08)) runs = u16();
  if (rich && (flags & 0x04)) phonetic = u32();
  if (short_) return {};
  std::string text = characters(count, (flags & 0x01) != 0);
  skip(runs * 4);
  skip(phonetic);
  return short_ ? std::string() : text;
}

std::string Fields::raw_byte_string(bool short_count) {
  std::size_t count = short_count ? u8() : u16();
  std::string bytes;
  bytes.reserve(std::min<std::size_t>(count, 1u << 16));
  while (count-- > 0) {
    std::uint8_t b = 0;
    if (!byte(b)) return {};
    bytes.push_back(static_cast<char>(b));
  }
  return bytes;
}

std::string Fields::byte_string(bool short_count, std::uint16_t code_page) {
  return code_page_text(raw_byte_string(short_count), code_page);
}

std::optional<std::uint16_t> charset_code_page(std::uint8_t charset) {
  switch (charset) {
    case 0: return 1252;    // ANSI Latin
    case 77: return 10000;  // Apple Roman
    case 128: return 932;   // Shift-JIS
    case 129: return 949;   // Hangul
    case 134: return 936;   // simplified Chinese
    case 136: return 950;   // traditional Chinese
    case 161: return 1253;  // Greek
    case 162: return 1254;  // Turkish
    case 163: return 1258;  // Vietnamese
    case 177: return 1255;  // Hebrew
    case 178: return 1256;  // Arabic
    case 186: return 1257;  // Baltic
    case 204: return 1251;  // Cyrillic
    case 222: return 874;   // Thai
    case 238: return 1250;  // Central European
    default: return std::nullopt;
  }
}

std::string code_page_text(std::string_view bytes, std::uint16_t code_page) {
  // The Macintosh pages are Excel's own numbers (10000 in the file's words, 32768 in Excel's); the
  // Windows ones are read as a mail message's.
  if (code_page == 10000 || code_page == 32768) return core::value::decode_bytes(bytes, "macintosh");
  return core::mail::decode_code_page(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                      code_page == 32769 ? 1252 : code_page);
}

}  // namespace velk::import::xls
