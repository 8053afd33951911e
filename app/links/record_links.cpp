// Reading velk links and matching them to databases.
#include "app/links/record_links.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <map>

#include "app/text_trim.hpp"
#include "core/json/hex_digit.hpp"

namespace velk::app {
namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_folded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower_ascii(text[i]) != prefix[i]) return false;
  }
  return true;
}

bool is_utf8(std::string_view s) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto length = static_cast<std::int32_t>(s.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t cut = text.find(at);
    parts.push_back(text.substr(0, cut));
    if (cut == std::string_view::npos) return parts;
    text.remove_prefix(cut + 1);
  }
}

// 1 to 16 digits, no leading zero, below 2^53.
std::optional<std::int64_t> read_record_id(std::string_view text) {
  if (text.empty() || text.size() > 16 || text.front() == '0') return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t id = 0;
  std::from_chars(text.data(), text.data() + text.size(), id);
  if (id >= (std::int64_t{1} << 53)) return std::nullopt;
  return id;
}

}  // namespace

std::optional<std::string> normalize_database_id(std::string_view text) {
  std::string id;
  for (char c : text) {
    if (c == '-') continue;
    const char l = lower_ascii(c);
    if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f'))) return std::nullopt;
    id += l;
  }
  if (id.size() != 32) return std::nullopt;
  return id;
}

std::optional<std::string> decode_link_part(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = core::json::hex_value(text[i + 1]);
    const int low = core::json::hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (!is_utf8(out)) return std::nullopt;
  return out;
}

bool is_link_table_ident(std::string_view text) {
  if (text.empty()) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
    const bool numeric = u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
    if (c != '_' && !u_hasBinaryProperty(c, UCHAR_ALPHABETIC) && !numeric) return false;
  }
  return true;
}

std::optional<RecordLink> parse_record_link(std::string_view text) {
  std::string_view t = trim_link_space(text);
  constexpr std::string_view prefix = "velk://";
  if (!starts_with_folded(t, prefix) || holds_link_space(t)) return std::nullopt;
  std::string_view rest = t.substr(prefix.size());
  rest = rest.substr(0, rest.find('#'));
  const std::size_t question = rest.find('?');
  std::string_view path = rest.substr(0, question);
  const std::string_view query = question == std::string_view::npos ? std::string_view{} : rest.substr(question + 1);
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);

  std::vector<std::string> segments;
  for (std::string_view part : split(path, '/')) {
    auto decoded = decode_link_part(part);
    if (!decoded) return std::nullopt;
    segments.push_back(std::move(*decoded));
  }
  if (segments.size() < 3) return std::nullopt;
  RecordLink link;
  for (char c : segments[0]) link.kind += lower_ascii(c);
  auto database = normalize_database_id(segments[1]);
  if (!database || !is_link_table_ident(segments[2])) return std::nullopt;
  link.database = std::move(*database);
  link.table = segments[2];

  std::map<std::string, std::string, std::less<>> values;
  if (!query.empty()) {
    for (std::string_view pair : split(query, '&')) {
      const std::size_t eq = pair.find('=');
      std::string key(pair.substr(0, eq));
      std::string value(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
      for (char& c : key) c = c == '+' ? ' ' : c;
      for (char& c : value) c = c == '+' ? ' ' : c;
      auto k = decode_link_part(key);
      auto v = decode_link_part(value);
      if (!k || !v) return std::nullopt;
      if (v->empty()) continue;
      values[*k] = std::move(*v);
    }
  }

  if (link.kind == "record" && segments.size() == 4) {
    link.record = read_record_id(segments[3]);
    if (!link.record) return std::nullopt;
  } else if (!(link.kind == "table" && segments.size() == 3)) {
    return std::nullopt;
  }
  auto take = [&](std::string_view key) -> std::optional<std::string> {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
  link.form = take("form");
  link.database_name = take("db");
  link.table_name = take("table");
  link.made = take("made");
  return link;
}

std::optional<std::string> record_link_database(std::string_view text) {
  auto link = parse_record_link(text);
  if (!link) return std::nullopt;
  return link->database;
}

bool is_app_link(std::string_view text) { return starts_with_folded(trim_link_space(text), "velk:"); }

std::optional<std::filesystem::path> recent_database_for_link(std::string_view link,
                                                              const std::vector<RecentDatabase>& recent) {
  const auto id = record_link_database(link);
  if (!id) return std::nullopt;
  std::vector<const RecentDatabase*> kept;
  std::vector<const RecentDatabase*> set_aside;
  for (const RecentDatabase& entry : recent) {
    if (!entry.exists || !entry.database_id || normalize_database_id(*entry.database_id) != id) continue;
    (entry.set_aside ? set_aside : kept).push_back(&entry);
  }
  const auto& candidates = kept.empty() ? set_aside : kept;
  if (candidates.size() != 1) return std::nullopt;
  return candidates.front()->path;
}

}  // namespace velk::app
