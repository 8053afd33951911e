// The record stream of a binary workbook part (xlsb): each record a type and a size, both written
// as 7-bit groups, then its payload. Reading never goes past the part, whatever a size says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velk::import::biff12 {

struct Record {
  std::uint32_t type = 0;
  std::string_view payload;
};

class RecordReader {
 public:
  explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}
  // The next record, none at the end; `broken()` tells a damaged end from a clean one.
  std::optional<Record> next();
  bool broken() const { return broken_; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool broken_ = false;
};

// Little-endian fields of a payload, read from the front; a field past the end sets `short_`.
class Fields {
 public:
  explicit Fields(std::string_view payload) : rest_(payload) {}
  std::uint8_t u8();
  std::uint16_t u16();
  std::uint32_t u32();
  double f64();
  // An XLWideString: a count of UTF-16 units, then the units, as UTF-8.
  std::string wide_string();
  // An XLNullableWideString: none for the count 0xFFFFFFFF.
  std::optional<std::string> nullable_wide_string();
  void skip(std::size_t count);
  bool short_read() const { return short_; }

 private:
  std::string_view take(std::size_t count);
  std::string_view rest_;
  bool short_ = false;
};

// An RkNumber: 30 bits of a double or of a signed integer, possibly hundredths.
double rk_number(std::uint32_t rk);

// The text of a BErr code, as a workbook shows it.
std::string error_text(std::uint8_t code);

}  // namespace velk::import::biff12
