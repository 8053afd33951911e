// ICU's converters, with a to-Unicode callback that always writes U+FFFD: ICU's own substitute
// writes U+001A for a single bad byte in converters that have a one-byte substitute.
#include "core/value/decode_bytes.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unistr.h>

#include <memory>

#include "core/value/utf8.hpp"

namespace velk::core::value {
namespace {

void replacement_character(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                           UConverterCallbackReason reason, UErrorCode* status) {
  if (reason > UCNV_IRREGULAR) return;  // resets and clones carry nothing to replace
  *status = U_ZERO_ERROR;
  static constexpr UChar replacement = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
}

}  // namespace

std::string decode_bytes(std::string_view bytes, const char* converter_name) {
  if (std::string_view(converter_name) == "UTF-8") return lossy_utf8(bytes);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(converter_name, &status), ucnv_close);
  if (U_FAILURE(status) || !converter) return lossy_utf8(bytes);
  ucnv_setToUCallBack(converter.get(), replacement_character, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return lossy_utf8(bytes);
  // No encoding makes more UTF-16 units than it had bytes, a replacement included.
  std::u16string buffer(bytes.size() + 16, u'\0');
  UChar* target = reinterpret_cast<UChar*>(buffer.data());
  UChar* const start = target;
  const char* source = bytes.data();
  ucnv_toUnicode(converter.get(), &target, target + buffer.size(), &source, bytes.data() + bytes.size(), nullptr, true,
                 &status);
  if (U_FAILURE(status)) return lossy_utf8(bytes);
  std::string out;
  icu::UnicodeString(start, static_cast<int32_t>(target - start)).toUTF8String(out);
  return out;
}

}  // namespace velk::core::value
