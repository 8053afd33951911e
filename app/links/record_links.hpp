// Record and table links of the velk scheme: reading them, the database identity they name, and
// the recent database a link leads to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_data/recent_databases.hpp"

namespace velk::app {

struct RecordLink {
  std::string kind;      // "record" or "table"
  std::string database;  // normalised identity
  std::string table;
  std::optional<std::int64_t> record;  // record links only
  std::optional<std::string> form;
  std::optional<std::string> database_name;
  std::optional<std::string> table_name;
  std::optional<std::string> made;
  bool operator==(const RecordLink&) const = default;
};

// Every "-" removed, ASCII letters lowered; exactly 32 hexadecimal digits, else none.
std::optional<std::string> normalize_database_id(std::string_view text);

// "%XX" escapes (either case) to bytes; the bytes must be UTF-8. None on any fault.
std::optional<std::string> decode_link_part(std::string_view text);

// At least one character, each a Unicode letter or digit or "_".
bool is_link_table_ident(std::string_view text);

// None when the text is no well-formed record or table link.
std::optional<RecordLink> parse_record_link(std::string_view text);

// The normalised identity a link names, none when the text is no record link.
std::optional<std::string> record_link_database(std::string_view text);

// Trimmed of link white space, the text begins with "velk:" in any letter case.
bool is_app_link(std::string_view text);

// The path of the one existing recent database the link names (entries that are not set-aside
// copies win over set-aside ones); none when no entry or several fit.
std::optional<std::filesystem::path> recent_database_for_link(std::string_view link,
                                                              const std::vector<RecentDatabase>& recent);

}  // namespace velk::app
