// Arguments of the commands that act on a whole table, and of the unique-together commands.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/schema/identifier.hpp"
#include "core/schema/new_field.hpp"

namespace velk::core {

// describe_table, drop_table.
struct TableArgs {
  Identifier table;
  bool operator==(const TableArgs&) const = default;
};

struct CreateTableArgs {
  std::string display_name;
  std::vector<NewField> fields;  // an empty list passes the reader; the schema change refuses it
  bool operator==(const CreateTableArgs&) const = default;
};

struct RenameTableArgs {
  Identifier table;
  std::string display_name;
  bool operator==(const RenameTableArgs&) const = default;
};

struct SetTableFolderArgs {
  Identifier table;
  std::optional<std::string> folder;  // none: in no folder; the only member that may be left out
  bool operator==(const SetTableFolderArgs&) const = default;
};

// add_unique_together, drop_unique_together and reorder_fields share this shape.
struct TableFieldsArgs {
  Identifier table;
  std::vector<Identifier> fields;  // kept in order, repeats included
  bool operator==(const TableFieldsArgs&) const = default;
};

}  // namespace velk::core
