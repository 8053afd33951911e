// The sights of a table in use by the office's accounts.
#include "core/engine/sight/shown_sights.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/data/reading/shown_versions.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {

velk::Expected<data::ShownSights, CommandError> shown_sights_of(ReadPlace place, std::string_view table) {
  // Asked by every save of records, under the engine's lock: kept with the sights it is made of.
  data::ReadMemo* memo = gates_memo(place);
  if (memo != nullptr) {
    if (const data::ShownSights* kept = memo->shown_sights(table)) return *kept;
  }
  std::vector<std::int64_t> users;
  {
    auto stmt =
        prepare_kept(place.db,
                     "SELECT DISTINCT ur.user_id FROM _sys_user_roles ur JOIN _sys_permissions p ON p.role_id = "
                     "ur.role_id WHERE p.table_ident = ?1 AND p.can_read = 1 ORDER BY ur.user_id",
                     &place.memo.statements());
    if (!stmt) return std::unexpected(to_command_error(CoreError(stmt.error())));
    (*stmt)->bind(1, table);
    while (true) {
      auto row = (*stmt)->step();
      if (!row) return std::unexpected(to_command_error(CoreError(row.error())));
      if (!*row) break;
      users.push_back((*stmt)->column_int64(0));
    }
  }
  data::ShownSights out;
  for (const std::int64_t user : users) {
    auto sight = table_rights_for(place, user, false, table);
    // An account whose sight cannot be worked out (a broken filter) reads nothing of the table
    // until it is mended, and is shown the true versions then.
    if (!sight) continue;
    if (sight->hidden.empty()) continue;
    std::string key = data::sight_key(sight->hidden);
    if (std::ranges::any_of(out, [&](const data::ShownSight& s) { return s.key == key; })) continue;
    out.push_back(data::ShownSight{std::move(key), std::move(sight->hidden)});
  }
  if (memo != nullptr) memo->keep_shown_sights(std::string(table), out);
  return out;
}

}  // namespace velk::core::engine
