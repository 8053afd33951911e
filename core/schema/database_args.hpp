// Arguments of the commands that concern the database as a whole.
#pragma once

#include <string>

namespace velk::core {

struct RenameDatabaseArgs {
  std::string display_name;  // as typed; the window layer trims it when it records the name
  bool operator==(const RenameDatabaseArgs&) const = default;
};

struct SetShareOnOpenArgs {
  bool on = false;
  bool operator==(const SetShareOnOpenArgs&) const = default;
};

}  // namespace velk::core
