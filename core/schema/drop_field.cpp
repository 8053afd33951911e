// Dropping a field: its column goes by a rebuild, its catalog row with it.
#include <fmt/format.h>

#include "core/schema/field_changes.hpp"
#include "core/schema/load_table_def.hpp"
#include "core/schema/rebuild_table.hpp"
#include "core/schema/refusals.hpp"
#include "core/schema/table_lookup.hpp"
#include "core/value/said_build.hpp"

namespace velk::core {

std::expected<void, CoreError> drop_field(const Database& database, std::string_view table, std::string_view ident,
                                          const ChangeSettings& settings) {
  const Connection& db = database.connection;
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  const FieldDef* field = field_by_ident(*def, ident);
  if (field == nullptr) {
    return std::unexpected(no_such_field(ident, table));
  }
  if (def->fields.size() == 1) {
    return std::unexpected(with_said(
        CoreError::invalid(fmt::format("'{}' is the only field in '{}'; delete the table instead", field->display_name,
                                       def->display_name)),
        said("drop.onlyField", {{"field", field->display_name}, {"table", def->display_name}})));
  }
  const std::vector<std::string> left_out = {std::string(ident)};
  auto fk = ForeignKeysOff::begin(db);
  if (!fk) return std::unexpected(fk.error());
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (!field->summarises) {
    auto rebuilt = rebuild_table(*run, *def, left_out, std::nullopt);
    if (!rebuilt) return std::unexpected(rebuilt.error());
  }
  if (auto done = run->run("DELETE FROM _sys_field_meta WHERE table_ident = ?1 AND field_ident = ?2",
                           std::string(table), std::string(ident));
      !done) {
    return done;
  }
  return run->commit();
}

}  // namespace velk::core
