// The JSON forms of Form, SavedForm, FormOnTable and ButtonUse.
#pragma once

#include "core/design/form.hpp"
#include "core/design/form_usage.hpp"
#include "core/design/item_json.hpp"
#include "core/json/json.hpp"

namespace velk::core {

// Stored forms are searched as text (a style's name after "style_name":), so the writer's
// output is the one form a stored definition has.
constexpr auto describe(json::For<Form>) {
  namespace j = json;
  return j::record("Form", j::member("name", &Form::name), j::member("width", &Form::width, j::defaulted),
                   j::member("items", &Form::items, j::defaulted), j::member("when_opened", &Form::when_opened, j::defaulted),
                   j::member("when_new", &Form::when_new, j::defaulted));
}

constexpr auto describe(json::For<SavedForm>) {
  namespace j = json;
  return j::record("SavedForm", j::member("form", &SavedForm::form),
                   j::member("created_at", &SavedForm::created_at), j::member("updated_at", &SavedForm::updated_at));
}

constexpr auto describe(json::For<FormOnTable>) {
  namespace j = json;
  return j::record("FormOnTable", j::member("form", &FormOnTable::form), j::member("table", &FormOnTable::table));
}

constexpr auto describe(json::For<ButtonUse>) {
  namespace j = json;
  return j::record("ButtonUse", j::member("form", &ButtonUse::form), j::member("label", &ButtonUse::label));
}

}  // namespace velk::core
