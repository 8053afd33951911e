// Small text routines of the backups: same-disk test, snapshot keys, a database's snapshots.
#include "core/backup/snapshot_names.hpp"

#include <algorithm>

#include "core/formula/letter_case.hpp"
#include "core/value/utf8.hpp"

namespace velk::core::backup {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The end of the part of `text` from `from` up to the next separator (only "\" when verbatim).
std::size_t part_end(std::string_view text, std::size_t from, bool verbatim) {
  std::size_t i = from;
  while (i < text.size() && !(verbatim ? text[i] == '\\' : is_separator(text[i]))) ++i;
  return i;
}

// The length of a Windows prefix at the start of the path: a verbatim or device prefix, a UNC
// share, or a drive letter; 0 when there is none.
std::size_t prefix_length(std::string_view p) {
  if (p.starts_with("\\\\?\\")) {
    const std::string_view rest = p.substr(4);
    if (rest.size() >= 4 && ascii_upper(rest.substr(0, 3)) == "UNC" && rest[3] == '\\') {
      const std::size_t server = part_end(p, 8, true);
      return server < p.size() ? part_end(p, server + 1, true) : server;
    }
    if (rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == ':') return 6;
    return part_end(p, 4, true);
  }
  if (p.size() >= 4 && is_separator(p[0]) && is_separator(p[1]) && p[2] == '.' && is_separator(p[3])) {
    return part_end(p, 4, false);
  }
  if (p.size() >= 3 && is_separator(p[0]) && is_separator(p[1]) && !is_separator(p[2])) {
    const std::size_t server = part_end(p, 2, false);
    return server < p.size() ? part_end(p, server + 1, false) : server;
  }
  if (p.size() >= 2 && is_ascii_letter(p[0]) && p[1] == ':') return 2;
  return 0;
}

}  // namespace

std::optional<std::string> path_first_component(std::string_view path) {
  const std::string text = lossy_utf8(path);
  const std::string_view p = text;
  if (const std::size_t prefix = prefix_length(p); prefix > 0) {
    return unicode_lower(p.substr(0, prefix));
  }
  if (p.empty()) return std::nullopt;
  if (is_separator(p[0])) return std::string("\\");
  // Inner "." parts are skipped; a leading one stands.
  std::size_t start = 0;
  while (start < p.size()) {
    const std::size_t end = part_end(p, start, false);
    const std::string_view part = p.substr(start, end - start);
    if (!part.empty() && (part != "." || start == 0)) return unicode_lower(part);
    start = end + 1;
  }
  return std::nullopt;
}

std::string object_key(std::string_view key_prefix, std::string_view file_name) {
  if (key_prefix.empty()) return std::string(file_name);
  std::string_view trimmed = key_prefix;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  std::string key(trimmed);
  key += '/';
  key += file_name;
  return key;
}

std::vector<StoredSnapshot> snapshots_of_stem(const std::vector<StoreEntry>& entries, std::string_view stem) {
  const std::string prefix = std::string(stem) + "-";
  std::vector<StoredSnapshot> kept;
  for (const StoreEntry& entry : entries) {
    if (auto snapshot = snapshot_from_entry(prefix, entry)) kept.push_back(std::move(*snapshot));
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const StoredSnapshot& a, const StoredSnapshot& b) { return a.stamp < b.stamp; });
  return kept;
}

}  // namespace velk::core::backup
