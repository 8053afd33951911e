// The link policy: the kinds of link opened from records, built from the kinds the person added.
#pragma once

#include <string>
#include <string_view>
#include <vector>
#include "core/json/json.hpp"

namespace velk::app {

namespace json = core::json;

// The answer of link_kinds, add_link_kind and remove_link_kind.
struct LinkKinds {
  std::vector<std::string> built_in;
  std::vector<std::string> added;
  std::vector<std::string> never;
  std::vector<std::string> ignored;
  bool operator==(const LinkKinds&) const = default;
};
constexpr auto describe(json::For<LinkKinds>) {
  return json::record("LinkKinds", json::member("built_in", &LinkKinds::built_in),
                      json::member("added", &LinkKinds::added), json::member("never", &LinkKinds::never),
                      json::member("ignored", &LinkKinds::ignored));
}

// The content of "link-kinds.json".
struct StoredLinkKinds {
  std::vector<std::string> added;
  bool operator==(const StoredLinkKinds&) const = default;
};
constexpr auto describe(json::For<StoredLinkKinds>) {
  return json::record("StoredLinkKinds", json::member("added", &StoredLinkKinds::added, json::defaulted));
}

// Always opened: the web, mail, telephone, files and the program's own deep links.
const std::vector<std::string>& built_in_link_kinds();
// Never opened from a record: schemes that can run something or read what is on the computer.
const std::vector<std::string>& never_link_kinds();

// True when the list holds the kind as it is written.
bool lists_kind(const std::vector<std::string>& list, std::string_view kind);

// 1 to 40 bytes, an ASCII letter first, then ASCII letters, digits, "+", "-" and ".".
bool is_well_formed_link_kind(std::string_view kind);

// The entry's form once trimmed and in ASCII lower case.
std::string plain_link_kind(std::string_view entry);

// Sorts the stored entries into "added" (trimmed, lower case, first of repeats) and "ignored" (as
// they stand, no two alike): malformed, never-opened and built-in kinds are ignored; an entry that
// is empty once trimmed is left out altogether.
LinkKinds link_kinds_table(const StoredLinkKinds& stored);

}  // namespace velk::app
