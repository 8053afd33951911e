// desk_request_checks: the table gate, the second reading of the request, the merges and refusals.
#include "core/engine/desks/desk_request_checks.hpp"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "core/compat/adapt_error.hpp"
#include "core/compat/answer_for_desk.hpp"
#include "core/compat/later_notices.hpp"
#include "core/compat/older_desk_check.hpp"
#include "core/compat/report_merges.hpp"
#include "core/compat/restore_older_save.hpp"
#include "core/compat/restore_variables.hpp"
#include "core/compat/unsent.hpp"
#include "core/design/design_args.hpp"
#include "core/engine/rows/command_gates.hpp"
#include "core/engine/sight/field_choices.hpp"
#include "core/find/find_args.hpp"
#include "core/macro/macro_args.hpp"
#include "core/protocol/catalogue/report_rows.hpp"
#include "core/protocol/command_facts.hpp"
#include "core/protocol/command_shape.hpp"
#include "core/report/report_args.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {
namespace {

// Only the commands whose row reads a desk's request again are looked at; the designs only when the
// caller may read their table, so a desk learns nothing of a table it may not see (the engine then
// refuses in its usual way).
bool looked_at(Engine& engine, const Caller& caller, const Command& command) {
  switch (command_facts(command.kind()).desk) {
    case DeskReading::none: return false;
    case DeskReading::again: return true;
    case DeskReading::again_if_visible: return remote_table_gate(engine, caller, classify_command(command).table);
  }
  return false;
}

velk::Expected<void, CoreError> last_report_steps(const Connection& db, Command& command, DeskVersion version,
                                                  const Unsent& unsent) {
  if (command.kind() != kinds::save_report) return {};
  auto args = command.args<kinds::save_report>();
  if (!unsent.missing_more) {
    if (auto r = restore_crosstab_totals(db, args.report, args.rename_from, version); !r) return r;
  }
  if (auto r = settle_every_record(db, args.report, args.rename_from, version, unsent); !r) return r;
  command = Command::make<kinds::save_report>(std::move(args));
  return {};
}

}  // namespace

velk::Expected<Command, CommandError> desk_request_checks(Engine& engine, const Caller& caller, DeskVersion version,
                                                          Command command, std::string_view frame_text,
                                                          const std::function<void(std::string_view)>& note) {
  // The checks go by the keys the request carries, whatever desk sent it: this program's writer
  // writes every key they look at (null, false or [] when empty), so a current desk's cleared
  // value reads as sent and stays cleared.
  if (!looked_at(engine, caller, command)) return command;
  const Connection& db = engine.database.connection;
  if (auto restored = restore_older_desk_save(db, command, version); !restored) {
    return std::unexpected(to_command_error(restored.error()));
  }
  if (auto restored = restore_variables_for_older_desk(db, command, version); !restored) {
    return std::unexpected(to_command_error(restored.error()));
  }
  auto shape = shape_for_desk_check(frame_text);
  if (!shape) {
    // Without the facts of what the desk sent, nothing can be told about what it left out: the
    // request goes on as it was decoded.
    if (note && command.kind() != kinds::run_report) {
      note("velk: the keys of " + std::string(command.name()) +
           " from a desk could not be read a second time; it goes on as decoded");
    }
    return command;
  }
  const Unsent unsent = request_features(command.kind(), shape->command.args);
  if (auto checked = older_desk_check(db, command, unsent); !checked)
    return std::unexpected(to_command_error(checked.error()));
  if (auto settled = last_report_steps(db, command, version, unsent); !settled) {
    return std::unexpected(to_command_error(settled.error()));
  }
  return command;
}

// A desk before 1.7 reads a choice list's values from the rule itself, never from the table the
// rule names: the values are filled in as the caller may see them.
void fill_drawn_choices(Engine& engine, const Caller& caller, TableDef& def) {
  for (FieldDef& field : def.fields) {
    const auto drawn = [](const Rule& r) {
      const auto* list = std::get_if<rule::OneOf>(&r);
      return list != nullptr && list->from.has_value();
    };
    if (std::ranges::none_of(field.rules, drawn)) continue;
    const std::vector<Value> values = field_choices(engine, caller.user_id, caller.full_rights, field);
    for (Rule& r : field.rules) {
      if (drawn(r)) std::get<rule::OneOf>(r).values = values;
    }
  }
}

void prepare_answer_for_desk(Engine& engine, const Caller& caller, const Command& command, DeskVersion version,
                             Response& answer) {
  if (version < versions::program && answer.kind() == ResponseKind::news)
    drop_later_notices(answer.data_to_change<ResponseKind::news>(), version);
  if (version >= versions::v1_7_4) return;
  const auto table = classify_command(command).table;
  adapt_answer_for_desk(answer, version, engine.database.connection,
                        table.empty() ? std::nullopt : std::optional<std::string>(table));
  if (version < versions::v1_7_0 && answer.kind() == ResponseKind::table) {
    fill_drawn_choices(engine, caller, answer.data_to_change<ResponseKind::table>());
  }
}

void prepare_error_for_desk(ReadPlace place, const Command& command, DeskVersion version, CommandError& error) {
  std::optional<RanCrosstab> ran;
  if (command.kind() == kinds::run_report) {
    const Report& report = command.args<kinds::run_report>().report;
    if (std::holds_alternative<layout::Crosstab>(report.layout)) ran = RanCrosstab{report.name, report.table};
  }
  adapt_error_for_desk(error, version, place.db, ran);
}

}  // namespace velk::core::engine
