// Encoding labels, the guesser and the decoders, over ICU and uchardet.
#include "import/text/text_encoding.hpp"

#include <uchardet/uchardet.h>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "core/value/text/decode_bytes.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::import {
namespace {

struct Known {
  std::string_view name;
  std::string_view converter;
  std::string_view labels;  // space separated, lower case
};

// The encodings of the web's encoding standard that a file of an office may be in, with their labels.
constexpr std::array<Known, 34> known_encodings{{
    {"UTF-8", "UTF-8", "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {"IBM866", "ibm-866", "866 cp866 csibm866 ibm866"},
    {"ISO-8859-2", "ISO-8859-2",
     "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {"ISO-8859-3", "ISO-8859-3",
     "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {"ISO-8859-4", "ISO-8859-4",
     "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {"ISO-8859-5", "ISO-8859-5",
     "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988"},
    {"ISO-8859-6", "ISO-8859-6",
     "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {"ISO-8859-7", "ISO-8859-7",
     "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
    {"ISO-8859-8", "ISO-8859-8",
     "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 iso_8859-8 iso_8859-8:1988 visual"},
    {"ISO-8859-10", "ISO-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {"ISO-8859-13", "ISO-8859-13", "iso-8859-13 iso8859-13 iso885913"},
    {"ISO-8859-14", "ISO-8859-14", "iso-8859-14 iso8859-14 iso885914"},
    {"ISO-8859-15", "ISO-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {"ISO-8859-16", "ISO-8859-16", "iso-8859-16"},
    {"KOI8-R", "KOI8-R", "cskoi8r koi koi8 koi8-r koi8_r"},
    {"KOI8-U", "KOI8-U", "koi8-ru koi8-u"},
    {"macintosh", "macintosh", "csmacintosh mac macintosh x-mac-roman"},
    {"windows-874", "windows-874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {"windows-1250", "windows-1250", "cp1250 windows-1250 x-cp1250"},
    {"windows-1251", "windows-1251", "cp1251 windows-1251 x-cp1251"},
    {"windows-1252", "windows-1252",
     "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 iso88591 iso_8859-1 "
     "iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252"},
    {"windows-1253", "windows-1253", "cp1253 windows-1253 x-cp1253"},
    {"windows-1254", "windows-1254",
     "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 latin5 windows-1254 x-cp1254"},
    {"windows-1255", "windows-1255", "cp1255 windows-1255 x-cp1255"},
    {"windows-1256", "windows-1256", "cp1256 windows-1256 x-cp1256"},
    {"windows-1257", "windows-1257", "cp1257 windows-1257 x-cp1257"},
    {"windows-1258", "windows-1258", "cp1258 windows-1258 x-cp1258"},
    {"GBK", "GBK", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {"gb18030", "gb18030", "gb18030"},
    {"Big5", "Big5-HKSCS", "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {"EUC-JP", "EUC-JP", "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {"Shift_JIS", "windows-31j", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {"EUC-KR", "windows-949",
     "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 windows-949"},
    {"UTF-16LE", "UTF-16LE", "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
}};

constexpr std::array<std::string_view, 5> dos_pages{"437", "850", "852", "861", "865"};

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool has_label(std::string_view labels, std::string_view label) {
  while (!labels.empty()) {
    const std::size_t cut = labels.find(' ');
    if (labels.substr(0, cut) == label) return true;
    if (cut == std::string_view::npos) break;
    labels.remove_prefix(cut + 1);
  }
  return false;
}

std::optional<TextEncoding> dos_page(std::string_view trimmed) {
  std::string upper(trimmed);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  std::string_view rest = upper;
  if (rest.starts_with("CP"))
    rest.remove_prefix(2);
  else if (rest.starts_with("IBM"))
    rest.remove_prefix(3);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '-' || rest.front() == '_')) rest.remove_prefix(1);
  for (std::string_view page : dos_pages) {
    if (rest == page) return TextEncoding{"IBM" + std::string(page), "ibm-" + std::string(page)};
  }
  return std::nullopt;
}

struct ChardetFree {
  void operator()(uchardet_t d) const { uchardet_delete(d); }
};

// The letters beyond ASCII of the languages written in the Latin alphabets, lower case.
constexpr std::u32string_view italian = U"àèéìíîòóùú", french = U"àâæçéèêëîïôœùûüÿ", spanish = U"áéíñóúü",
                              portuguese = U"áâãàçéêíóôõúü", german = U"äöüßé", dutch = U"áéëïóöüè", danish = U"æøåé",
                              swedish = U"åäöé", finnish = U"äöåšž", icelandic = U"áðéíóúýþæö", catalan = U"àçèéíïòóúü",
                              czech = U"áčďéěíňóřšťúůýž", slovak = U"áäčďéíĺľňóôŕšťúýž", polish = U"ąćęłńóśźż",
                              hungarian = U"áéíóöőúüű", croatian = U"čćđšž", romanian = U"ăâîșțşţ",
                              lithuanian = U"ąčęėįšųūž", latvian = U"āčēģīķļņšūž", estonian = U"äõöüšž",
                              turkish = U"çğıöşüâî", maltese = U"àèìòùċġħż", esperanto = U"ĉĝĥĵŝŭ",
                              vietnamese = U"àáâãèéêìíòóôõùúýăđĩũơưạảấầẩẫậắằẳẵặẹẻẽếềểễệỉịọỏốồổỗộớờởỡợụủứừửữựỳỵỷỹ";

// The byte-wide code pages of the Latin alphabets an office's file is likeliest in, the likeliest
// first, each with the languages it is written for. The guesser's answer among them is weighed
// against the others by their letters: Italian read as ISO-8859-13 gives "ą" for "à", a letter of
// no language that page is for beside the "ō" and "ł" it gives too.
struct Latin {
  std::string_view name;
  std::array<std::u32string_view, 11> languages;
};
const std::array<Latin, 12> latin_pages{{
    {"windows-1252",
     {italian, french, spanish, portuguese, german, dutch, danish, swedish, finnish, icelandic, catalan}},
    {"ISO-8859-15",
     {italian, french, spanish, portuguese, german, dutch, danish, swedish, finnish, icelandic, catalan}},
    {"windows-1250", {czech, slovak, polish, hungarian, croatian, romanian, german}},
    {"ISO-8859-2", {czech, slovak, polish, hungarian, croatian, romanian, german}},
    {"windows-1257", {lithuanian, latvian, estonian, polish}},
    {"ISO-8859-13", {lithuanian, latvian, estonian, polish}},
    {"windows-1254", {turkish}},
    {"ISO-8859-16", {romanian, polish, hungarian, croatian, italian, french, german}},
    {"ISO-8859-3", {maltese, esperanto, turkish}},
    {"ISO-8859-4", {lithuanian, latvian, estonian}},
    {"ISO-8859-10", {lithuanian, latvian, estonian, icelandic, danish, swedish, finnish}},
    {"windows-1258", {vietnamese}},
}};

// Marks any of these languages writes, which weigh for no page over another.
constexpr std::u32string_view shared_marks = U"\u00A0€£§°«»²³µ·¿¡ªº©®–—‘’‚“”„…•™";

// How much of the sample's letters beyond ASCII, read in the page, one language of it writes: from
// 0 to 1, and 1 for a sample with none.
double page_fit(std::string_view sample, const Latin& page) {
  const std::string text = core::value::decode_bytes(sample, std::string(page.name).c_str());
  std::map<char32_t, std::size_t> counts;
  std::size_t total = 0;
  for (std::int32_t i = 0, size = static_cast<std::int32_t>(text.size()); i < size;) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, size, c);
    if (c < 0x80 || shared_marks.find(static_cast<char32_t>(c)) != std::u32string_view::npos) continue;
    ++counts[static_cast<char32_t>(u_tolower(c))];
    ++total;
  }
  if (total == 0) return 1;
  std::size_t best = 0;
  for (const std::u32string_view letters : page.languages) {
    if (letters.empty()) continue;
    std::size_t written = 0;
    for (const auto& [c, n] : counts)
      if (letters.find(c) != std::u32string_view::npos) written += n;
    best = std::max(best, written);
  }
  return static_cast<double>(best) / static_cast<double>(total);
}

}  // namespace

TextEncoding utf8_encoding() { return {"UTF-8", "UTF-8"}; }

std::optional<TextEncoding> encoding_for_label(std::string_view label) {
  const std::string_view trimmed = core::value::trim_white_space(label);
  if (auto dos = dos_page(trimmed)) return dos;
  if (ascii_lower(trimmed) == "utf-16be" || ascii_lower(trimmed) == "unicodefffe")
    return TextEncoding{"UTF-16BE", "UTF-16BE"};
  const std::string lower = ascii_lower(trimmed);
  for (const Known& k : known_encodings) {
    if (has_label(k.labels, lower)) return TextEncoding{std::string(k.name), std::string(k.converter)};
  }
  return std::nullopt;
}

EncodingGuess guess_encoding(std::string_view sample) {
  if (core::value::is_valid_utf8(sample)) return {utf8_encoding(), false, std::nullopt};
  std::unique_ptr<std::remove_pointer_t<uchardet_t>, ChardetFree> detector(uchardet_new());
  std::optional<TextEncoding> found;
  if (detector && uchardet_handle_data(detector.get(), sample.data(), sample.size()) == 0) {
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    if (name != nullptr && *name != '\0') found = encoding_for_label(name);
  }
  // The guesser has no answer for most single-byte office files; the Western code page is the likeliest.
  const TextEncoding chosen = found.value_or(TextEncoding{"windows-1252", "windows-1252"});
  const auto is_chosen = [&](const Latin& page) { return page.name == chosen.name; };
  if (std::none_of(latin_pages.begin(), latin_pages.end(), is_chosen)) return {chosen, true, std::nullopt};
  // Among the Latin pages the one whose letters fit best stands, the likelier on a tie (Italian
  // fits ISO-8859-3 and -16 as well as windows-1252), and the next that reads the sample otherwise
  // is offered.
  std::vector<std::pair<double, const Latin*>> fits;
  for (const Latin& page : latin_pages) fits.emplace_back(page_fit(sample, page), &page);
  std::stable_sort(fits.begin(), fits.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  EncodingGuess out{*encoding_for_label(fits.front().second->name), true, std::nullopt};
  const std::string read = decode_text(sample, out.encoding);
  for (std::size_t i = 1; i < fits.size(); ++i) {
    const TextEncoding other = *encoding_for_label(fits[i].second->name);
    if (decode_text(sample, other) == read) continue;
    out.other = other;
    break;
  }
  return out;
}

std::optional<ByteOrderMark> byte_order_mark(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (bytes.starts_with("\xEF\xBB\xBF")) return ByteOrderMark{utf8_encoding(), 3};
  // UTF-32LE's mark begins as UTF-16LE's does, so it is looked for first.
  if (bytes.starts_with("\xFF\xFE\0\0"sv)) return ByteOrderMark{{"UTF-32LE", "UTF-32LE"}, 4};
  if (bytes.starts_with("\0\0\xFE\xFF"sv)) return ByteOrderMark{{"UTF-32BE", "UTF-32BE"}, 4};
  if (bytes.starts_with("\xFF\xFE")) return ByteOrderMark{{"UTF-16LE", "UTF-16LE"}, 2};
  if (bytes.starts_with("\xFE\xFF")) return ByteOrderMark{{"UTF-16BE", "UTF-16BE"}, 2};
  return std::nullopt;
}

std::optional<TextEncoding> wide_encoding(std::string_view sample) {
  // Whole units only: a sample may end inside one.
  const std::size_t size = sample.size() - sample.size() % 4;
  if (size < 8 || sample.find('\0') == std::string_view::npos) return std::nullopt;
  std::size_t zeros[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < size; ++i) zeros[i % 4] += sample[i] == '\0' ? 1 : 0;
  const std::size_t units = size / 4;
  // Nearly every unit of a text holds a zero where its code point has no bits (the top bytes of
  // UTF-32, the high byte of UTF-16 in the Latin letters, digits and marks a CSV is made of), and
  // almost none where its lowest byte lies.
  const auto mostly = [&](std::size_t n) { return n * 10 >= units * 9; };
  const auto seldom = [&](std::size_t n) { return n * 20 <= units; };
  if (mostly(zeros[1]) && mostly(zeros[2]) && mostly(zeros[3]) && seldom(zeros[0])) {
    return TextEncoding{"UTF-32LE", "UTF-32LE"};
  }
  if (mostly(zeros[0]) && mostly(zeros[1]) && mostly(zeros[2]) && seldom(zeros[3])) {
    return TextEncoding{"UTF-32BE", "UTF-32BE"};
  }
  const std::size_t odd = zeros[1] + zeros[3], even = zeros[0] + zeros[2], pairs = size / 2;
  if (odd * 5 >= pairs * 2 && even * 20 <= pairs) return TextEncoding{"UTF-16LE", "UTF-16LE"};
  if (even * 5 >= pairs * 2 && odd * 20 <= pairs) return TextEncoding{"UTF-16BE", "UTF-16BE"};
  return std::nullopt;
}

std::string decode_text(std::string_view bytes, const TextEncoding& encoding) {
  return core::value::decode_bytes(bytes, encoding.converter.c_str());
}

core::value::PieceDecoder piece_decoder(const TextEncoding& encoding) {
  return core::value::PieceDecoder(encoding.converter.c_str());
}

}  // namespace velk::import
