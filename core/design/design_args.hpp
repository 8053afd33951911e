// The arguments of the form, grid, style and app commands.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/design/app.hpp"
#include "core/design/form.hpp"
#include "core/design/grid.hpp"
#include "core/design/style.hpp"

namespace velk::core {

struct ListFormsArgs {
  std::string table;
  bool operator==(const ListFormsArgs&) const = default;
};
struct SaveFormArgs {
  std::string table;
  Form form;
  std::optional<std::string> rename_from{};  // written as null when absent
  bool operator==(const SaveFormArgs&) const = default;
};
struct DeleteFormArgs {
  std::string table;
  std::string name;
  bool operator==(const DeleteFormArgs&) const = default;
};

struct ListGridsArgs {
  std::string table;
  bool operator==(const ListGridsArgs&) const = default;
};
struct SaveGridArgs {
  std::string table;
  Grid grid;
  std::optional<std::string> rename_from{};
  bool operator==(const SaveGridArgs&) const = default;
};
struct DeleteGridArgs {
  std::string table;
  std::string name;
  bool operator==(const DeleteGridArgs&) const = default;
};

struct SaveStyleArgs {
  Style style;
  std::optional<std::string> rename_from{};
  bool operator==(const SaveStyleArgs&) const = default;
};
struct DeleteStyleArgs {
  std::string name;
  bool operator==(const DeleteStyleArgs&) const = default;
};

struct SaveAppArgs {
  App app;
  std::optional<std::string> rename_from{};
  bool operator==(const SaveAppArgs&) const = default;
};
struct DeleteAppArgs {
  std::string name;
  bool operator==(const DeleteAppArgs&) const = default;
};
struct ReorderAppsArgs {
  std::vector<std::string> names{};
  bool operator==(const ReorderAppsArgs&) const = default;
};

}  // namespace velk::core
