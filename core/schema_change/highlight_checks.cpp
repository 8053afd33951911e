// Checking a field's highlights.
#include "core/schema_change/highlight_checks.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/formula/compile_formula.hpp"
#include "core/schema/formulas/formula_type.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::schema_change {

velk::Expected<void, CoreError> check_highlights(const Connection& db, const TableDef& table, const FieldDef& field,
                                                 const std::vector<Highlight>& highlights,
                                                 const ChangeSettings& settings, const UnreadableStyle& unreadable) {
  if (highlights.size() > most_highlights) {
    return std::unexpected(with_said(
        CoreError::invalid(fmt::format("a field can wear {} highlights, and this has {} \u2014 the first that matches "
                                       "wins, so more would never be seen anyway",
                                       most_highlights, highlights.size())),
        said("highlight.tooMany",
             {{"count", std::to_string(highlights.size())}, {"max", std::to_string(most_highlights)}})));
  }
  auto styles = existing_style_names(db, unreadable);
  if (!styles) return std::unexpected(styles.error());
  auto scope = settings.scope(table);
  if (!scope) return std::unexpected(scope.error());
  scope->reads_worked_out = true;
  for (const Highlight& h : highlights) {
    auto compiled = compile_formula(*scope, h.when);
    if (!compiled) return std::unexpected(compiled.error());
    if (!compiled->summarises.empty()) {
      std::vector<std::string> joins;
      for (const std::string& j : compiled->summarises) {
        if (std::find(joins.begin(), joins.end(), j) == joins.end()) joins.push_back(j);
      }
      const std::string named = fmt::format("{}", fmt::join(joins, "', '"));
      return std::unexpected(with_said(
          CoreError::invalid(fmt::format("a highlight cannot summarise other records: '{}' is worked out from the "
                                         "records at the other end of a join. Put the summary in a field, and write "
                                         "the condition about that.",
                                         named)),
          said("highlight.summarises", {{"joins", named}})));
    }
    if (compiled->kind.tag != FormulaTag::boolean) {
      const std::string kind(describe_formula_type(compiled->kind));
      return std::unexpected(with_said(
          CoreError::invalid(fmt::format("a highlight's condition has to be a yes-or-no test, and this works out to "
                                         "{}. Try something like {} > 0.",
                                         kind, field.display_name)),
          said("highlight.notYesNo", {{"field", field.display_name}, {"kind", kind}})));
    }
    if (std::find(styles->begin(), styles->end(), h.style) == styles->end()) {
      return std::unexpected(with_said(CoreError::invalid(fmt::format("there is no style called '{}'", h.style)),
                                       said("style.noSuch", {{"name", h.style}})));
    }
  }
  return {};
}

}  // namespace velk::core::schema_change
