// Saved report and pin handlers. A saved report names its table inside its definition, so the
// frame's gate sees only the table of a report sent along; these gate the table of the report
// already stored under a name too, before anything is written.
#include "core/engine/handlers/designs/report_handlers.hpp"

#include <utility>

#include <fmt/format.h>

#include "core/design_store/store_report.hpp"
#include "core/engine/basics/answer_with.hpp"
#include "core/engine/sight/design_sight.hpp"
#include "core/engine/sight/find_sources.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/engine/aside/run_aside.hpp"
#include "core/engine/sight/visible_designs.hpp"
#include "core/protocol/catalogue/report_rows.hpp"
#include "core/query/query_pins.hpp"
#include "core/json/json.hpp"
#include "core/protocol/response_json.hpp"
#include "core/relate/stored_relationships.hpp"
#include "core/report/runs/check_report.hpp"
#include "core/report/crosstab/crosstab_limits.hpp"
#include "core/query/report_pins.hpp"
#include "core/report/report_read_fields.hpp"
#include "core/report/runs/report_run.hpp"
#include "core/report/runs/saved_reports.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/to_command_error.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::engine {
namespace {

velk::Expected<void, CommandError> stored_report_gate(Engine& engine, const Caller& caller, ClassKind kind,
                                                      std::string_view name) {
  return stored_design_gate(engine, caller, kind, saved_report_table(engine, name));
}

// A caller without full rights may not slip a step onto a certificate that its role could not
// put on a form; steps the stored certificate already had pass as they are.
velk::Expected<void, CommandError> check_certificate_steps(Engine& engine, const Caller& caller, const Report& report,
                                                           const std::optional<std::string>& rename_from) {
  const auto* certificate = std::get_if<layout::Certificate>(&report.layout);
  if (caller.full_rights || certificate == nullptr) return {};
  auto saved = read_saved_reports(engine.database.connection);
  if (!saved) return std::unexpected(to_command_error(saved.error()));
  const std::string stored_name(trim_white_space(rename_from ? *rename_from : report.name));
  std::vector<Step> stored;
  for (const SavedReport& s : *saved) {
    const auto* was = std::get_if<layout::Certificate>(&s.report.layout);
    if (s.report.name != stored_name || was == nullptr || s.report.table != report.table) continue;
    for (const Item& item : was->form.items) {
      if (const auto* button = std::get_if<item::Button>(&item))
        stored.insert(stored.end(), button->steps.begin(), button->steps.end());
    }
    break;
  }
  std::vector<StepList> lists;
  for (const Item& item : certificate->form.items) {
    if (const auto* button = std::get_if<item::Button>(&item)) lists.push_back({button->label, button->steps});
  }
  return check_design_steps(engine, caller.user_id, report.table, lists, stored);
}

// A caller whose role hides a field may not save a report that reads it, nor save over, rename
// or delete a stored report that does: the parts they cannot see would be gone for everyone.
velk::Expected<void, CommandError> check_hidden_kept(Engine& engine, const Caller& caller, const Report& report) {
  if (caller.full_rights) return {};
  auto sight = table_rights_for(engine, caller.user_id, caller.full_rights, report.table);
  if (!sight) return std::unexpected(sight.error());
  if (sight->hidden.empty()) return {};
  auto def = load_table_def(engine.database.connection, report.table);
  if (!def) return std::unexpected(to_command_error(def.error()));
  if (auto ok = check_report_sight(report, *def, sight->hidden, true); !ok) {
    return std::unexpected(to_command_error(ok.error()));
  }
  return {};
}

// The stored report of that name, when there is one, held to `check_hidden_kept`.
velk::Expected<void, CommandError> check_stored_hidden_kept(Engine& engine, const Caller& caller,
                                                            std::string_view name) {
  if (caller.full_rights) return {};
  auto saved = read_saved_reports(engine.database.connection);
  if (!saved) return std::unexpected(to_command_error(saved.error()));
  const std::string stored_name(trim_white_space(name));
  for (const SavedReport& s : *saved) {
    if (s.report.name == stored_name) return check_hidden_kept(engine, caller, s.report);
  }
  return {};
}

// The most one framed answer carries between a desk and its host; a run past it is refused here
// in words, rather than lost with the connection.
inline constexpr std::uint64_t answer_byte_limit = 67108864;
// Room for the reply around the answer: its id and the keys that wrap it.
inline constexpr std::uint64_t reply_envelope_bytes = 1024;

// The found set stands in for the report's own choice when the report asks for it.
Report settle_records(Report report, const std::optional<Find>& found) {
  const bool takes_found =
      report.found_set || (std::holds_alternative<records::All>(report.records) && !report.every_record);
  if (!takes_found) return report;
  if (found) {
    report.records = records::Only{*found};
  } else {
    report.records = records::All{};
  }
  return report;
}

// Each relationship a list column reads through once: the caller must read the far table, and
// its sight of that table is kept under the relationship's name.
velk::Expected<void, CommandError> via_sights(Engine& engine, const Caller& caller, const Report& report,
                                              ReportSights& sights) {
  for (const std::string& via : report_relationships(report)) {
    auto relationship = find_relationship(engine.database.connection, via);
    if (!relationship) return std::unexpected(to_command_error(relationship.error()));
    std::string far;
    if (relationship->from.table == report.table) {
      far = relationship->to.table;
    } else if (relationship->to.table == report.table) {
      far = relationship->from.table;
    } else {
      continue;  // the runner refuses it in the words of a relationship that joins nothing here
    }
    if (auto gate =
            check_role_gate(engine, caller.user_id, caller.full_rights, CommandClass{ClassKind::ReadTable, far});
        !gate) {
      return std::unexpected(gate.error());
    }
    auto sight = table_rights_for(engine, caller.user_id, caller.full_rights, far);
    if (!sight) return std::unexpected(sight.error());
    sights.via.emplace(via, std::move(*sight));
  }
  return {};
}

}  // namespace

Answer handle_list_reports(Engine& engine, const Caller& caller, const Command&) {
  auto list = visible_reports(engine, caller.user_id, caller.full_rights);
  if (!list) return std::unexpected(list.error());
  return Response::make<ResponseKind::reports>(std::move(*list));
}

Answer handle_save_report(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::save_report>();
  if (auto gate = stored_report_gate(engine, caller, ClassKind::ChangeTable, args.report.name); !gate) {
    return std::unexpected(gate.error());
  }
  if (args.rename_from) {
    if (auto gate = stored_report_gate(engine, caller, ClassKind::ChangeTable, *args.rename_from); !gate) {
      return std::unexpected(gate.error());
    }
  }
  if (auto ok = check_certificate_steps(engine, caller, args.report, args.rename_from); !ok) {
    return std::unexpected(ok.error());
  }
  if (auto ok = check_stored_hidden_kept(engine, caller, args.rename_from ? *args.rename_from : args.report.name);
      !ok) {
    return std::unexpected(ok.error());
  }
  if (auto ok = check_hidden_kept(engine, caller, args.report); !ok) return std::unexpected(ok.error());
  return answer_with(store_report_definition(engine.database.connection, args.report, args.folder, args.rename_from,
                                             engine.schema_settings),
                     [](Report r) { return Response::make<ResponseKind::report>(std::move(r)); });
}

Answer handle_delete_report(Engine& engine, const Caller& caller, const Command& c) {
  const std::string& name = c.args<kinds::delete_report>().name;
  if (auto gate = stored_report_gate(engine, caller, ClassKind::ChangeTable, name); !gate) {
    return std::unexpected(gate.error());
  }
  if (auto ok = check_stored_hidden_kept(engine, caller, name); !ok) return std::unexpected(ok.error());
  if (auto done = delete_saved_report(engine.database.connection, name, engine.schema_settings); !done) {
    return std::unexpected(to_command_error(done.error()));
  }
  return Response::make<ResponseKind::done>();
}

Answer handle_list_pins(Engine& engine, const Caller& caller, const Command&) {
  return pins_for(engine, caller, read_pin_board(engine.database.connection));
}

Answer handle_pin_report(Engine& engine, const Caller& caller, const Command& c) {
  const std::string& name = c.args<kinds::pin_report>().name;
  if (auto gate = stored_report_gate(engine, caller, ClassKind::ReadTable, name); !gate) {
    return std::unexpected(gate.error());
  }
  return pins_for(engine, caller, pin_saved_report(engine.database.connection, name));
}

Answer handle_unpin_report(Engine& engine, const Caller& caller, const Command& c) {
  const std::string& name = c.args<kinds::unpin_report>().name;
  if (auto gate = stored_report_gate(engine, caller, ClassKind::ReadTable, name); !gate) {
    return std::unexpected(gate.error());
  }
  return pins_for(engine, caller, unpin_saved_report(engine.database.connection, name));
}

Answer handle_run_report(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::run_report>();
  const Report report = settle_records(args.report, args.found);
  ReportSights sights;
  if (const auto* only = std::get_if<records::Only>(&report.records)) {
    auto read = sight_for_find(engine, caller, report.table, only->find);
    if (!read) return std::unexpected(read.error());
    sights.sight = std::move(read->sight);
    sights.through = std::move(read->through);
  } else {
    auto sight = table_rights_for(engine, caller.user_id, caller.full_rights, report.table);
    if (!sight) return std::unexpected(sight.error());
    sights.sight = std::move(*sight);
  }
  if (auto ok = via_sights(engine, caller, report, sights); !ok) return std::unexpected(ok.error());
  // The gates and sights above were read at the state the run reads, beside the lock on a large table.
  // The answer is measured there too: a long list's bytes are counted with nobody waiting for it.
  std::uint64_t size = 0;
  auto run = run_beside_lock(engine, report.table, [&](const Connection& db) -> velk::Expected<Response, CoreError> {
    auto ran = build_report_sql(db, report, args.answers, sights);
    if (!ran) return std::unexpected(std::move(ran.error()));
    Response made = Response::make<ResponseKind::ran>(std::move(*ran));
    size = json::byte_count(made);
    return made;
  });
  if (!run) return std::unexpected(to_command_error(run.error()));
  Response answer = std::move(*run);
  if (size + reply_envelope_bytes > answer_byte_limit) {
    const std::string limit = grouped_number(answer_byte_limit);
    return std::unexpected(
        CommandError::invalid(fmt::format("the answer of this report would be {} bytes, more than the {} "
                                          "bytes one answer can carry — narrow its records, or show "
                                          "fewer columns",
                                          grouped_number(size), limit))
            .with_said(said("design.reportTooLarge",
                            {{"size", std::to_string(size)}, {"limit", std::to_string(answer_byte_limit)}})));
  }
  return answer;
}

}  // namespace velk::core::engine
