// Notice: what changed in an open database, as the engine tells other windows and desks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/json.hpp"

namespace velk::core::protocol {

namespace notice {
struct RowChanged {
  std::string table;  // the table's ident
  std::int64_t id = 0;
  bool operator==(const RowChanged&) const = default;
};
struct RowDeleted {
  std::string table;
  std::int64_t id = 0;
  bool operator==(const RowDeleted&) const = default;
};
struct SchemaChanged {
  bool operator==(const SchemaChanged&) const = default;
};
struct RecordBusy {
  std::string table;
  std::int64_t id = 0;
  std::string holder;  // the holder's display name, which two people may share
  // Whether the lock is the caller's own, as the engine counts a lock its holder's: set in each
  // caller's news, since a page cannot tell it by the name. A host before it leaves it out.
  bool yours = false;
  bool operator==(const RecordBusy&) const = default;
};
struct RecordFreed {
  std::string table;
  std::int64_t id = 0;
  bool operator==(const RecordFreed&) const = default;
};
struct MaintenanceOn {
  std::string holder;
  bool operator==(const MaintenanceOn&) const = default;
};
struct MaintenanceOff {
  bool operator==(const MaintenanceOff&) const = default;
};
struct PeopleChanged {
  bool operator==(const PeopleChanged&) const = default;
};
struct DatabaseRenamed {
  std::string display_name;
  bool operator==(const DatabaseRenamed&) const = default;
};
// A restore was staged at the host: the file will be put back to `moment` (the backup's local time
// "YYYY-MM-DD HH:MM:SS", or empty when the backup did not say) the next time it opens there.
struct RestoreWaiting {
  std::string moment;
  bool operator==(const RestoreWaiting&) const = default;
};
// The staged restore was cancelled: changes made now stay.
struct RestoreWithdrawn {
  bool operator==(const RestoreWithdrawn&) const = default;
};
}  // namespace notice

// The kinds in their index order; core/compat/later_notices.cpp names the release that brought each,
// and a desk before it is never sent one.
struct Notice : std::variant<notice::RowChanged, notice::RowDeleted, notice::SchemaChanged, notice::RecordBusy,
                             notice::RecordFreed, notice::MaintenanceOn, notice::MaintenanceOff, notice::PeopleChanged,
                             notice::DatabaseRenamed, notice::RestoreWaiting, notice::RestoreWithdrawn> {
  using variant::variant;
};

constexpr auto describe(json::For<Notice>) {
  using namespace notice;
  using json::alt;
  using json::member;
  return json::internally_tagged<Notice>(
      "Notice", "notice",
      alt<RowChanged>("row_changed", member("table", &RowChanged::table), member("id", &RowChanged::id)),
      alt<RowDeleted>("row_deleted", member("table", &RowDeleted::table), member("id", &RowDeleted::id)),
      alt<SchemaChanged>("schema_changed"),
      alt<RecordBusy>("record_busy", member("table", &RecordBusy::table), member("id", &RecordBusy::id),
                      member("holder", &RecordBusy::holder), member("yours", &RecordBusy::yours, json::defaulted)),
      alt<RecordFreed>("record_freed", member("table", &RecordFreed::table), member("id", &RecordFreed::id)),
      alt<MaintenanceOn>("maintenance_on", member("holder", &MaintenanceOn::holder)),
      alt<MaintenanceOff>("maintenance_off"), alt<PeopleChanged>("people_changed"),
      alt<DatabaseRenamed>("database_renamed", member("display_name", &DatabaseRenamed::display_name)),
      alt<RestoreWaiting>("restore_waiting", member("moment", &RestoreWaiting::moment)),
      alt<RestoreWithdrawn>("restore_withdrawn"));
}

// Appends the compact text of a notice.
void write_notice(const Notice& n, std::string& out);
// A notice at the reader's position.
bool notice_from_json(json::TextReader& rd, Notice& out);
json::Result<Notice> notice_from_buffered(const json::Content& value);
json::Result<std::vector<Notice>> notice_list_from_buffered(const json::Content& value);
// The kind's index for its exact name.
json::Result<std::size_t> notice_kind_from_name(std::string_view name);

}  // namespace velk::core::protocol
