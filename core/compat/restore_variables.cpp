// Variable criteria, boxes and wrapped steps of an older desk's save, put back from the stored design.
#include "core/compat/restore_variables.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/compat/replaced_design.hpp"
#include "core/design/design_args.hpp"
#include "core/design_store/variable_usage.hpp"
#include "core/find/find_args.hpp"
#include "core/find/saved_finds.hpp"
#include "core/macro/macro_args.hpp"
#include "core/protocol/catalogue/design_rows.hpp"
#include "core/protocol/catalogue/find_rows.hpp"
#include "core/protocol/catalogue/macro_rows.hpp"
#include "core/value/errors/refuse.hpp"
#include "core/value/said/said_build.hpp"
#include "core/variable/read_variables.hpp"
#include "core/variable/restore_variable_steps.hpp"

namespace velk::core::compat {
namespace {

struct StoredComparison {
  const std::string* ident;
  const std::string* field;
  const Test* comparison;
  bool taken = false;
};

// The text a plain test compares with, when it is one an older desk could have been shown.
const std::string* compared_text(const Test& test) {
  return std::visit(
      [](const auto& t) -> const std::string* {
        using T = std::remove_cvref_t<decltype(t)>;
        if constexpr (std::is_same_v<T, test::Is> || std::is_same_v<T, test::IsNot> ||
                      std::is_same_v<T, test::LessThan> || std::is_same_v<T, test::AtMost> ||
                      std::is_same_v<T, test::MoreThan> || std::is_same_v<T, test::AtLeast>) {
          return t.value.kind() == ValueKind::text ? &t.value.as_text() : nullptr;
        } else if constexpr (std::is_same_v<T, test::Contains> || std::is_same_v<T, test::StartsWith> ||
                             std::is_same_v<T, test::EndsWith> || std::is_same_v<T, test::Matches>) {
          return &t.value;
        } else {
          return nullptr;
        }
      },
      test);
}

std::vector<StoredComparison> stored_comparisons(const Find* stored) {
  std::vector<StoredComparison> out;
  if (stored == nullptr) return out;
  for (const FindRequest& r : stored->requests) {
    for (const Criterion& c : r.criteria) {
      if (!c.variable) continue;
      out.push_back({&*c.variable, &c.field, c.variable_test ? &*c.variable_test : &c.test});
    }
  }
  return out;
}

StoredComparison* take_comparison(std::vector<StoredComparison>& entries, const std::string& ident,
                                  const std::string& field) {
  auto free_with = [&](bool same_field) {
    return std::find_if(entries.begin(), entries.end(), [&](const StoredComparison& e) {
      return !e.taken && *e.ident == ident && (!same_field || *e.field == field);
    });
  };
  auto at = free_with(true);
  if (at == entries.end()) at = free_with(false);
  if (at == entries.end()) return nullptr;
  at->taken = true;
  return &*at;
}

velk::Expected<void, CoreError> restore_saved_find_variables(const Connection& db, SaveFindArgs& args) {
  auto variables = read_variables(db, args.table);
  if (!variables) return std::unexpected(std::move(variables.error()));
  auto finds = read_saved_finds(db, args.table);
  if (!finds) return std::unexpected(std::move(finds.error()));
  const std::string name = stored_lookup_name(args.rename_from, args.name);
  auto kept = std::find_if(finds->begin(), finds->end(), [&](const SavedFind& f) { return f.name == name; });
  restore_find_variables(args.find, kept == finds->end() ? nullptr : &kept->find, *variables);
  return {};
}

// Boxes go back to text items showing the same text, each stored box once.
void restore_variable_boxes(Form& form, const Form& stored) {
  struct Box {
    const item::Text* text;
    bool taken = false;
  };
  std::vector<Box> boxes;
  for (const Item& item : stored.items) {
    const auto* text = std::get_if<item::Text>(&item);
    if (text != nullptr && text->variable) boxes.push_back({text});
  }
  if (boxes.empty()) return;
  for (Item& item : form.items) {
    auto* text = std::get_if<item::Text>(&item);
    if (text == nullptr || text->variable) continue;
    auto box =
        std::find_if(boxes.begin(), boxes.end(), [&](const Box& b) { return !b.taken && b.text->text == text->text; });
    if (box == boxes.end()) continue;
    text->variable = box->text->variable;
    box->taken = true;
  }
}

velk::Expected<void, CoreError> restore_form_variables(const Connection& db, SaveFormArgs& args) {
  auto kept = stored_form(db, args.table, stored_lookup_name(args.rename_from, args.form.name));
  if (!kept) return std::unexpected(std::move(kept.error()));
  if (!*kept) return {};
  restore_variable_boxes(args.form, **kept);
  if (auto label = restore_form_variable_steps(**kept, args.form)) {
    return refuse(fmt::format("The button '{}' has a step that uses a variable. Change it on a computer with Velkora "
                              "1.7.4 or later.",
                              *label),
                  said("variable.olderDeskButton", {{"label", *label}}));
  }
  return {};
}

velk::Expected<void, CoreError> restore_macro_variables(const Connection& db, SaveMacroArgs& args) {
  auto kept = stored_macro(db, args.table, stored_lookup_name(args.rename_from, args.macro.name));
  if (!kept) return std::unexpected(std::move(kept.error()));
  if (!*kept) return {};
  if (auto name = restore_macro_variable_steps(**kept, args.macro)) {
    return refuse(fmt::format("The macro '{}' has a step that uses a variable. Change it on a computer with Velkora "
                              "1.7.4 or later.",
                              *name),
                  said("variable.olderDeskMacro", {{"name", *name}}));
  }
  return {};
}

}  // namespace

void restore_find_variables(Find& find, const Find* stored, std::span<const Variable> variables) {
  std::vector<StoredComparison> entries = stored_comparisons(stored);
  std::vector<std::string> texts;
  texts.reserve(variables.size());
  for (const Variable& v : variables) texts.push_back(variable_criterion_text(v.name));
  for (FindRequest& request : find.requests) {
    for (Criterion& c : request.criteria) {
      if (c.variable) continue;
      const std::string* text = compared_text(c.test);
      if (text == nullptr) continue;
      auto named = std::find(texts.begin(), texts.end(), *text);
      if (named == texts.end()) continue;
      const Variable& v = variables[static_cast<std::size_t>(named - texts.begin())];
      c.variable = v.ident;
      if (entries.empty() || !std::holds_alternative<test::Is>(c.test)) continue;
      if (const StoredComparison* e = take_comparison(entries, v.ident, c.field)) c.test = *e->comparison;
    }
  }
}

velk::Expected<void, CoreError> restore_variables_for_older_desk(const Connection& db, Command& command,
                                                                 DeskVersion desk) {
  if (desk >= versions::v1_7_4) return {};
  namespace K = kinds;
  switch (command.kind()) {
    case K::save_find: {
      auto args = command.args<K::save_find>();
      if (auto r = restore_saved_find_variables(db, args); !r) return r;
      command = Command::make<K::save_find>(std::move(args));
      return {};
    }
    case K::save_form: {
      auto args = command.args<K::save_form>();
      if (auto r = restore_form_variables(db, args); !r) return r;
      command = Command::make<K::save_form>(std::move(args));
      return {};
    }
    case K::save_macro: {
      auto args = command.args<K::save_macro>();
      if (auto r = restore_macro_variables(db, args); !r) return r;
      command = Command::make<K::save_macro>(std::move(args));
      return {};
    }
    default: return {};
  }
}

}  // namespace velk::core::compat
