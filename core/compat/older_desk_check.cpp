// The dispatch of older_desk_check, with the field cases: one_of rules, counters and currencies.
#include "core/compat/older_desk_check.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/compat/form_merges.hpp"
#include "core/compat/older_desk_texts.hpp"
#include "core/compat/report_merges.hpp"
#include "core/data/writing/choice_check.hpp"
#include "core/design/design_args.hpp"
#include "core/macro/macro_args.hpp"
#include "core/protocol/catalogue/design_rows.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/macro_rows.hpp"
#include "core/protocol/catalogue/report_rows.hpp"
#include "core/report/report_args.hpp"
#include "core/schema/fields/field_args.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/value/errors/refuse.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/convert/value_text.hpp"

namespace velk::core::compat {
namespace {

const FieldDef* field_named(const TableDef& def, std::string_view ident) {
  auto at = std::find_if(def.fields.begin(), def.fields.end(), [&](const FieldDef& f) { return f.ident == ident; });
  return at == def.fields.end() ? nullptr : &*at;
}

std::vector<const rule::OneOf*> one_of_rules(const std::vector<Rule>& rules) {
  std::vector<const rule::OneOf*> out;
  for (const Rule& r : rules) {
    if (const auto* o = std::get_if<rule::OneOf>(&r)) out.push_back(o);
  }
  return out;
}

velk::Expected<void, CoreError> older_desk_rules(const Connection& db, SetFieldRulesArgs& args, const Unsent& unsent) {
  auto def = load_table_def(db, args.table);
  if (!def) return {};
  const FieldDef* field = field_named(*def, args.field);
  if (field == nullptr) return {};
  const auto stored = one_of_rules(field->rules);
  std::size_t ordinal = 0;
  for (Rule& r : args.rules) {
    auto* one_of = std::get_if<rule::OneOf>(&r);
    if (one_of == nullptr) continue;
    const std::size_t at = ordinal++;
    const rule::OneOf* kept = at < stored.size() ? stored[at] : nullptr;
    if (unsent_at(unsent.one_of_rules_without_several, at)) one_of->several = kept != nullptr && kept->several;
    if (!unsent_at(unsent.one_of_rules_without_from, at) || kept == nullptr || !kept->from) continue;
    // The desk was shown the list the table gives now; when every value it sends is on that
    // list, the person has not changed it and it stays a list kept in a table.
    auto offered = read_list_choices(db, *kept->from);
    std::vector<std::string> offered_texts;
    if (offered && *offered) {
      for (const Value& v : **offered) offered_texts.push_back(value_text(v));
    }
    const bool unchanged = std::all_of(one_of->values.begin(), one_of->values.end(), [&](const Value& v) {
      return std::find(offered_texts.begin(), offered_texts.end(), value_text(v)) != offered_texts.end();
    });
    if (!unchanged) {
      return refuse(
          fmt::format("The list for '{}' is kept in a table. Change it on a computer with Velkora 1.7.0 or later.",
                      field->display_name),
          said("design.olderDeskList", {{"field", field->display_name}}));
    }
    one_of->values.clear();
    one_of->from = kept->from;
  }
  return {};
}

velk::Expected<void, CoreError> older_desk_counter(const Connection& db, SetFieldDefaultArgs& args) {
  auto def = load_table_def(db, args.table);
  if (!def) return std::unexpected(std::move(def.error()));
  const FieldDef* field = field_named(*def, args.field);
  if (field == nullptr || !field->counts) return {};
  if (!older_texts::is_counter_description(*field->counts, args.default_value)) {
    return refuse(
        fmt::format("'{}' gives each new record the next number. Change its starting value on a computer with "
                    "Velkora 1.7.4 or later.",
                    field->display_name),
        said("counter.olderDesk", {{"field", field->display_name}}));
  }
  // The person left the counter alone: it stays, and the note it was shown as is no default.
  args.default_value.reset();
  Counter kept = *field->counts;
  kept.next.reset();
  args.counts = std::move(kept);
  return {};
}

void older_desk_currency(const Connection& db, FieldTypeChangeArgs& args) {
  auto def = load_table_def(db, args.table);
  if (!def) return;
  const FieldDef* field = field_named(*def, args.field);
  if (field == nullptr) return;
  const auto* stored = std::get_if<field_type::Decimal>(&field->field_type);
  auto* sent = std::get_if<field_type::Decimal>(&args.field_type);
  if (stored != nullptr && stored->currency && sent != nullptr) sent->currency = stored->currency;
}

// Runs `change` on a copy of the command's arguments and puts the changed copy back.
template <CommandKind K, class F>
velk::Expected<void, CoreError> with_args(Command& command, F&& change) {
  CommandArgsOf<K> args = command.args<K>();
  auto done = change(args);
  if (done) command = Command::make<K>(std::move(args));
  return done;
}

}  // namespace

velk::Expected<void, CoreError> older_desk_check(const Connection& db, Command& command, const Unsent& unsent) {
  if (unsent.empty()) return {};
  namespace K = kinds;
  switch (command.kind()) {
    case K::set_field_rules:
      return with_args<K::set_field_rules>(command, [&](auto& a) { return older_desk_rules(db, a, unsent); });
    case K::set_field_default:
      if (!unsent.missing_counts) return {};
      return with_args<K::set_field_default>(command, [&](auto& a) { return older_desk_counter(db, a); });
    case K::check_field_type:
    case K::change_field_type:
      if (!unsent.missing_currency) return {};
      if (command.kind() == K::check_field_type) {
        return with_args<K::check_field_type>(command, [&](auto& a) -> velk::Expected<void, CoreError> {
          older_desk_currency(db, a);
          return {};
        });
      }
      return with_args<K::change_field_type>(command, [&](auto& a) -> velk::Expected<void, CoreError> {
        older_desk_currency(db, a);
        return {};
      });
    case K::save_form:
      return with_args<K::save_form>(
          command, [&](auto& a) { return older_desk_form(db, a.table, a.form, a.rename_from, unsent); });
    case K::save_macro:
      return with_args<K::save_macro>(
          command, [&](auto& a) { return older_desk_macro(db, a.table, a.macro, a.rename_from, unsent); });
    case K::save_report:
      return with_args<K::save_report>(
          command, [&](auto& a) { return older_desk_save_report(db, a.report, a.rename_from, unsent); });
    case K::run_report:
      return with_args<K::run_report>(command, [&](auto& a) { return older_desk_run_report(db, a.report, unsent); });
    default: return {};
  }
}

}  // namespace velk::core::compat
