// App: a named, ordered group of tables.
#pragma once

#include <string>
#include <vector>
#include "core/json/json.hpp"
#include "core/json/strict_names.hpp"

namespace velk::core::design {

struct App {
  std::string name;
  std::vector<std::string> tables{};  // table idents in the app's order
  bool operator==(const App&) const = default;
};

constexpr auto describe(json::For<App>) {
  namespace j = json;
  return j::record("App", j::member("name", &App::name), j::member("tables", &App::tables));
}

}  // namespace velk::core::design
