// The records of other areas that report, mail and desktop records hold: finds, forms and their
// probes, field definitions, engine errors and the shade. Each comes from its own area; until that
// area's header is in the tree a bare stand-in keeps these records buildable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json/json.hpp"
#include "core/json/tree.hpp"

#if __has_include("core/find/find.hpp")
#include "core/find/find.hpp"
#else
namespace velk::core {
struct Find {
  std::vector<nlohmann::json> requests;
  bool operator==(const Find&) const = default;
};
constexpr auto describe(json::For<Find>) {
  return json::record("Find", json::member("requests", &Find::requests, json::defaulted));
}
}  // namespace velk::core
#endif

#if __has_include("core/design/form.hpp")
#include "core/design/form.hpp"
#else
namespace velk::core {
struct Form {
  std::string name;
  std::uint16_t width = 0;
  std::vector<nlohmann::json> items;
  std::optional<std::string> when_opened;
  std::optional<std::string> when_new;
  bool operator==(const Form&) const = default;
};
constexpr auto describe(json::For<Form>) {
  return json::record("Form", json::member("name", &Form::name), json::member("width", &Form::width),
                      json::member("items", &Form::items), json::member("when_opened", &Form::when_opened),
                      json::member("when_new", &Form::when_new));
}
}  // namespace velk::core
#endif

#if __has_include("core/design/form_shape.hpp")
#include "core/design/form_shape.hpp"
#else
namespace velk::core {
struct FormShape {
  std::vector<nlohmann::json> items;
  bool operator==(const FormShape&) const = default;
};
constexpr auto describe(json::For<FormShape>) {
  return json::record("FormShape", json::member("items", &FormShape::items, json::defaulted));
}
}  // namespace velk::core
#endif

#if __has_include("core/schema/field_def.hpp")
#include "core/schema/field_def.hpp"
#else
namespace velk::core {
struct FieldDef {
  std::string ident;
  std::string display_name;
  bool operator==(const FieldDef&) const = default;
};
constexpr auto describe(json::For<FieldDef>) {
  return json::record("FieldDef", json::member("ident", &FieldDef::ident),
                      json::member("display_name", &FieldDef::display_name, json::defaulted));
}
}  // namespace velk::core
#endif

#if __has_include("core/protocol/command_error.hpp")
#include "core/protocol/command_error.hpp"
#else
namespace velk::core {
struct CommandError {
  std::string error;
  nlohmann::json data;
  bool operator==(const CommandError&) const = default;
};
constexpr auto describe(json::For<CommandError>) {
  return json::record("CommandError", json::member("error", &CommandError::error),
                      json::member("data", &CommandError::data));
}
}  // namespace velk::core
#endif

#if __has_include("core/protocol/engine_state.hpp")
#include "core/protocol/engine_state.hpp"
#else
namespace velk::core {
enum class Shade : std::uint8_t { yellow, green, blue, grey };
constexpr auto describe(json::For<Shade>) { return json::names<Shade>("Shade", "yellow", "green", "blue", "grey"); }
}  // namespace velk::core
#endif
