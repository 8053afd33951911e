// The folder scan: every entry placed by its extension, its stem and whether it truly lies in the
// folder (a link out of it is left out, so a table's file is never read from elsewhere).
#include "import/open/folder_scan.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "core/json/path_text.hpp"
#include "core/db/sqlite/text_collation.hpp"
#include "core/formula/letter_case.hpp"
#include "core/value/errors/file_place.hpp"
#include "core/value/text/utf8.hpp"
#include "import/dbase/memo_file.hpp"
#include "import/source/file_bytes.hpp"
#include "import/words/import_words.hpp"

namespace velk::import {
namespace {

namespace fs = std::filesystem;

struct Entry {
  fs::path path;
  std::string name;
  std::uint64_t size = 0;
  bool outside = false;
  std::string stem;  // before the last ".", lower-cased
  std::string ext;   // after the last ".", lower-cased in ASCII; empty for none
};

bool name_before(const std::string& a, const std::string& b) { return core::db::order_names(a, b) < 0; }

std::string stem_of(const std::string& name) {
  const auto dot = name.rfind('.');
  return core::db::lower_text(dot == std::string::npos ? name : name.substr(0, dot));
}

// None for a name that begins with ".", has no ".", or is a folder's thumbnail cache.
std::string extension_of(const std::string& name) {
  const auto dot = name.rfind('.');
  if (name.starts_with('.') || dot == std::string::npos) return {};
  const std::string lower = core::formula::ascii_lower(name);
  if (lower == "thumbs.db" || lower == "ehthumbs.db") return {};
  return lower.substr(dot + 1);
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Paradox's secondary index files: X or Y, then G and a digit, or two hexadecimal digits.
bool is_paradox_index(const std::string& ext) {
  if (ext.size() != 3 || (ext[0] != 'x' && ext[0] != 'y')) return false;
  if (ext[1] == 'g' && ext[2] >= '0' && ext[2] <= '9') return true;
  return is_hex(ext[1]) && is_hex(ext[2]);
}

}  // namespace

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec) && !ec;
}

ImportResult<FolderScan> scan_approach_folder(const fs::path& folder) {
  FolderScan scan;
  scan.folder = core::json::path_text(folder.native());
  const auto unreadable = [&] { return std::unexpected(stopping(words::folder_unreadable(scan.folder))); };
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return unreadable();
  std::map<LeftOutReason, std::vector<std::string>> left;
  std::vector<Entry> files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return unreadable();
    const std::string raw = it->path().filename().native();
    if (!core::value::is_valid_utf8(raw)) {
      left[LeftOutReason::unreadable_name].push_back(core::value::lossy_utf8(raw));
      continue;
    }
    std::error_code look;
    const fs::file_status status = fs::status(it->path(), look);
    if (look || !fs::exists(status)) {
      left[LeftOutReason::other].push_back(raw);
      continue;
    }
    if (fs::is_directory(status)) {
      scan.folders.push_back(raw);
      continue;
    }
    Entry entry{it->path(), raw, 0, !is_plain_file_in_folder(it->path(), folder), stem_of(raw), extension_of(raw)};
    const auto size = fs::file_size(it->path(), look);
    entry.size = look ? 0 : size;
    files.push_back(std::move(entry));
  }
  std::sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) { return name_before(a.name, b.name); });

  std::set<std::string> table_stems, paradox_stems;
  for (const auto& f : files) {
    if (f.ext == "dbf" && !f.outside) table_stems.insert(f.stem);
    if (f.ext == "db") paradox_stems.insert(f.stem);
  }
  // The memo file of each stem: the first .dbt in name order, else the last .fpt.
  std::map<std::string, std::string> memo_of;
  for (const auto& f : files) {
    if (f.outside || !table_stems.contains(f.stem)) continue;
    auto found = memo_of.find(f.stem);
    const bool has_dbt = found != memo_of.end() && core::formula::ascii_lower(found->second).ends_with(".dbt");
    if (f.ext == "dbt" && !has_dbt) memo_of[f.stem] = f.name;
    if (f.ext == "fpt" && !has_dbt) memo_of[f.stem] = f.name;
  }

  for (const auto& f : files) {
    const std::string& ext = f.ext;
    const auto put = [&](LeftOutReason reason) { left[reason].push_back(f.name); };
    if (ext.empty()) {
      put(LeftOutReason::other);
    } else if (ext == "dbf") {
      if (f.outside) {
        put(LeftOutReason::linked_out);
      } else {
        const auto memo = memo_of.find(f.stem);
        scan.tables.push_back({core::json::path_text(f.path.native()), f.name,
                               memo == memo_of.end() ? std::nullopt : std::optional<std::string>(memo->second),
                               f.size});
      }
    } else if (ext == "dbt" || ext == "fpt") {
      if (f.outside)
        put(LeftOutReason::linked_out);
      else if (!table_stems.contains(f.stem))
        put(LeftOutReason::orphan_memo);
      else if (memo_of[f.stem] != f.name)
        put(LeftOutReason::unused_memo);
    } else if (ext == "apr" || ext == "vew") {
      put(LeftOutReason::approach_view);
    } else if (ext == "db" || ext == "px" || ext == "mb") {
      put(LeftOutReason::paradox);
    } else if ((ext == "tv" || ext == "val" || ext == "fam" || is_paradox_index(ext)) &&
               paradox_stems.contains(f.stem)) {
      put(LeftOutReason::paradox);
    } else if (ext == "adx" || ext == "mdx" || ext == "ndx" || ext == "cdx" || ext == "idx" || ext == "ntx") {
      put(LeftOutReason::index);
    } else {
      put(LeftOutReason::other);
    }
  }
  for (auto& [reason, names] : left) {
    std::sort(names.begin(), names.end(), name_before);
    scan.left_out.push_back({reason, std::move(names)});
  }
  std::sort(scan.folders.begin(), scan.folders.end(), name_before);
  return scan;
}

std::string write_typed_import_answer(const TypedImportAnswer& answer) {
  if (const auto* confirmed = std::get_if<bool>(&answer)) return *confirmed ? "true" : "false";
  return json::to_text(std::get<FolderScan>(answer));
}

}  // namespace velk::import
