// Reading the Date header of a mail message by its own rules rather than the parser's, so that
// impossible dates and zones give nothing instead of a nearby date.
#include "core/mail/text/mail_date.hpp"

#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace velk::core::mail {
namespace {

// A header longer than this is no date; the bound keeps the scan short on hostile input.
constexpr std::size_t longest_date = 256;

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Words of the date: runs of letters, digits, ':' or a sign with digits; comments, commas and
// white space separate them.
std::vector<std::string> date_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  int comment = 0;
  auto flush = [&] {
    if (!word.empty()) words.push_back(std::move(word));
    word.clear();
  };
  for (char c : text) {
    if (c == '(') {
      flush();
      ++comment;
    } else if (c == ')') {
      if (comment > 0) --comment;
    } else if (comment > 0) {
      continue;
    } else if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      flush();
    } else if ((c == '+' || c == '-') && !word.empty()) {
      flush();  // "12:00:00+0200" and "1-Jul-2025" both split before the sign
      word += c;
    } else {
      word += c;
    }
  }
  flush();
  return words;
}

std::optional<int> number(std::string_view text, std::size_t min_digits, std::size_t max_digits) {
  if (text.size() < min_digits || text.size() > max_digits) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (!digit(c)) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::optional<int> month_number(std::string_view word) {
  static constexpr std::array<std::string_view, 12> months = {"jan", "feb", "mar", "apr", "may", "jun",
                                                              "jul", "aug", "sep", "oct", "nov", "dec"};
  if (word.size() < 3) return std::nullopt;
  std::string head;
  for (char c : word.substr(0, 3)) head += lower(c);
  for (std::size_t i = 0; i < months.size(); ++i) {
    if (months[i] == head) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

bool is_day_name(std::string_view word) {
  static constexpr std::array<std::string_view, 7> days = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
  if (word.size() < 3) return false;
  std::string head;
  for (char c : word.substr(0, 3)) head += lower(c);
  for (std::string_view d : days) {
    if (d == head) return true;
  }
  return false;
}

// Hours west (negative) or east of GMT of the zone names RFC 5322 keeps for old mail.
std::optional<int> named_zone(std::string_view word) {
  struct Zone {
    std::string_view name;
    int hours;
  };
  static constexpr std::array<Zone, 13> zones = {{{"ut", 0},
                                                  {"utc", 0},
                                                  {"gmt", 0},
                                                  {"z", 0},
                                                  {"est", -5},
                                                  {"edt", -4},
                                                  {"cst", -6},
                                                  {"cdt", -5},
                                                  {"mst", -7},
                                                  {"mdt", -6},
                                                  {"pst", -8},
                                                  {"pdt", -7},
                                                  {"uct", 0}}};
  std::string low;
  for (char c : word) low += lower(c);
  for (const Zone& z : zones) {
    if (z.name == low) return z.hours;
  }
  return std::nullopt;
}

bool read_time(std::string_view word, HeaderDate& date) {
  std::array<int, 3> parts{};
  std::size_t count = 0;
  while (true) {
    const std::size_t colon = word.find(':');
    if (count == 3) return false;
    auto n = number(word.substr(0, colon), 1, 2);
    if (!n) return false;
    parts[count++] = *n;
    if (colon == std::string_view::npos) break;
    word.remove_prefix(colon + 1);
  }
  if (count < 2) return false;
  date.hour = parts[0];
  date.minute = parts[1];
  date.second = count == 3 ? parts[2] : 0;
  return true;
}

bool read_zone(std::string_view word, HeaderDate& date) {
  // "+hhmm", and "-600" as some old mailers write "-0600": the last two digits are the minutes.
  if ((word.size() == 5 || word.size() == 4) && (word[0] == '+' || word[0] == '-')) {
    const std::size_t hour_digits = word.size() - 3;
    auto hours = number(word.substr(1, hour_digits), hour_digits, hour_digits);
    auto minutes = number(word.substr(1 + hour_digits, 2), 2, 2);
    if (!hours || !minutes) return false;
    date.zone_hours = *hours;
    date.zone_minutes = *minutes;
    date.before_gmt = word[0] == '-';
    return true;
  }
  if (auto hours = named_zone(word)) {
    date.zone_hours = *hours < 0 ? -*hours : *hours;
    date.zone_minutes = 0;
    date.before_gmt = *hours < 0;
    return true;
  }
  return false;
}

}  // namespace

std::optional<HeaderDate> parse_header_date(std::string_view text) {
  if (text.size() > longest_date) return std::nullopt;
  std::vector<std::string> words = date_words(text);
  std::size_t i = 0;
  if (i < words.size() && is_day_name(words[i]) && !digit(words[i][0])) ++i;
  if (words.size() < i + 4) return std::nullopt;
  HeaderDate date;
  // Day then month, or (in some old mailers) month then day.
  if (auto day = number(words[i], 1, 2); day && month_number(words[i + 1])) {
    date.day = *day;
    date.month = *month_number(words[i + 1]);
  } else if (auto day2 = number(words[i + 1], 1, 2); day2 && month_number(words[i])) {
    date.day = *day2;
    date.month = *month_number(words[i]);
  } else {
    return std::nullopt;
  }
  auto year = number(words[i + 2], 2, 4);
  if (!year) return std::nullopt;
  // Two-digit years below 50 are of this century, three-digit ones count from 1900.
  if (words[i + 2].size() == 2)
    *year += *year < 50 ? 2000 : 1900;
  else if (words[i + 2].size() == 3)
    *year += 1900;
  date.year = *year;
  if (!read_time(words[i + 3], date)) return std::nullopt;
  if (words.size() > i + 4) {
    if (!read_zone(words[i + 4], date)) return std::nullopt;
  }
  return date;
}

std::optional<SentTime> header_date_time(const HeaderDate& date) {
  using namespace std::chrono;
  const int offset = (date.zone_hours * 3600 + date.zone_minutes * 60) * (date.before_gmt ? -1 : 1);
  if (offset < -86399 || offset > 86399) return std::nullopt;
  if (date.year < 1 || date.year > 9999) return std::nullopt;
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return std::nullopt;
  const year_month_day day{year{date.year}, month{static_cast<unsigned>(date.month)},
                           std::chrono::day{static_cast<unsigned>(date.day)}};
  if (!day.ok()) return std::nullopt;
  if (date.hour < 0 || date.hour > 23 || date.minute < 0 || date.minute > 59 || date.second < 0 || date.second > 59) {
    return std::nullopt;
  }
  const local_seconds local = local_days{day} + hours{date.hour} + minutes{date.minute} + seconds{date.second};
  return SentTime{local, offset};
}

}  // namespace velk::core::mail
