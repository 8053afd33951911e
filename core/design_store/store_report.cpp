// Storing and deleting saved reports, and carrying a rename into the designs that name one.
#include "core/design_store/store_report.hpp"

#include <fmt/format.h>

#include "core/design_store/check_steps.hpp"
#include "core/design_check/form_checks.hpp"
#include "core/design_store/stored_design.hpp"
#include "core/design_store/steps_in_designs.hpp"
#include "core/design_store/worn_styles.hpp"
#include "core/find/find_sql.hpp"
#include "core/find/kept_find.hpp"
#include "core/find/saved_finds.hpp"
#include "core/macro/report_in_steps.hpp"
#include "core/json/json.hpp"
#include "core/query/query_pins.hpp"
#include "core/relate/relationship_listing.hpp"
#include "core/report/runs/check_report.hpp"
#include "core/report/runs/saved_reports.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::design_store {
namespace {

using Checked = velk::Expected<void, CoreError>;

std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string t(trim_white_space(*text));
  if (t.empty()) return std::nullopt;
  return t;
}

bool step_uses_variable(const Step& step) {
  if (const auto* only = std::get_if<step::OnlyIf>(&step.kind())) return static_cast<bool>(only->variable_step);
  if (const auto* set = std::get_if<step::SetField>(&step.kind())) return set->field.starts_with("_var_");
  if (const auto* fill = std::get_if<step::FillField>(&step.kind())) return fill->field.starts_with("_var_");
  return false;
}

// A certificate is printed where the file is kept, which knows no person's variables.
bool form_uses_variable(const Form& form) {
  for (const Item& item : form.items) {
    if (const auto* text = std::get_if<item::Text>(&item); text && text->variable) return true;
    if (const auto* button = std::get_if<item::Button>(&item)) {
      for (const Step& step : button->steps) {
        if (step_uses_variable(step)) return true;
      }
    }
  }
  return false;
}

Checked check_saved_find_variables(const Connection& db, const Report& report) {
  const auto* saved = std::get_if<records::Saved>(&report.records);
  if (saved == nullptr) return {};
  auto finds = read_saved_finds(db, report.table);
  if (!finds) return std::unexpected(finds.error());
  for (const SavedFind& f : *finds) {
    if (f.name != saved->name || !uses_variables(f.find)) continue;
    return std::unexpected(refusal(
        fmt::format("The report '{}' covers the saved find '{}', which compares a field with a variable. The computer "
                    "that holds the file works a report out, and it can't know your variable. Run the find in Browse "
                    "first, and choose \"The records found in Browse\" for the report.",
                    report.name, f.name),
        said("variable.reportFind", {{"find", f.name}, {"report", report.name}})));
  }
  return {};
}

const Form* stored_certificate(const std::vector<SavedReport>& saved, const std::optional<std::string>& kept) {
  if (!kept) return nullptr;
  for (const SavedReport& s : saved) {
    if (s.report.name != *kept) continue;
    const auto* certificate = std::get_if<layout::Certificate>(&s.report.layout);
    return certificate == nullptr ? nullptr : &certificate->form;
  }
  return nullptr;
}

// The form of a certificate is held to what a saved form is held to: styles, panel sorts and
// every button step, so a design arriving as a report is trusted no more than one arriving as a form.
Checked check_certificate_form(const Connection& db, const Report& report, const TableDef& def,
                               const std::optional<std::string>& kept) {
  const auto* certificate = std::get_if<layout::Certificate>(&report.layout);
  if (certificate == nullptr) return {};
  if (auto ok = check_worn_styles(db, certificate->form, def, report.name, true); !ok) return ok;
  auto saved = read_saved_reports(db);
  if (!saved) return std::unexpected(saved.error());
  auto relationships = read_relationships(db);
  if (!relationships) return std::unexpected(relationships.error());
  const Form* stored = stored_certificate(*saved, kept);
  if (auto ok = check_panel_sorts(db, report.table, certificate->form, *relationships, stored); !ok) return ok;
  for (const Item& item : certificate->form.items) {
    const auto* button = std::get_if<item::Button>(&item);
    if (button == nullptr) continue;
    if (auto ok = check_steps(db, report.table, def, button->label, button->steps, std::nullopt); !ok) return ok;
  }
  return {};
}

velk::Expected<bool, CoreError> report_name_taken(const Connection& db, std::string_view name) {
  auto count = db.first_int64("SELECT count(*) FROM _sys_reports WHERE name = ?1", name);
  if (!count) return std::unexpected(CoreError(count.error()));
  return count->value_or(0) > 0;
}

CoreError report_taken(std::string_view name) {
  return refusal(fmt::format("there is already a report called '{}' \u2014 choose another name", name),
                 said("design.reportTaken", {{"name", std::string(name)}}));
}

Checked write_report(ChangeRun& run, const Report& report, const std::optional<std::string>& folder,
                     const std::optional<std::string>& kept, const std::string& definition) {
  const Connection& db = run.db();
  if (!kept) {
    auto taken = report_name_taken(db, report.name);
    if (!taken) return std::unexpected(taken.error());
    if (*taken) return std::unexpected(report_taken(report.name));
    return run.run("INSERT INTO _sys_reports (name, folder, definition) VALUES (?1, ?2, ?3)", report.name, folder,
                   definition);
  }
  auto had = report_name_taken(db, *kept);
  if (!had) return std::unexpected(had.error());
  if (!*had) {
    return std::unexpected(refusal(fmt::format("there is no report called '{}' to keep", *kept),
                                   said("design.noReportKept", {{"name", *kept}})));
  }
  if (report.name != *kept) {
    auto taken = report_name_taken(db, report.name);
    if (!taken) return std::unexpected(taken.error());
    if (*taken) return std::unexpected(report_taken(report.name));
  }
  if (auto done =
          run.run("UPDATE _sys_reports SET name = ?2, folder = ?3, definition = ?4, updated_at = datetime('now') "
                  "WHERE name = ?1",
                  *kept, report.name, folder, definition);
      !done) {
    return done;
  }
  if (report.name == *kept) return {};
  return rename_report_in_designs(run, *kept, report.name);
}

bool rename_in_steps(std::vector<Step>& steps, std::string_view old_name, std::string_view new_name) {
  bool changed = false;
  for (Step& step : steps) changed = rename_report_in_step(step, old_name, new_name) || changed;
  return changed;
}

}  // namespace

velk::Expected<void, CoreError> rename_report_in_designs(ChangeRun& run, std::string_view old_name,
                                                         std::string_view new_name) {
  const Connection& db = run.db();
  if (auto done = run.step("pins"); !done) return done;
  if (auto done = rename_stored_pin(db, report_pin_key, old_name, new_name); !done) return done;
  return rewrite_steps_in_designs(run,
                                  [&](std::vector<Step>& steps) { return rename_in_steps(steps, old_name, new_name); });
}

velk::Expected<void, CoreError> delete_saved_report(ChangeRun& run, std::string_view name) {
  if (auto done = run.run("DELETE FROM _sys_reports WHERE name = ?1", name); !done) return done;
  if (auto done = run.step("pins"); !done) return done;
  return drop_stored_pin(run.db(), report_pin_key, name);
}

velk::Expected<void, CoreError> delete_saved_report(const Connection& db, std::string_view name,
                                                    const ChangeSettings& settings) {
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (auto done = delete_saved_report(*run, name); !done) return done;
  return run->commit();
}

velk::Expected<Report, CoreError> store_report_definition(const Connection& db, const Report& given,
                                                          const std::optional<std::string>& folder,
                                                          const std::optional<std::string>& rename_from,
                                                          const ChangeSettings& settings) {
  auto exists = table_exists(db, given.table);
  if (!exists) return std::unexpected(exists.error());
  if (!*exists) return std::unexpected(CoreError(errors::NoSuchTable{given.table}));
  auto def = load_table_def(db, given.table);
  if (!def) return std::unexpected(def.error());
  Report report = given;
  if (const auto* certificate = std::get_if<layout::Certificate>(&report.layout);
      certificate != nullptr && form_uses_variable(certificate->form)) {
    return std::unexpected(refusal(
        fmt::format("The certificate '{}' is printed by the computer that holds the file, so it can't show or use a "
                    "variable. Take the variable off it.",
                    given.name),
        said("variable.printed", {{"name", given.name}})));
  }
  if (auto ok = check_saved_find_variables(db, report); !ok) return std::unexpected(ok.error());
  if (auto ok = check_report(report, *def); !ok) return std::unexpected(ok.error());
  if (const auto* only = std::get_if<records::Only>(&report.records)) {
    if (auto ok = check_find_keepable(only->find); !ok) return std::unexpected(ok.error());
  }
  if (auto ok = check_report_text_size(report); !ok) return std::unexpected(ok.error());
  const std::optional<std::string> kept = trimmed_or_none(rename_from);
  if (auto ok = check_certificate_form(db, report, *def, kept); !ok) return std::unexpected(ok.error());
  const std::string definition = json::to_text(report);

  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (auto done = write_report(*run, report, trimmed_or_none(folder), kept, definition); !done) {
    return std::unexpected(done.error());
  }
  if (auto done = run->commit(); !done) return std::unexpected(done.error());
  return report;
}

}  // namespace velk::core::design_store
