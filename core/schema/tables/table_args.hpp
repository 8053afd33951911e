// Arguments of the commands that act on a whole table, and of the unique-together commands.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/schema/names/identifier.hpp"
#include "core/schema/tables/import_progress.hpp"
#include "core/schema/fields/new_field.hpp"

namespace velk::core::schema {

// describe_table, drop_table.
struct TableArgs {
  Identifier table;
  bool operator==(const TableArgs&) const = default;
};

constexpr auto describe(json::For<TableArgs>) {
  return json::record("TableArgs", json::member("table", &TableArgs::table));
}

struct CreateTableArgs {
  std::string display_name;
  std::vector<NewField> fields;  // an empty list passes the reader; the schema change refuses it
  std::optional<ImportProgress> import_run =
      std::nullopt;  // the table is an import's, which is not finished until its rows are in
  bool operator==(const CreateTableArgs&) const = default;
};

constexpr auto describe(json::For<CreateTableArgs>) {
  return json::record("CreateTableArgs", json::member("display_name", &CreateTableArgs::display_name),
                      json::member("fields", &CreateTableArgs::fields),
                      json::member("import_run", &CreateTableArgs::import_run, json::omit_default));
}

struct RenameTableArgs {
  Identifier table;
  std::string display_name;
  bool operator==(const RenameTableArgs&) const = default;
};

constexpr auto describe(json::For<RenameTableArgs>) {
  return json::record("RenameTableArgs", json::member("table", &RenameTableArgs::table),
                      json::member("display_name", &RenameTableArgs::display_name));
}

struct SetTableFolderArgs {
  Identifier table;
  std::optional<std::string> folder;  // none: in no folder; the only member that may be left out
  bool operator==(const SetTableFolderArgs&) const = default;
};

constexpr auto describe(json::For<SetTableFolderArgs>) {
  return json::record("SetTableFolderArgs", json::member("table", &SetTableFolderArgs::table),
                      json::member("folder", &SetTableFolderArgs::folder));
}

// add_unique_together, drop_unique_together and reorder_fields share this shape.
struct TableFieldsArgs {
  Identifier table;
  std::vector<Identifier> fields;  // kept in order, repeats included
  bool operator==(const TableFieldsArgs&) const = default;
};

constexpr auto describe(json::For<TableFieldsArgs>) {
  return json::record("TableFieldsArgs", json::member("table", &TableFieldsArgs::table),
                      json::member("fields", &TableFieldsArgs::fields));
}

}  // namespace velk::core::schema
