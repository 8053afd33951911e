// Filling a new, empty database file with the _sys_ tables, the two roles and its identity.
#include "core/db/system_tables/create_schema.hpp"

#include "core/db/formats/program_version.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/db/system_tables/schema_sql.hpp"

namespace velk::core::db {

velk::Expected<void, CoreError> create_schema(const Connection& db, std::string_view display_name) {
  for (const std::string& batch : {schema_sql::schema_batch(), schema_sql::history_batch()}) {
    if (auto done = db.exec(batch); !done) return std::unexpected(CoreError(done.error()));
  }
  if (auto done = set_meta_value(db, "display_name", display_name); !done) return done;
  if (auto done = set_meta_value(db, "created_by", program_version); !done) return done;
  auto id = new_database_id();
  if (!id) return std::unexpected(id.error());
  if (auto done = set_meta_value(db, "database_id", *id); !done) return done;
  if (auto done = db.exec("INSERT INTO _sys_meta (key, value) VALUES ('created_at', datetime('now')) "
                          "ON CONFLICT(key) DO NOTHING");
      !done) {
    return std::unexpected(CoreError(done.error()));
  }
  return {};
}

}  // namespace velk::core::db
