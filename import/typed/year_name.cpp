// The year words of the column names an import shows without a thousands separator.
#include "import/typed/year_name.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velk::import {
namespace {

constexpr std::string_view year_name_words[] = {"yr",  "fy",   "ano",   "rok",   "年",   "year", "yyyy", "jahr",
                                                "año", "anno", "annee", "année", "年度", "έτος", "ετος"};
constexpr std::string_view year_name_endings[] = {"year", "jahr", "yr", "年"};

struct YearNameWord {
  std::string text;
  bool letters_only = true;
};

std::vector<YearNameWord> year_name_split(std::string_view name) {
  std::vector<YearNameWord> words;
  YearNameWord current;
  auto finish = [&] {
    if (!current.text.empty()) words.push_back(std::move(current));
    current = YearNameWord{};
  };
  bool had_previous = false;
  bool previous_letter = false;
  bool previous_lower = false;
  std::int32_t at = 0;
  const auto length = static_cast<std::int32_t>(name.size());
  while (at < length) {
    UChar32 c = 0;
    U8_NEXT(name.data(), at, length, c);
    const bool letter = c >= 0 && u_isUAlphabetic(c);
    const bool digit = c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
    if (!letter && !digit) {
      finish();
      had_previous = false;
      continue;
    }
    if (had_previous && ((previous_lower && u_isUUppercase(c)) || previous_letter != letter)) finish();
    const UChar32 lower = u_tolower(c);
    char bytes[U8_MAX_LENGTH];
    std::int32_t put = 0;
    U8_APPEND_UNSAFE(bytes, put, lower);
    current.text.append(bytes, static_cast<std::size_t>(put));
    current.letters_only = current.letters_only && letter;
    had_previous = true;
    previous_letter = letter;
    previous_lower = u_isULowercase(c);
  }
  finish();
  return words;
}

}  // namespace

bool is_year_name(std::string_view name) {
  const auto words = year_name_split(name);
  return std::any_of(words.begin(), words.end(), [](const YearNameWord& word) {
    if (std::find(std::begin(year_name_words), std::end(year_name_words), word.text) != std::end(year_name_words))
      return true;
    return word.letters_only && std::any_of(std::begin(year_name_endings), std::end(year_name_endings),
                                            [&](std::string_view ending) { return word.text.ends_with(ending); });
  });
}

}  // namespace velk::import
