// The link policy built from the kinds the person added.
#include "app/app_data/link_kinds.hpp"

#include <algorithm>

#include "app/text_trim.hpp"

namespace velk::app {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

const std::vector<std::string>& built_in_link_kinds() {
  static const std::vector<std::string> kinds{"https", "http", "mailto", "tel", "file", "velk"};
  return kinds;
}

const std::vector<std::string>& never_link_kinds() {
  static const std::vector<std::string> kinds{"javascript",
                                              "vbscript",
                                              "livescript",
                                              "jscript",
                                              "ecmascript",
                                              "data",
                                              "blob",
                                              "about",
                                              "view-source",
                                              "chrome",
                                              "chrome-extension",
                                              "moz-extension",
                                              "resource",
                                              "filesystem",
                                              "jar",
                                              "wyciwyg",
                                              "shell",
                                              "hcp",
                                              "ms-msdt",
                                              "search-ms",
                                              "search",
                                              "ms-search",
                                              "ms-officecmd",
                                              "ms-appinstaller",
                                              "ms-cxh",
                                              "ms-cxh-full",
                                              "mk",
                                              "ms-its",
                                              "its",
                                              "mhtml",
                                              "res",
                                              "telnet",
                                              "rlogin",
                                              "tn3270",
                                              "x-man-page",
                                              "smb",
                                              "cifs",
                                              "afp",
                                              "nfs",
                                              "webdav",
                                              "dav",
                                              "davs",
                                              "jnlp",
                                              "jnlps",
                                              "help"};
  return kinds;
}

bool lists_kind(const std::vector<std::string>& list, std::string_view kind) {
  return std::find(list.begin(), list.end(), kind) != list.end();
}

bool is_well_formed_link_kind(std::string_view kind) {
  if (kind.empty() || kind.size() > 40 || !is_ascii_letter(kind.front())) return false;
  return std::all_of(kind.begin(), kind.end(), [](char c) {
    return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

std::string plain_link_kind(std::string_view entry) {
  std::string kind(trim_white_space(entry));
  std::transform(kind.begin(), kind.end(), kind.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return kind;
}

LinkKinds link_kinds_table(const StoredLinkKinds& stored) {
  LinkKinds table{built_in_link_kinds(), {}, never_link_kinds(), {}};
  for (const std::string& entry : stored.added) {
    std::string kind = plain_link_kind(entry);
    if (kind.empty()) continue;
    if (!is_well_formed_link_kind(kind) || lists_kind(table.never, kind) || lists_kind(table.built_in, kind)) {
      if (!lists_kind(table.ignored, entry)) table.ignored.push_back(entry);
    } else if (!lists_kind(table.added, kind)) {
      table.added.push_back(kind);
    }
  }
  return table;
}

}  // namespace velk::app
