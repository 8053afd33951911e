// Form and SavedForm: a form design as stored and as listed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/design/item.hpp"
#include "core/json/json.hpp"

namespace velk::core::design {

struct Form {
  std::string name;
  std::uint16_t width = 96;  // grid squares
  std::vector<Item> items{};
  std::optional<std::string> when_opened{};  // macro names; written as null when absent
  std::optional<std::string> when_new{};
  bool operator==(const Form&) const = default;
};

struct SavedForm {
  Form form;
  std::string created_at;
  std::string updated_at;
  bool operator==(const SavedForm&) const = default;
};

// Stored forms are searched as text (a style's name after "style_name":), so the writer's
// output is the one form a stored definition has.
constexpr auto describe(json::For<Form>) {
  namespace j = json;
  return j::record("Form", j::member("name", &Form::name), j::member("width", &Form::width, j::defaulted),
                   j::member("items", &Form::items, j::defaulted),
                   j::member("when_opened", &Form::when_opened, j::defaulted),
                   j::member("when_new", &Form::when_new, j::defaulted));
}

constexpr auto describe(json::For<SavedForm>) {
  namespace j = json;
  return j::record("SavedForm", j::member("form", &SavedForm::form), j::member("created_at", &SavedForm::created_at),
                   j::member("updated_at", &SavedForm::updated_at));
}

}  // namespace velk::core::design
