// One walk over the stored designs that hold steps, for the renames that reach into steps.
#include "core/design_store/steps_in_designs.hpp"

#include <variant>

#include "core/design/form.hpp"
#include "core/design_store/stored_design.hpp"
#include "core/json/json.hpp"
#include "core/report/layout.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::design_store {
namespace {

bool rewrite_buttons(Form& form, const std::function<bool(std::vector<Step>&)>& rewrite) {
  bool changed = false;
  for (Item& item : form.items) {
    if (auto* button = std::get_if<item::Button>(&item)) changed = rewrite(button->steps) || changed;
  }
  return changed;
}

}  // namespace

velk::Expected<void, CoreError> rewrite_steps_in_designs(ChangeRun& run,
                                                         const std::function<bool(std::vector<Step>&)>& rewrite) {
  const Connection& db = run.db();
  auto forms = stored_forms(db);
  if (!forms) return std::unexpected(forms.error());
  for (auto& f : *forms) {
    if (!rewrite_buttons(f.design, rewrite)) continue;
    if (auto done = store_design(run, DesignPlace::forms, f.id, design_text(f.design)); !done) return done;
  }
  auto reports = stored_reports(db);
  if (!reports) return std::unexpected(reports.error());
  for (auto& r : *reports) {
    auto* certificate = std::get_if<layout::Certificate>(&r.design.layout);
    if (certificate == nullptr || !rewrite_buttons(certificate->form, rewrite)) continue;
    if (auto done = store_design(run, DesignPlace::reports, r.id, design_text(r.design)); !done) return done;
  }
  auto tables = table_summaries(db);
  if (!tables) return std::unexpected(tables.error());
  for (const TableSummary& t : *tables) {
    auto macros = stored_macros(db, t.ident);
    if (!macros) return std::unexpected(macros.error());
    for (auto& m : *macros) {
      if (!rewrite(m.design.steps)) continue;
      if (auto done = store_design(run, DesignPlace::macros, m.id, design_text(m.design)); !done) return done;
    }
  }
  return {};
}

}  // namespace velk::core::design_store
