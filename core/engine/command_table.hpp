// The per-command table that drives dispatch: rights class, maintenance hold, daily purge,
// checkpoint and the notice the frame publishes after success, one row per command kind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/protocol/command.hpp"

namespace velk::core {

enum class ClassKind : std::uint8_t { Open, ReadTable, ChangeTable, Schema, TypeCheck, Styles, Administer };

// What the frame itself publishes after a successful command (handlers publish their own row,
// lock, maintenance and rename notices).
enum class FrameNotice : std::uint8_t { none, schema_changed, people_changed };

struct CommandRow {
  CommandKind kind;
  ClassKind cls;
  bool held;        // refused while someone else holds maintenance
  bool daily;       // runs the history purge once per local date
  bool checkpoint;  // a passive WAL checkpoint after success
  FrameNotice notice;
};

namespace command_table_detail {
using enum ClassKind;
inline constexpr FrameNotice N = FrameNotice::none;
inline constexpr FrameNotice S = FrameNotice::schema_changed;
inline constexpr FrameNotice P = FrameNotice::people_changed;
#define VELK_ROW(kind, cls, held, daily, checkpoint, notice) \
  CommandRow{CommandKind::kind, cls, held != 0, daily != 0, checkpoint != 0, notice}

inline constexpr std::array<CommandRow, command_kind_count> rows{
    VELK_ROW(ping, Open, 0, 0, 0, N),
    VELK_ROW(describe_database, Open, 0, 0, 0, N),
    VELK_ROW(rename_database, Schema, 1, 1, 1, N),
    VELK_ROW(set_share_on_open, Schema, 1, 1, 1, N),
    VELK_ROW(list_tables, Open, 0, 0, 0, N),
    VELK_ROW(describe_table, ReadTable, 0, 0, 0, N),
    VELK_ROW(create_table, Schema, 1, 1, 1, S),
    VELK_ROW(add_field, Schema, 1, 1, 1, S),
    VELK_ROW(drop_field, Schema, 1, 1, 1, S),
    VELK_ROW(check_formula, ReadTable, 0, 0, 0, N),
    VELK_ROW(add_unique_together, Schema, 1, 1, 1, S),
    VELK_ROW(drop_unique_together, Schema, 1, 1, 1, S),
    VELK_ROW(set_field_unique, Schema, 1, 1, 1, S),
    VELK_ROW(clear_field_unique, Schema, 1, 1, 1, S),
    VELK_ROW(set_field_required, Schema, 1, 1, 1, S),
    VELK_ROW(set_field_rules, Schema, 1, 1, 1, S),
    VELK_ROW(list_choices, ReadTable, 0, 0, 0, N),
    VELK_ROW(set_field_formatting, Schema, 1, 1, 1, S),
    VELK_ROW(set_field_shown, Schema, 1, 1, 1, S),
    VELK_ROW(set_field_default, Schema, 1, 1, 1, S),
    VELK_ROW(check_numbering, Schema, 1, 1, 1, N),
    VELK_ROW(number_records, Schema, 1, 1, 1, N),
    VELK_ROW(drop_table, Schema, 1, 1, 1, S),
    VELK_ROW(rename_table, Schema, 1, 1, 1, S),
    VELK_ROW(set_table_folder, Schema, 1, 1, 1, S),
    VELK_ROW(list_apps, Open, 0, 0, 0, N),
    VELK_ROW(save_app, Schema, 1, 1, 1, S),
    VELK_ROW(delete_app, Schema, 1, 1, 1, S),
    VELK_ROW(reorder_apps, Schema, 1, 1, 1, S),
    VELK_ROW(rename_field, Schema, 1, 1, 1, S),
    VELK_ROW(field_usage, ReadTable, 0, 0, 0, N),
    VELK_ROW(reorder_fields, Schema, 1, 1, 1, S),
    VELK_ROW(check_field_type, TypeCheck, 0, 0, 0, N),
    VELK_ROW(change_field_type, Schema, 1, 1, 1, S),
    VELK_ROW(export_csv, ReadTable, 0, 0, 0, N),
    VELK_ROW(export_csv_text, ReadTable, 0, 0, 0, N),
    VELK_ROW(query_rows, ReadTable, 0, 0, 0, N),
    VELK_ROW(found_ids, ReadTable, 0, 0, 0, N),
    VELK_ROW(read_records, ReadTable, 0, 0, 0, N),
    VELK_ROW(locate_record, ReadTable, 0, 0, 0, N),
    VELK_ROW(list_finds, ReadTable, 0, 0, 0, N),
    VELK_ROW(save_find, ChangeTable, 1, 1, 1, N),
    VELK_ROW(delete_find, ChangeTable, 1, 1, 1, N),
    VELK_ROW(find_usage, ReadTable, 0, 0, 0, N),
    VELK_ROW(list_forms, ReadTable, 0, 0, 0, N),
    VELK_ROW(save_form, ChangeTable, 1, 1, 1, N),
    VELK_ROW(delete_form, ChangeTable, 1, 1, 1, N),
    VELK_ROW(list_grids, ReadTable, 0, 0, 0, N),
    VELK_ROW(save_grid, ChangeTable, 1, 1, 1, S),
    VELK_ROW(delete_grid, ChangeTable, 1, 1, 1, S),
    VELK_ROW(list_variables, ReadTable, 0, 0, 0, N),
    VELK_ROW(save_variable, Schema, 1, 1, 1, S),
    VELK_ROW(delete_variable, Schema, 1, 1, 1, S),
    VELK_ROW(variable_usage, ReadTable, 0, 0, 0, N),
    VELK_ROW(list_macros, ReadTable, 0, 0, 0, N),
    VELK_ROW(save_macro, ChangeTable, 1, 1, 1, N),
    VELK_ROW(delete_macro, ChangeTable, 1, 1, 1, N),
    VELK_ROW(macro_usage, ReadTable, 0, 0, 0, N),
    VELK_ROW(list_reports, Open, 0, 0, 0, N),
    VELK_ROW(save_report, ChangeTable, 1, 1, 1, N),
    VELK_ROW(delete_report, Open, 0, 0, 1, N),
    VELK_ROW(run_report, ReadTable, 0, 0, 0, N),
    VELK_ROW(run_query, ReadTable, 0, 0, 0, N),
    VELK_ROW(list_pins, Open, 0, 0, 0, N),
    VELK_ROW(pin_report, Open, 0, 0, 1, N),
    VELK_ROW(unpin_report, Open, 0, 0, 1, N),
    VELK_ROW(list_queries, Open, 0, 0, 0, N),
    VELK_ROW(save_query, ChangeTable, 1, 1, 1, N),
    VELK_ROW(delete_query, Open, 0, 0, 1, N),
    VELK_ROW(query_usage, Open, 0, 0, 0, N),
    VELK_ROW(pin_query, Open, 0, 0, 1, N),
    VELK_ROW(unpin_query, Open, 0, 0, 1, N),
    VELK_ROW(list_styles, Open, 0, 0, 0, N),
    VELK_ROW(save_style, Styles, 1, 1, 1, N),
    VELK_ROW(delete_style, Styles, 1, 1, 1, N),
    VELK_ROW(list_relationships, Open, 0, 0, 0, N),
    VELK_ROW(save_relationship, Schema, 1, 1, 1, S),
    VELK_ROW(delete_relationship, Schema, 1, 1, 1, S),
    VELK_ROW(related_rows, ReadTable, 0, 0, 0, N),
    VELK_ROW(ensure_sort_index, Schema, 1, 1, 1, N),
    VELK_ROW(commit_edit, ChangeTable, 1, 1, 1, N),
    VELK_ROW(restore_deleted, ChangeTable, 1, 1, 1, N),
    VELK_ROW(fill_field, ChangeTable, 1, 1, 1, N),
    VELK_ROW(list_users, Administer, 0, 0, 0, N),
    VELK_ROW(create_user, Administer, 0, 1, 1, P),
    VELK_ROW(set_password, Administer, 0, 0, 1, N),
    VELK_ROW(set_own_password, Open, 0, 0, 1, N),
    VELK_ROW(set_user_active, Administer, 0, 0, 1, P),
    VELK_ROW(set_user_role, Administer, 0, 0, 1, P),
    VELK_ROW(delete_user, Administer, 0, 0, 1, P),
    VELK_ROW(list_roles, Administer, 0, 0, 0, N),
    VELK_ROW(describe_role, Administer, 0, 0, 0, N),
    VELK_ROW(grant, Administer, 0, 1, 1, P),
    VELK_ROW(grant_app, Administer, 0, 1, 1, P),
    VELK_ROW(lock_record, ChangeTable, 1, 1, 1, N),
    VELK_ROW(unlock_record, ChangeTable, 1, 1, 1, N),
    VELK_ROW(catch_up, Open, 0, 0, 0, N),
    VELK_ROW(enter_maintenance, Schema, 0, 1, 1, N),
    VELK_ROW(leave_maintenance, Schema, 0, 1, 1, N),
    VELK_ROW(list_devices, Administer, 0, 0, 0, N),
    VELK_ROW(revoke_device, Administer, 0, 0, 1, P),
    VELK_ROW(record_history, ReadTable, 0, 0, 0, N),
    VELK_ROW(table_history, ReadTable, 0, 0, 0, N),
    VELK_ROW(sign_ins, Administer, 0, 0, 0, N),
    VELK_ROW(list_message_tables, Open, 0, 0, 0, N),
    VELK_ROW(set_up_messages, Schema, 1, 1, 1, S),
    VELK_ROW(read_messages, ChangeTable, 1, 1, 1, N),
    VELK_ROW(add_messages, ChangeTable, 1, 1, 1, N),
    VELK_ROW(read_original, ReadTable, 0, 0, 0, N),
};
#undef VELK_ROW

constexpr bool rows_in_catalogue_order() {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (static_cast<std::size_t>(rows[i].kind) != i) return false;
  }
  return true;
}
constexpr std::size_t count_if(auto pick) {
  std::size_t n = 0;
  for (const CommandRow& r : rows) n += pick(r) ? 1 : 0;
  return n;
}
}  // namespace command_table_detail

inline constexpr const std::array<CommandRow, command_kind_count>& command_table = command_table_detail::rows;

static_assert(command_table_detail::rows_in_catalogue_order(), "one row per kind, in catalogue order");

constexpr const CommandRow& command_row(CommandKind kind) { return command_table[static_cast<std::size_t>(kind)]; }

}  // namespace velk::core
