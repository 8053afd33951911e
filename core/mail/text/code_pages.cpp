// Code page numbers to the platform's converters, chosen as the web's encoding labels name them:
// the Shift_JIS label reads as windows-31j, GBK as gb18030, Big5 as Big5-HKSCS, EUC-KR as
// windows-949, so text that Windows wrote with its extensions reads as it was written.
#include "core/mail/text/code_pages.hpp"

#include <unicode/unistr.h>

#include <string_view>

#include "core/mail/text/mail_text.hpp"
#include "core/value/text/decode_bytes.hpp"

namespace velk::core::mail {
namespace {

const char* converter_of(std::int64_t code_page) {
  switch (code_page) {
    case 874: return "windows-874-2000";
    case 932: return "windows-31j";
    case 936: return "gb18030";
    case 949: return "windows-949-2000";
    case 950: return "Big5-HKSCS";
    case 1200: return "UTF-16LE";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 28592: return "ISO-8859-2";
    case 28593: return "ISO-8859-3";
    case 28594: return "ISO-8859-4";
    case 28595: return "ISO-8859-5";
    case 28596: return "ISO-8859-6";
    case 28597: return "ISO-8859-7";
    case 28598: return "ISO-8859-8";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    case 50220:
    case 50221:
    case 50222: return "ISO-2022-JP";
    case 51932: return "EUC-JP";
    case 54936: return "gb18030";
    case 65001: return "UTF-8";
    default: return "windows-1252";
  }
}

std::string_view as_chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The Windows code page of a locale, by its primary language (and for Chinese its country).
std::optional<std::int64_t> windows_page_of_locale(std::int64_t lcid) {
  const std::int64_t language = lcid & 0x3FF;
  switch (language) {
    case 0x11: return 932;
    case 0x04: {
      // China (2) and Singapore (4) write GBK; Taiwan (1), Hong Kong (3) and Macao (5) Big5.
      const std::int64_t country = (lcid >> 10) & 0x3F;
      return country == 2 || country == 4 ? 936 : 950;
    }
    case 0x12: return 949;
    case 0x1E: return 874;
    case 0x2A: return 1258;
    case 0x02:
    case 0x19:
    case 0x22:
    case 0x23:
    case 0x2F:
    case 0x3F:
    case 0x40:
    case 0x44:
    case 0x50: return 1251;
    case 0x05:
    case 0x0E:
    case 0x15:
    case 0x18:
    case 0x1A:
    case 0x1B:
    case 0x1C:
    case 0x24: return 1250;
    case 0x08: return 1253;
    case 0x1F:
    case 0x2C:
    case 0x43: return 1254;
    case 0x0D: return 1255;
    case 0x01:
    case 0x20:
    case 0x29: return 1256;
    case 0x25:
    case 0x26:
    case 0x27: return 1257;
    case 0: return std::nullopt;
    default: return 1252;
  }
}

}  // namespace

std::optional<std::int64_t> store_page_for_mail_charset(std::int64_t code_page, std::optional<std::int64_t> lcid) {
  std::int64_t language_page = 0;
  switch (code_page) {
    case 50220:
    case 50221:
    case 50222:
    case 51932: language_page = 932; break;
    case 50225:
    case 51949: language_page = 949; break;
    case 50227:
    case 50229:
    case 51936:
    case 52936: language_page = 936; break;
    default: return std::nullopt;
  }
  if (lcid) {
    if (const auto page = windows_page_of_locale(*lcid)) return page;
  }
  return language_page;
}

std::string decode_code_page(std::span<const std::uint8_t> bytes, std::int64_t code_page) {
  const std::string_view text = as_chars(bytes);
  if (text.starts_with("\xEF\xBB\xBF")) return decode_bytes(text.substr(3), "UTF-8");
  if (text.starts_with("\xFF\xFE")) return decode_bytes(text.substr(2), "UTF-16LE");
  if (text.starts_with("\xFE\xFF")) return decode_bytes(text.substr(2), "UTF-16BE");
  return decode_bytes(text, converter_of(code_page));
}

std::string utf16le_text(std::span<const std::uint8_t> bytes) {
  const std::vector<std::uint16_t> units = utf16_units(bytes);
  std::string out;
  icu::UnicodeString(reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()))
      .toUTF8String(out);
  return out;
}

}  // namespace velk::core::mail
