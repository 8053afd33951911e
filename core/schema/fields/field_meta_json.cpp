// The stored JSON of a field's metadata row.
#include "core/schema/fields/field_meta_json.hpp"

namespace velk::core::schema {
namespace {

// Reads an object's "shown" member and skips every other one.
struct StoredShown {
  Shown shown;
};

constexpr auto stored_shown_members = json::Pack{json::member("shown", &StoredShown::shown, json::defaulted)};

template <class T>
std::optional<std::string> list_to_json(const std::vector<T>& list) {
  if (list.empty()) return std::nullopt;
  return json::to_text(list);
}

template <class T>
std::vector<T> list_from_stored(std::optional<std::string_view> text) {
  if (!text) return {};
  auto list = json::from_text<std::vector<T>>(*text);
  return list ? std::move(*list) : std::vector<T>{};
}

}  // namespace

Shown shown_for_type(const FieldType& type, const Shown& shown) {
  Shown reduced;
  const auto* decimal = std::get_if<field_type::Decimal>(&type);
  bool counts_digits = std::holds_alternative<field_type::Integer>(type) ||
                       std::holds_alternative<field_type::Number>(type) || (decimal && !decimal->currency);
  if (counts_digits) reduced.separator = shown.separator;
  if (std::holds_alternative<field_type::Date>(type)) reduced.date = shown.date;
  return reduced;
}

std::string field_type_to_stored(const FieldType& type, const Shown& shown) {
  std::string text = json::to_text(type);
  Shown reduced = shown_for_type(type, shown);
  if (reduced.is_default()) return text;
  text.pop_back();  // the closing brace: "shown" goes after the type's own keys
  text += ",\"shown\":";
  text += json::to_text(reduced);
  text += '}';
  return text;
}

json::Result<FieldType> field_type_from_stored(std::string_view type_json) {
  return json::from_text<FieldType>(type_json);
}

Shown shown_from_stored(std::string_view type_json) {
  json::TextReader rd(type_json);
  StoredShown out;
  if (!json::read_fields(json::TextRoad{&rd}, out, stored_shown_members, json::Expect{"struct ", "StoredType"},
                         false) ||
      !rd.finish()) {
    return Shown{};
  }
  return out.shown;
}

std::optional<std::string> rules_to_json(const std::vector<Rule>& rules) { return list_to_json(rules); }
std::optional<std::string> highlights_to_json(const std::vector<Highlight>& highlights) {
  return list_to_json(highlights);
}
std::vector<Rule> rules_from_stored(std::optional<std::string_view> text) { return list_from_stored<Rule>(text); }
std::vector<Highlight> highlights_from_stored(std::optional<std::string_view> text) {
  return list_from_stored<Highlight>(text);
}

}  // namespace velk::core::schema
