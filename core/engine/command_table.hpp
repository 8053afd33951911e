// The per-command table that drives dispatch, expanded from the rows of the command catalogue: rights
// class, maintenance hold, daily purge, checkpoint, the answer kind and the notice the frame
// publishes after success.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/protocol/command.hpp"
#include "core/protocol/response.hpp"

namespace velk::core::engine {

enum class ClassKind : std::uint8_t { Open, ReadTable, ChangeTable, Schema, TypeCheck, Styles, Administer };

// What the frame itself publishes after a successful command (handlers publish their own row,
// lock, maintenance and rename notices).
enum class FrameNotice : std::uint8_t { none, schema_changed, people_changed };

// A rights class with the three dispatch columns that follow from it.
struct Rights {
  ClassKind cls;
  bool held;        // refused while someone else holds maintenance
  bool daily;       // runs the history purge once per local date
  bool checkpoint;  // a passive WAL checkpoint after success
};

// The rights classes the catalogue's rows name.
namespace rights {
// Reads that need no right beyond being signed in.
inline constexpr Rights open_read{ClassKind::Open, false, false, false};
// The caller's own small writes (pins, their password, their saved queries): outside the hold.
inline constexpr Rights open_write{ClassKind::Open, false, false, true};
inline constexpr Rights table_read{ClassKind::ReadTable, false, false, false};
inline constexpr Rights table_change{ClassKind::ChangeTable, true, true, true};
// Taking and giving back a record lock changes the engine's lock table and nothing on disk: no
// transaction of its own, no checkpoint after it.
inline constexpr Rights record_lock{ClassKind::ChangeTable, true, true, false};
inline constexpr Rights schema_change{ClassKind::Schema, true, true, true};
// Taking and giving back the hold itself is never held by it.
inline constexpr Rights maintenance{ClassKind::Schema, false, true, true};
inline constexpr Rights type_check{ClassKind::TypeCheck, false, false, false};
inline constexpr Rights style_change{ClassKind::Styles, true, true, true};
inline constexpr Rights people_read{ClassKind::Administer, false, false, false};
// Accounts and devices are kept while the database is closed for maintenance.
inline constexpr Rights people_write{ClassKind::Administer, false, false, true};
// New accounts and grants also run the daily purge.
inline constexpr Rights people_write_daily{ClassKind::Administer, false, true, true};
}  // namespace rights

struct CommandRow {
  CommandKind kind;
  ClassKind cls;
  bool held;
  bool daily;
  bool checkpoint;
  FrameNotice notice;
  ResponseKind answer;  // what a success answers with
};

namespace command_table_detail {
constexpr CommandRow row(CommandKind kind, Rights r, FrameNotice notice, ResponseKind answer) {
  return {kind, r.cls, r.held, r.daily, r.checkpoint, notice, answer};
}
#define VELK_ROW(name, variant, args, answer, rights_class, notice, ...) \
  row(CommandKind::name, rights::rights_class, FrameNotice::notice, ResponseKind::answer),

inline constexpr std::array<CommandRow, command_kind_count> rows{VELK_COMMAND_CATALOGUE(VELK_ROW)};
#undef VELK_ROW

constexpr std::size_t count_if(auto pick) {
  std::size_t n = 0;
  for (const CommandRow& r : rows) n += pick(r) ? 1 : 0;
  return n;
}
}  // namespace command_table_detail

inline constexpr const std::array<CommandRow, command_kind_count>& command_table = command_table_detail::rows;

constexpr const CommandRow& command_row(CommandKind kind) { return command_table[static_cast<std::size_t>(kind)]; }

}  // namespace velk::core::engine
