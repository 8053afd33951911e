// The records by which the engine reports its own state: locks, news, maintenance, database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/protocol/notice.hpp"

namespace velk::core::protocol {

// The outcome of locking a record.
struct Lock {
  bool yours = false;
  std::string holder;  // display name of whoever holds the lock
  bool operator==(const Lock&) const = default;
};
constexpr auto describe(json::For<Lock>) {
  return json::record("Lock", json::member("yours", &Lock::yours), json::member("holder", &Lock::holder));
}

// The notices a caller has not seen yet.
struct News {
  std::uint64_t high = 0;   // the mark to resume from: the latest notice's number, or the caller's own
  bool start_over = false;  // the caller must reload everything
  std::vector<Notice> notices;
  bool operator==(const News&) const = default;
};
constexpr auto describe(json::For<News>) {
  return json::record("News", json::member("high", &News::high), json::member("start_over", &News::start_over),
                      json::member("notices", &News::notices));
}

// How a request a desk sent on a link stands at the host, asked on another link when the first
// went silent: a host slow to answer is told from one cut off, and an answer lost on the way is
// had again.
enum class RequestProgress : std::uint8_t {
  unknown,  // the host holds nothing of it: never received, long past, or the host started again
  running,  // received and not answered yet
  ended,    // answered; `answer` is the answer when the host kept it
};
constexpr auto describe(json::For<RequestProgress>) {
  return json::names<RequestProgress>("RequestProgress", "unknown", "running", "ended");
}

struct RequestState {
  RequestProgress progress = RequestProgress::unknown;
  // The reply the host sent, as its JSON text ({"Ok": ...} or {"Err": ...}): kept only for a
  // request that may have changed what the host holds, and only up to a size.
  std::optional<std::string> answer;
  bool operator==(const RequestState&) const = default;
};
constexpr auto describe(json::For<RequestState>) {
  return json::record("RequestState", json::member("progress", &RequestState::progress),
                      json::member("answer", &RequestState::answer));
}

// The maintenance hold.
struct MaintenanceState {
  bool on = false;
  std::optional<std::string> holder;
  std::vector<std::string> blocking;  // people still holding record locks, byte order, each once
  bool operator==(const MaintenanceState&) const = default;
};
constexpr auto describe(json::For<MaintenanceState>) {
  return json::record("MaintenanceState", json::member("on", &MaintenanceState::on),
                      json::member("holder", &MaintenanceState::holder),
                      json::member("blocking", &MaintenanceState::blocking));
}

// The summary of the open database.
struct DatabaseInfo {
  std::string display_name;
  std::int32_t format_version = 0;
  std::uint64_t table_count = 0;
  std::optional<std::string> maintenance;  // who holds maintenance
  std::optional<std::string> database_id;
  bool share_on_open = false;  // written only when true
  // A restore staged at the computer that holds the file, with the moment it goes back to; written
  // only when one waits (empty text when the backup did not say its moment).
  std::optional<std::string> restore_waiting;
  // The moment the file was put back to when it last opened from a staged restore; written only then.
  std::optional<std::string> restored_to;
  bool operator==(const DatabaseInfo&) const = default;
};
constexpr auto describe(json::For<DatabaseInfo>) {
  return json::record("DatabaseInfo", json::member("display_name", &DatabaseInfo::display_name),
                      json::member("format_version", &DatabaseInfo::format_version),
                      json::member("table_count", &DatabaseInfo::table_count, json::usize),
                      json::member("maintenance", &DatabaseInfo::maintenance),
                      json::member("database_id", &DatabaseInfo::database_id),
                      json::member("share_on_open", &DatabaseInfo::share_on_open, json::omit_default),
                      json::member("restore_waiting", &DatabaseInfo::restore_waiting, json::omit_default),
                      json::member("restored_to", &DatabaseInfo::restored_to, json::omit_default));
}

}  // namespace velk::core::protocol
