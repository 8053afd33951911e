// The rights classes a command's row names, and the dispatch columns that follow from each: what the
// engine's gates and the table by kind (core/engine/rows/command_table.hpp) share.
#pragma once

#include <cstdint>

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

}  // namespace velk::core::engine
