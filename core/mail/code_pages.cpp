// Code page numbers to the platform's converters, chosen as the web's encoding labels name them:
// the Shift_JIS label reads as windows-31j, GBK as gb18030, Big5 as Big5-HKSCS, EUC-KR as
// windows-949, so text that Windows wrote with its extensions reads as it was written.
#include "core/mail/code_pages.hpp"

#include <unicode/unistr.h>

#include <string_view>

#include "core/mail/mail_text.hpp"
#include "core/value/decode_bytes.hpp"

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

}  // namespace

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
