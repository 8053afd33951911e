// What the bytes of a table that names no code page say of it: the reading as Windows-1252
// stands (the header says nothing), and this only names the encoding the person may mean.
#include "import/dbase/dbf_code_page_hint.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core/value/text/utf8.hpp"

namespace velk::import {
namespace {

// Encodings of scripts other than the Latin one: read as Windows-1252 their texts are letters of
// no language, and the guesser, which weighs each script's letters as they follow each other, is
// seldom wrong about them once it answers at all.
constexpr std::array<std::string_view, 18> other_scripts{
    "windows-1251", "IBM866",       "KOI8-R",     "KOI8-U",       "ISO-8859-5", "windows-1253",
    "ISO-8859-7",   "windows-1255", "ISO-8859-8", "windows-1256", "ISO-8859-6", "windows-874",
    "GBK",          "gb18030",      "Big5",       "Shift_JIS",    "EUC-JP",     "EUC-KR"};

struct InWord {
  std::size_t letters = 0;  // non-ASCII letters between two letters
  std::size_t others = 0;   // non-ASCII signs between two letters
};

bool neutral_in_word(UChar32 c) {
  // An apostrophe or a middle dot stands between letters in words of the Latin languages.
  return c == 0x2019 || c == 0x2018 || c == 0x00B7 || c == 0x02BC;
}

// How the characters past ASCII read between two letters: a letter of a word, or a sign no word
// holds ("M„ller", "Z?rich" for CP850 bytes read as Windows-1252).
InWord in_word(std::string_view bytes, const TextEncoding& encoding) {
  const std::string text = decode_text(bytes, encoding);
  std::vector<UChar32> points;
  points.reserve(text.size());
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(text.size());) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
    points.push_back(c < 0 ? 0xFFFD : c);
  }
  InWord out;
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    const UChar32 c = points[i];
    if (c < 0x80 || neutral_in_word(c) || !u_isalpha(points[i - 1]) || !u_isalpha(points[i + 1])) continue;
    if (u_isalpha(c))
      ++out.letters;
    else
      ++out.others;
  }
  return out;
}

// A Latin code page is named only where it mends the words: read as Windows-1252 some of them
// hold signs, and read in it none do.
bool mends_words(std::string_view sample, const InWord& western, const TextEncoding& candidate) {
  if (western.others == 0) return false;
  const InWord other = in_word(sample, candidate);
  return other.others == 0 && other.letters > 0;
}

}  // namespace

std::optional<TextEncoding> dbf_code_page_hint(std::string_view sample) {
  if (std::all_of(sample.begin(), sample.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::nullopt;
  if (core::value::is_valid_utf8(sample)) return utf8_encoding();
  const TextEncoding western = *encoding_for_label("windows-1252");
  const EncodingGuess guess = guess_encoding(sample);
  const TextEncoding& guessed = guess.encoding;
  if (guessed == western) {
    // The guesser's fallback, or its answer for a Western text: only the DOS page is left to try.
  } else if (std::find(other_scripts.begin(), other_scripts.end(), guessed.name) != other_scripts.end()) {
    return guessed;
  }
  const InWord read_western = in_word(sample, western);
  if (guessed != western && mends_words(sample, read_western, guessed)) return guessed;
  // The guesser knows nothing of the DOS code pages, the likeliest for a table a DOS program wrote.
  const TextEncoding dos = *encoding_for_label("IBM850");
  if (mends_words(sample, read_western, dos)) return dos;
  return std::nullopt;
}

}  // namespace velk::import
