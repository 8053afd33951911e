// App: a named, ordered group of tables.
#pragma once

#include <string>
#include <vector>

namespace velk::core {

struct App {
  std::string name;
  std::vector<std::string> tables{};  // table idents in the app's order
  bool operator==(const App&) const = default;
};

}  // namespace velk::core
