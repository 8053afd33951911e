// ICU's converters, with a to-Unicode callback that always writes U+FFFD: ICU's own substitute
// writes U+001A for a single bad byte in converters that have a one-byte substitute.
#include "core/value/text/decode_bytes.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unistr.h>

#include <memory>

#include "core/value/text/utf8.hpp"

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

struct PieceDecoder::Converter {
  std::unique_ptr<UConverter, decltype(&ucnv_close)> handle{nullptr, ucnv_close};
};

PieceDecoder::PieceDecoder(const char* converter_name) {
  if (std::string_view(converter_name) == "UTF-8") return;
  UErrorCode status = U_ZERO_ERROR;
  auto converter = std::make_unique<Converter>();
  converter->handle.reset(ucnv_open(converter_name, &status));
  if (U_FAILURE(status) || !converter->handle) return;
  ucnv_setToUCallBack(converter->handle.get(), replacement_character, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return;
  converter_ = std::move(converter);
}

PieceDecoder::~PieceDecoder() = default;
PieceDecoder::PieceDecoder(PieceDecoder&&) noexcept = default;
PieceDecoder& PieceDecoder::operator=(PieceDecoder&&) noexcept = default;

namespace {

// Where the UTF-8 sequence cut by the end of the bytes begins; the size when none is cut.
std::size_t cut_sequence_start(std::string_view bytes) {
  const std::size_t n = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[n - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation: look further back for its lead
    const std::size_t wants = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return wants > back ? n - back : n;
  }
  return n;
}

}  // namespace

void PieceDecoder::decode(std::string_view piece, bool last, std::string& out) {
  if (!converter_) {
    std::string joined;
    if (!held_.empty()) {
      joined = std::move(held_) + std::string(piece);
      held_.clear();
      piece = joined;
    }
    const std::size_t cut = last ? piece.size() : cut_sequence_start(piece);
    out += lossy_utf8(piece.substr(0, cut));
    held_.assign(piece.substr(cut));
    return;
  }
  std::u16string buffer(piece.size() + 16, u'\0');
  UChar* target = reinterpret_cast<UChar*>(buffer.data());
  UChar* const start = target;
  const char* source = piece.data();
  UErrorCode status = U_ZERO_ERROR;
  ucnv_toUnicode(converter_->handle.get(), &target, target + buffer.size(), &source, piece.data() + piece.size(),
                 nullptr, last, &status);
  if (U_FAILURE(status)) {
    out += lossy_utf8(piece);
    return;
  }
  icu::UnicodeString(start, static_cast<int32_t>(target - start)).toUTF8String(out);
}

}  // namespace velk::core::value
