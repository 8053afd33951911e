// Placeholder steps of an older desk's save turned back into the stored steps.
#include "core/compat/restore_older_save.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/compat/answer_for_desk.hpp"
#include "core/compat/form_merges.hpp"
#include "core/compat/older_desk_texts.hpp"
#include "core/compat/replaced_design.hpp"
#include "core/design/design_args.hpp"
#include "core/macro/macro_args.hpp"
#include "core/protocol/catalogue/design_rows.hpp"
#include "core/protocol/catalogue/macro_rows.hpp"
#include "core/protocol/catalogue/report_rows.hpp"
#include "core/report/report_args.hpp"
#include "core/value/errors/refuse.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::compat {
namespace {

struct PlaceholderGroup {
  std::string formula;
  Step step;
  std::string owner;
  std::size_t stored = 0;
  std::size_t given_back = 0;
};

std::vector<PlaceholderSource> owned_button_steps(const Form& form) {
  std::vector<PlaceholderSource> out;
  for (const Item& item : form.items) {
    if (const auto* b = std::get_if<item::Button>(&item)) {
      for (const Step& s : b->steps) out.push_back({&s, b->label});
    }
  }
  return out;
}

auto button_refusal(const std::string& label) {
  return refuse(fmt::format("The button '{}' has a step from Velkora 1.7.0. Change it on a computer with Velkora 1.7.0 "
                            "or later.",
                            label),
                said("design.olderDeskStepButton", {{"label", label}}));
}

velk::Expected<void, CoreError> restore_form(const Connection& db, Form& form, const Form& stored) {
  if (auto owner = restore_placeholders(db, button_steps(form.items), owned_button_steps(stored)))
    return button_refusal(*owner);
  return {};
}

}  // namespace

std::optional<std::string> restore_placeholders(const Connection& db, const std::vector<Step*>& steps,
                                                const std::vector<PlaceholderSource>& stored) {
  std::vector<PlaceholderGroup> groups;
  for (const PlaceholderSource& s : stored) {
    auto formula = step_placeholder_formula(*s.step, db);
    if (!formula) continue;
    auto at =
        std::find_if(groups.begin(), groups.end(), [&](const PlaceholderGroup& g) { return g.formula == *formula; });
    if (at == groups.end()) {
      groups.push_back({*formula, *s.step, s.owner, 1, 0});
    } else {
      ++at->stored;
    }
  }
  if (groups.empty()) return std::nullopt;
  std::vector<Step*> loose;
  for (Step* s : steps) {
    const auto* message = s->as<step::ShowMessage>();
    if (message == nullptr) continue;
    auto at = std::find_if(groups.begin(), groups.end(),
                           [&](const PlaceholderGroup& g) { return g.formula == message->formula; });
    if (at != groups.end()) {
      *s = at->step;
      ++at->given_back;
    } else if (older_texts::is_open_table_placeholder(message->formula)) {
      loose.push_back(s);  // a note that no longer matches, as when the table was renamed since
    }
  }
  std::size_t next_loose = 0;
  for (PlaceholderGroup& g : groups) {
    if (!g.step.is<step::OpenTable>()) continue;
    while (g.given_back < g.stored && next_loose < loose.size()) {
      *loose[next_loose++] = g.step;
      ++g.given_back;
    }
  }
  for (const PlaceholderGroup& g : groups) {
    if (g.given_back < g.stored) return g.owner;
  }
  return std::nullopt;
}

velk::Expected<void, CoreError> restore_older_desk_save(const Connection& db, Command& command, DeskVersion desk) {
  if (desk >= versions::v1_7_2) return {};
  namespace K = kinds;
  // 1.7.0 and 1.7.1 desks were sent no placeholders, only notes for fields that need 1.7.2.
  if (desk >= versions::v1_7_0) {
    if (command.kind() != K::save_form) return {};
    auto args = command.args<K::save_form>();
    auto kept = stored_form(db, args.table, stored_lookup_name(args.rename_from, args.form.name));
    if (!kept) return std::unexpected(std::move(kept.error()));
    if (!*kept) return {};
    merge_via_items(args.form.items, (*kept)->items, db, args.table, false);
    command = Command::make<K::save_form>(std::move(args));
    return {};
  }
  switch (command.kind()) {
    case K::save_form: {
      auto args = command.args<K::save_form>();
      auto kept = stored_form(db, args.table, stored_lookup_name(args.rename_from, args.form.name));
      if (!kept) return std::unexpected(std::move(kept.error()));
      if (!*kept) return {};
      if (auto r = restore_form(db, args.form, **kept); !r) return r;
      command = Command::make<K::save_form>(std::move(args));
      return {};
    }
    case K::save_macro: {
      auto args = command.args<K::save_macro>();
      auto kept = stored_macro(db, args.table, stored_lookup_name(args.rename_from, args.macro.name));
      if (!kept) return std::unexpected(std::move(kept.error()));
      if (!*kept) return {};
      std::vector<Step*> steps;
      for (Step& s : args.macro.steps) steps.push_back(&s);
      std::vector<PlaceholderSource> stored;
      for (const Step& s : (*kept)->steps) stored.push_back({&s, (*kept)->name});
      if (restore_placeholders(db, steps, stored)) {
        const std::string& name = (*kept)->name;
        return refuse(fmt::format("The macro '{}' has a step from Velkora 1.7.0. Change it on a computer with Velkora "
                                  "1.7.0 or later.",
                                  name),
                      said("design.olderDeskStepMacro", {{"name", name}}));
      }
      command = Command::make<K::save_macro>(std::move(args));
      return {};
    }
    case K::save_report: {
      auto args = command.args<K::save_report>();
      auto* certificate = std::get_if<layout::Certificate>(&args.report.layout);
      if (certificate == nullptr) return {};
      auto kept = stored_report(db, args.report.table, stored_lookup_name(args.rename_from, args.report.name));
      if (!kept) return std::unexpected(std::move(kept.error()));
      if (!*kept) return {};
      const auto* stored_certificate = std::get_if<layout::Certificate>(&(*kept)->layout);
      if (stored_certificate == nullptr) return {};
      if (auto r = restore_form(db, certificate->form, stored_certificate->form); !r) return r;
      command = Command::make<K::save_report>(std::move(args));
      return {};
    }
    default: return {};
  }
}

}  // namespace velk::core::compat
