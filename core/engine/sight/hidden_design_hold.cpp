// The hold on saved finds and worksheets that read a field the caller's role hides.
#include "core/engine/sight/hidden_design_hold.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "core/engine/sight/gates.hpp"
#include "core/engine/sight/visible_designs.hpp"
#include "core/find/saved_finds.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/to_command_error.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::engine {
namespace {

bool hold_is_hidden(const std::vector<FieldDef>& hidden, std::string_view field) {
  return std::any_of(hidden.begin(), hidden.end(), [&](const FieldDef& f) { return f.ident == field; });
}

bool hold_query_reads_hidden(const Query& query, const std::vector<FieldDef>& hidden) {
  if (query.find && find_tests_hidden(*query.find, hidden)) return true;
  if (std::any_of(query.group_by.begin(), query.group_by.end(),
                  [&](const std::string& f) { return hold_is_hidden(hidden, f); }))
    return true;
  if (std::any_of(query.summaries.begin(), query.summaries.end(),
                  [&](const Total& t) { return hold_is_hidden(hidden, t.field); }))
    return true;
  return std::any_of(query.sort.begin(), query.sort.end(),
                     [&](const SortBy& s) { return hold_is_hidden(hidden, s.field); });
}

std::unexpected<CommandError> hold_refusal(std::string_view kind_words, std::string_view key, std::string_view name,
                                           const std::string& table) {
  const std::string trimmed(trim_white_space(name));
  return std::unexpected(to_command_error(with_said(
      CoreError::invalid(fmt::format("'{}' uses a field of '{}' that your role does not show, so only someone whose "
                                     "role shows it can change or delete this {}",
                                     trimmed, table, kind_words)),
      said(std::string(key), {{"name", trimmed}, {"table", table}}))));
}

}  // namespace

bool find_tests_hidden(const Find& find, const std::vector<FieldDef>& hidden) {
  for (const FindRequest& r : find.requests) {
    for (const Criterion& c : r.criteria) {
      if (!c.via && hold_is_hidden(hidden, c.field)) return true;
    }
  }
  return false;
}

velk::Expected<void, CommandError> check_find_kept(Engine& engine, const Caller& caller, std::string_view table,
                                                   std::string_view name, const Find* given) {
  if (caller.full_rights) return {};
  auto hidden = hidden_fields_for(engine, caller.user_id, false, table);
  if (!hidden) return std::unexpected(hidden.error());
  if (hidden->empty()) return {};
  const auto refuse = [&] {
    return hold_refusal("find", "design.findFieldHiddenKept", name, table_display_name(engine, table));
  };
  if (given != nullptr && find_tests_hidden(*given, *hidden)) return refuse();
  auto saved = read_saved_finds(engine.database.connection, table);
  if (!saved) return std::unexpected(to_command_error(saved.error()));
  const std::string_view wanted = trim_white_space(name);
  for (const SavedFind& s : *saved) {
    if (s.name == wanted && find_tests_hidden(s.find, *hidden)) return refuse();
  }
  return {};
}

velk::Expected<void, CommandError> check_query_kept(Engine& engine, const Caller& caller, std::string_view name,
                                                    const Query* given) {
  if (caller.full_rights) return {};
  const auto check = [&](const Query& query) -> velk::Expected<void, CommandError> {
    auto hidden = hidden_fields_for(engine, caller.user_id, false, query.table);
    if (!hidden) return std::unexpected(hidden.error());
    if (!hold_query_reads_hidden(query, *hidden)) return {};
    return hold_refusal("query", "design.queryFieldHiddenKept", name, table_display_name(engine, query.table));
  };
  if (given != nullptr) {
    if (auto ok = check(*given); !ok) return ok;
  }
  auto saved = journalled_queries(engine);
  if (!saved) return std::unexpected(to_command_error(saved.error()));
  const std::string_view wanted = trim_white_space(name);
  for (const SavedQuery& s : *saved) {
    if (s.name == wanted) return check(s.query);
  }
  return {};
}

}  // namespace velk::core::engine
