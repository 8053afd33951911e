// Search sight and find sources: the criteria are judged against the table they name fields of.
#include "core/engine/sight/find_sources.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/engine/sight/gates.hpp"
#include "core/find/join_plan.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {

velk::Expected<void, CommandError> check_search_sight(ReadPlace place, std::int64_t user_id, bool full_rights,
                                                      std::string_view table,
                                                      const std::vector<FindRequest>& requests) {
  if (full_rights) return {};
  auto hidden = hidden_fields_for(place, user_id, false, table);
  if (!hidden) return std::unexpected(hidden.error());
  for (const FieldDef& field : *hidden) {
    for (const FindRequest& request : requests) {
      for (const Criterion& criterion : request.criteria) {
        if (criterion.via || criterion.field != field.ident) continue;
        const std::string name = table_display_name(place, table);
        return std::unexpected(denied_error(
            fmt::format("search by '{}' in '{}': your role does not show that field", field.display_name, name),
            said("denied.searchHidden", {{"field", field.display_name}, {"table", name}})));
      }
    }
  }
  return {};
}

velk::Expected<ReadSight, CommandError> check_find_sources(ReadPlace place, std::int64_t user_id, bool full_rights,
                                                           std::string_view table, const std::optional<Find>& find,
                                                           Sight sight) {
  ReadSight out{std::move(sight), {}};
  if (!find) return out;
  std::set<std::string> names;  // byte order, each once
  for (const FindRequest& request : find->requests) {
    for (const Criterion& criterion : request.criteria) {
      if (criterion.via) names.insert(*criterion.via);
    }
  }
  for (const std::string& name : names) {
    auto rel = find_relationship(place.db, name);
    if (!rel) return std::unexpected(to_command_error(rel.error()));
    std::string far;
    if (rel->from.table == table) {
      far = rel->to.table;
    } else if (rel->to.table == table) {
      far = rel->from.table;
    } else {
      const std::string shown = table_display_name(place, table);
      return std::unexpected(CommandError::invalid(fmt::format("'{}' does not join anything to '{}'", name, shown))
                                 .with_said(said("join.notFrom", {{"name", name}, {"table", shown}})));
    }
    if (auto gate = check_role_gate(place, user_id, full_rights, CommandClass{ClassKind::ReadTable, far}); !gate) {
      return std::unexpected(gate.error());
    }
    // The criteria through this relationship name fields of the far table.
    std::vector<FindRequest> far_requests;
    for (const FindRequest& request : find->requests) {
      FindRequest through{{}, request.omit};
      for (const Criterion& criterion : request.criteria) {
        if (criterion.via != name) continue;
        Criterion plain = criterion;
        plain.via.reset();
        through.criteria.push_back(std::move(plain));
      }
      if (!through.criteria.empty()) far_requests.push_back(std::move(through));
    }
    if (auto seen = check_search_sight(place, user_id, full_rights, far, far_requests); !seen) {
      return std::unexpected(seen.error());
    }
    auto far_sight = table_rights_for(place, user_id, full_rights, far);
    if (!far_sight) return std::unexpected(far_sight.error());
    // Which records a find through the relationship keeps tells whether their keys are equal, so
    // a key the caller's role hides on either side refuses the find, as following the
    // relationship to its records is refused.
    const bool near_side = rel->from.table == table;
    const Side& near_keys = near_side ? rel->from : rel->to;
    const Side& far_keys = near_side ? rel->to : rel->from;
    const auto hidden_in = [](const Sight& s, const std::vector<std::string>& keys) {
      return std::ranges::any_of(keys, [&](const std::string& k) { return k != "_id" && s.hidden.contains(k); });
    };
    if (hidden_in(out.sight, near_keys.fields) || hidden_in(*far_sight, far_keys.fields)) {
      const std::string shown = table_display_name(place, table);
      return std::unexpected(denied_error(
          fmt::format("search through '{}' in '{}': your role does not show a field it joins on", name, shown),
          said("denied.searchJoinHidden", {{"relationship", name}, {"table", shown}})));
    }
    out.through.emplace(name, std::move(*far_sight));
  }
  return out;
}

velk::Expected<ReadSight, CommandError> sight_for_find(ReadPlace place, const Caller& caller, std::string_view table,
                                                       const std::optional<Find>& find) {
  auto sight = table_rights_for(place, caller.user_id, caller.full_rights, table);
  if (!sight) return std::unexpected(sight.error());
  if (find) {
    if (auto seen = check_search_sight(place, caller.user_id, caller.full_rights, table, find->requests); !seen) {
      return std::unexpected(seen.error());
    }
  }
  return check_find_sources(place, caller.user_id, caller.full_rights, table, find, std::move(*sight));
}

}  // namespace velk::core::engine
