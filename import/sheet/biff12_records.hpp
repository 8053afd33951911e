// The record stream of a binary workbook part (xlsb): each record a type and a size, both written
// as 7-bit groups, then its payload. The part is read forward a piece at a time, so only the
// record being read is held, and reading never goes past the part, whatever a size says.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velk::import::biff12 {

struct Record {
  std::uint32_t type = 0;
  std::string_view payload;  // valid until the next record is asked for
};

// Up to `size` bytes of a part into `into`: how many, 0 at the end, -1 when they cannot be had
// (the caller then holds the reason).
using Pull = std::function<std::int64_t(char* into, std::size_t size)>;
// Whether a record of the type is to be read; the others are passed over without being held.
using Wanted = std::function<bool(std::uint32_t type)>;

// Bytes already held, pulled as a zip member's are; they outlive the pull.
Pull pull_of_bytes(std::string_view bytes);

inline constexpr std::size_t default_piece = 64 * 1024;

class RecordReader {
 public:
  // The records of a part of `total` bytes, pulled `piece` bytes at a time (a test may pull fewer
  // to cut records across pieces). A record that says more bytes than are left of the part is damage.
  RecordReader(Pull pull, std::uint64_t total, Wanted wanted = {}, std::size_t piece = default_piece);
  // The records of bytes already held.
  explicit RecordReader(std::string_view bytes, Wanted wanted = {}, std::size_t piece = default_piece);
  // The next wanted record, none at the end; `broken()` tells a damaged end from a clean one, and
  // `failed()` a pull that could not go on.
  std::optional<Record> next();
  bool broken() const { return broken_; }
  bool failed() const { return failed_; }
  // The bytes of the part read so far.
  std::uint64_t read() const { return at_; }

 private:
  // Makes `count` bytes after `start_` held, pulling pieces as needed; false when the part ends first.
  bool have(std::size_t count);
  bool byte(std::uint8_t& out);
  // Drops `count` bytes as they come, holding no more than a piece of them.
  bool pass_over(std::uint32_t count);
  std::optional<Record> stop();

  Pull pull_;
  std::uint64_t total_;
  Wanted wanted_;
  std::size_t piece_;
  std::string held_;  // bytes pulled; those before `start_` are used
  std::size_t start_ = 0;
  std::uint64_t at_ = 0;  // bytes of the part taken as records
  bool ended_ = false;
  bool broken_ = false;
  bool failed_ = false;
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
