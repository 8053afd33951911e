// Checking that every design a list of steps names is there.
#include "core/design_store/check_steps.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/design/forms_of_table.hpp"
#include "core/design_store/stored_design.hpp"
#include "core/design_store/stored_grids.hpp"
#include "core/macro/macros_of_table.hpp"
#include "core/query/saved_queries.hpp"
#include "core/relate/relationship_listing.hpp"
#include "core/report/runs/saved_reports.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/errors/refuse.hpp"
#include "core/value/said/said_build.hpp"
#include "core/variable/same_name.hpp"

namespace velk::core::design_store {
namespace {

using Found = velk::Expected<bool, CoreError>;
using Checked = velk::Expected<void, CoreError>;

Found has_form(const Connection& db, std::string_view table, std::string_view name) {
  auto forms = forms_of_table(db, table);
  if (!forms) return std::unexpected(forms.error());
  return std::any_of(forms->begin(), forms->end(), [&](const SavedForm& f) { return f.form.name == name; });
}

Found has_find(const Connection& db, std::string_view table, std::string_view name) {
  auto finds = stored_finds(db, table);
  if (!finds) return std::unexpected(finds.error());
  return std::any_of(finds->begin(), finds->end(), [&](const auto& f) { return f.name == name; });
}

Found has_report(const Connection& db, std::string_view name) {
  auto reports = read_saved_reports(db);
  if (!reports) return std::unexpected(reports.error());
  return std::any_of(reports->begin(), reports->end(), [&](const auto& r) { return r.report.name == name; });
}

Found has_macro(const Connection& db, std::string_view table, std::string_view name) {
  auto macros = macros_of_table(db, table);
  if (!macros) return std::unexpected(macros.error());
  return std::any_of(macros->begin(), macros->end(), [&](const SavedMacro& m) { return m.macro.name == name; });
}

Found has_grid(const Connection& db, std::string_view table, std::string_view name) {
  auto grids = stored_grids(db);
  if (!grids) return std::unexpected(grids.error());
  return std::any_of(grids->begin(), grids->end(),
                     [&](const StoredGrid& g) { return g.table == table && same_name(g.grid.name, name); });
}

Found has_query(const Connection& db, std::string_view name) {
  auto queries = read_saved_queries(db);
  if (!queries) return std::unexpected(queries.error());
  return std::any_of(queries->begin(), queries->end(), [&](const SavedQuery& q) { return q.name == name; });
}

Checked macro_there(const Connection& db, std::string_view table, const TableDef& def, std::string_view label,
                    const std::string& name) {
  auto found = has_macro(db, table, name);
  if (!found) return std::unexpected(found.error());
  if (*found) return {};
  return refuse(
      fmt::format("'{}' runs the macro '{}', and '{}' has no macro by that name", label, name, def.display_name),
      said("design.noSuchMacro", {{"label", std::string(label)}, {"name", name}, {"table", def.display_name}}));
}

Checked check_related(const Connection& db, std::string_view table, std::string_view label,
                      const step::ShowRelated& step, const std::optional<std::string>& saving, const TableDef& def) {
  auto relationships = read_relationships(db);
  if (!relationships) return std::unexpected(relationships.error());
  const auto rel = std::find_if(relationships->begin(), relationships->end(),
                                [&](const Related& r) { return r.relationship.name == step.relationship; });
  const std::string l(label);
  if (rel == relationships->end()) {
    return refuse(fmt::format("'{}' shows the records related through '{}', and there is no relationship by that name",
                              label, step.relationship),
                  said("design.stepNoJoin", {{"label", l}, {"name", step.relationship}}));
  }
  const Relationship& r = rel->relationship;
  if (r.from.table != table && r.to.table != table) {
    return refuse(
        fmt::format("'{}' shows the records related through '{}', and '{}' does not join anything to '{}'", label,
                    step.relationship, step.relationship, def.display_name),
        said("design.stepJoinElsewhere", {{"label", l}, {"name", step.relationship}, {"table", def.display_name}}));
  }
  if (!step.form) return {};
  const std::string other = r.from.table == table ? r.to.table : r.from.table;
  if (other == table && saving && *saving == *step.form) return {};
  auto found = has_form(db, other, *step.form);
  if (!found) return std::unexpected(found.error());
  if (*found) return {};
  auto far = load_table_def(db, other);
  if (!far) return std::unexpected(far.error());
  return refuse(fmt::format("'{}' shows the related records on the form '{}', and '{}' has no form by that name", label,
                            *step.form, far->display_name),
                said("design.stepRelatedNoForm", {{"form", *step.form}, {"label", l}, {"table", far->display_name}}));
}

Checked check_open(const Connection& db, std::string_view table, std::string_view label, const step::OpenTable& step,
                   const std::optional<std::string>& saving) {
  const std::string l(label);
  auto exists = table_exists(db, step.table);
  if (!exists) return std::unexpected(exists.error());
  if (!*exists) {
    return refuse(fmt::format("'{}' opens a table that is not in this database", label),
                  said("design.stepNoTable", {{"label", l}}));
  }
  auto opened = load_table_def(db, step.table);
  if (!opened) return std::unexpected(opened.error());
  if (step.form && !(step.table == table && saving && *saving == *step.form)) {
    auto found = has_form(db, step.table, *step.form);
    if (!found) return std::unexpected(found.error());
    if (!*found) {
      return refuse(
          fmt::format("'{}' opens '{}' on the form '{}', and '{}' has no form by that name", label,
                      opened->display_name, *step.form, opened->display_name),
          said("design.stepOpenNoForm", {{"form", *step.form}, {"label", l}, {"table", opened->display_name}}));
    }
  }
  if (step.find) {
    auto found = has_find(db, step.table, *step.find);
    if (!found) return std::unexpected(found.error());
    if (!*found) {
      return refuse(
          fmt::format("'{}' opens '{}' with the saved find '{}', and '{}' has no saved find by that name", label,
                      opened->display_name, *step.find, opened->display_name),
          said("design.stepOpenNoFind", {{"find", *step.find}, {"label", l}, {"table", opened->display_name}}));
    }
  }
  return {};
}

Checked check_one(const Connection& db, std::string_view table, const TableDef& def, std::string_view label,
                  const Step& step, const std::optional<std::string>& saving) {
  const std::string l(label);
  if (const auto* show = step.as<step::ShowForm>()) {
    if (show->form && show->grid) {
      return refuse(fmt::format("'{}' shows a form and a grid at once. Choose one of them.", label),
                    said("grid.formAndGrid", {{"button", l}}));
    }
    if (show->form) {
      if (saving && *saving == *show->form) return {};
      auto found = has_form(db, table, *show->form);
      if (!found) return std::unexpected(found.error());
      if (!*found) {
        return refuse(fmt::format("'{}' shows the form '{}', and '{}' has no form by that name", label, *show->form,
                                  def.display_name),
                      said("design.stepNoForm", {{"form", *show->form}, {"label", l}, {"table", def.display_name}}));
      }
    } else if (show->grid) {
      auto found = has_grid(db, table, *show->grid);
      if (!found) return std::unexpected(found.error());
      if (!*found) {
        return refuse(fmt::format("'{}' shows the grid '{}', and '{}' has no grid with that name. In its 'Go to view' "
                                  "step, choose another grid or 'The grid'.",
                                  label, *show->grid, def.display_name),
                      said("grid.stepNoGrid", {{"button", l}, {"name", *show->grid}, {"table", def.display_name}}));
      }
    }
  } else if (const auto* find = step.as<step::RunFind>()) {
    auto found = has_find(db, table, find->name);
    if (!found) return std::unexpected(found.error());
    if (!*found) {
      return refuse(fmt::format("'{}' runs the find '{}', and '{}' has no saved find by that name", label, find->name,
                                def.display_name),
                    said("design.stepNoFind", {{"find", find->name}, {"label", l}, {"table", def.display_name}}));
    }
  } else if (const auto* preview = step.as<step::PreviewReport>()) {
    auto found = has_report(db, preview->name);
    if (!found) return std::unexpected(found.error());
    if (!*found) {
      return refuse(
          fmt::format("'{}' previews the report '{}', and there is no report by that name", label, preview->name),
          said("design.stepNoPreviewReport", {{"label", l}, {"name", preview->name}}));
    }
  } else if (const auto* exported = step.as<step::ExportRecords>()) {
    if (exported->web_page) {
      auto found = has_report(db, exported->web_page->report);
      if (!found) return std::unexpected(found.error());
      if (!*found) {
        return refuse(fmt::format("'{}' saves the report '{}' as a web page, and there is no report by that name",
                                  label, exported->web_page->report),
                      said("design.stepNoWebPageReport", {{"label", l}, {"name", exported->web_page->report}}));
      }
    }
  } else if (const auto* run = step.as<step::RunMacro>()) {
    return macro_there(db, table, def, label, run->name);
  } else if (const auto* each = step.as<step::ForEachRecord>()) {
    return macro_there(db, table, def, label, each->name);
  } else if (const auto* maybe = step.as<step::RunMacroIf>()) {
    if (auto ok = macro_there(db, table, def, label, maybe->then); !ok) return ok;
    if (maybe->otherwise) return macro_there(db, table, def, label, *maybe->otherwise);
  } else if (const auto* related = step.as<step::ShowRelated>()) {
    return check_related(db, table, label, *related, saving, def);
  } else if (const auto* print = step.as<step::PrintReport>()) {
    auto found = has_report(db, print->name);
    if (!found) return std::unexpected(found.error());
    if (!*found) {
      return refuse(fmt::format("'{}' prints the report '{}', and there is no report by that name", label, print->name),
                    said("design.stepNoReport", {{"label", l}, {"name", print->name}}));
    }
  } else if (const auto* summary = step.as<step::OpenSummary>()) {
    auto found = has_query(db, summary->name);
    if (!found) return std::unexpected(found.error());
    if (!*found) {
      return refuse(fmt::format("'{}' opens the saved query '{}', and there is no saved query by that name", label,
                                summary->name),
                    said("design.stepNoQuery", {{"label", l}, {"name", summary->name}}));
    }
  } else if (const auto* open = step.as<step::OpenTable>()) {
    return check_open(db, table, label, *open, saving);
  }
  return {};
}

}  // namespace

velk::Expected<void, CoreError> check_steps(const Connection& db, std::string_view table, const TableDef& def,
                                            std::string_view label, std::span<const Step> steps,
                                            const std::optional<std::string>& form_being_saved) {
  for (const Step& step : steps) {
    if (auto ok = check_one(db, table, def, label, step, form_being_saved); !ok) return ok;
  }
  return {};
}

}  // namespace velk::core::design_store
