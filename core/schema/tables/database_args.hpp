// Arguments of the commands that concern the database as a whole.
#pragma once

#include <string>

#include "core/json/json.hpp"

namespace velk::core::schema {

struct RenameDatabaseArgs {
  std::string display_name;  // as typed; the window layer trims it when it records the name
  bool operator==(const RenameDatabaseArgs&) const = default;
};

constexpr auto describe(json::For<RenameDatabaseArgs>) {
  return json::record("RenameDatabaseArgs", json::member("display_name", &RenameDatabaseArgs::display_name));
}

struct SetShareOnOpenArgs {
  bool on = false;
  bool operator==(const SetShareOnOpenArgs&) const = default;
};

constexpr auto describe(json::For<SetShareOnOpenArgs>) {
  return json::record("SetShareOnOpenArgs", json::member("on", &SetShareOnOpenArgs::on));
}

}  // namespace velk::core::schema
