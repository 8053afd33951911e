// The record stream of an older Excel workbook (BIFF5 and BIFF8): each record a 16-bit type and a
// 16-bit size, then its payload, a long one carried on in CONTINUE records. Reading never goes past
// the stream, whatever a size or a count says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velk::import::xls {

inline constexpr std::uint16_t continue_record = 0x003C;

struct Record {
  std::uint16_t type = 0;
  std::size_t offset = 0;  // where its header starts in the stream
  // The payload, then the payload of each CONTINUE record that follows it.
  std::span<const std::string_view> parts;
};

class RecordReader {
 public:
  explicit RecordReader(std::string_view stream, std::size_t from = 0) : stream_(stream), at_(from) {}
  // The next record with its continuations; none at the end. `broken()` tells a record cut short by
  // the end of the stream from a clean end.
  std::optional<Record> next();
  bool broken() const { return broken_; }

 private:
  bool header(std::uint16_t& type, std::size_t& size);
  std::string_view stream_;
  std::size_t at_ = 0;
  bool broken_ = false;
  std::vector<std::string_view> parts_;
};

// Little-endian fields read from the front of a record's parts, a field running on from one part
// into the next; a field past the last part sets `short_read()`.
class Fields {
 public:
  explicit Fields(std::span<const std::string_view> parts);
  std::uint8_t u8();
  std::uint16_t u16();
  std::uint32_t u32();
  double f64();
  void skip(std::size_t count);
  // `count` characters of a BIFF8 string, one or two bytes each as `wide` says; a part that ends
  // inside them is followed by one that starts with a new flags byte saying which again (a part
  // left with less than a character goes on to the next in the same way).
  std::string characters(std::size_t count, bool wide);
  // A BIFF8 string with a 16-bit count (8-bit for `short_count`), its flags, and with `rich` its
  // formatting runs and phonetic block, which are skipped.
  std::string unicode_string(bool short_count = false, bool rich = false);
  // A BIFF5 string: a 16-bit (or 8-bit) count of bytes in the workbook's code page.
  std::string byte_string(bool short_count, std::uint16_t code_page);
  // The same string's bytes, for a text whose code page is known only later.
  std::string raw_byte_string(bool short_count);
  bool short_read() const { return short_; }
  bool at_end() const { return left_ == 0; }

 private:
  bool byte(std::uint8_t& out);
  std::span<const std::string_view> parts_;
  std::size_t part_ = 0;
  std::size_t at_ = 0;
  std::size_t left_ = 0;  // bytes not yet read in all the parts
  bool short_ = false;
};

// The 8-bit texts of a BIFF5 workbook in the code page its CODEPAGE record names.
std::string code_page_text(std::string_view bytes, std::uint16_t code_page);

// The Windows code page of a font's character set (its FONT record's byte 12); none for the sets
// that name no code page (the default, symbols, OEM) and those unknown.
std::optional<std::uint16_t> charset_code_page(std::uint8_t charset);

}  // namespace velk::import::xls
