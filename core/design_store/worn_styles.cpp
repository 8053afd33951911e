// Checking the styles a form's items wear.
#include "core/design_store/worn_styles.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/design_store/style_wearers.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::design_store {

velk::Expected<void, CoreError> check_worn_styles(const Connection& db, const Form& form, const TableDef& table,
                                                  std::string_view design, bool certificate,
                                                  const UnreadableStyle& unreadable) {
  auto names = existing_style_names(db, unreadable);
  if (!names) return std::unexpected(names.error());
  const auto missing = [&](const std::optional<std::string>& worn) {
    return worn && std::find(names->begin(), names->end(), *worn) == names->end();
  };
  const std::string d(design);
  FieldNames known;
  for (const Item& item : form.items) {
    if (const auto* text = std::get_if<item::Text>(&item); text != nullptr && missing(text->style_name)) {
      return std::unexpected(with_said(
          CoreError::invalid(fmt::format("text on '{}' wears the style '{}', which this database does not have \u2014 "
                                         "choose another style for it",
                                         d, *text->style_name)),
          said("style.noSuchOnText", {{"form", d}, {"name", *text->style_name}})));
    }
    const auto* field = std::get_if<item::Field>(&item);
    if (field == nullptr || !missing(field->style_name)) continue;
    auto label = field_item_label(db, *field, table.ident, known);
    if (!label) return std::unexpected(label.error());
    if (!field->via) {
      if (const auto it = std::find_if(table.fields.begin(), table.fields.end(),
                                       [&](const FieldDef& f) { return f.ident == field->field; });
          it != table.fields.end()) {
        *label = it->display_name;
      }
    }
    return std::unexpected(with_said(
        CoreError::invalid(fmt::format("'{}' on '{}' wears the style '{}', which this database does not have \u2014 "
                                       "choose another style for it",
                                       *label, d, *field->style_name)),
        said(certificate ? "style.noSuchOnCertificateField" : "style.noSuchOnField",
             {{"field", *label}, {"form", d}, {"name", *field->style_name}})));
  }
  return {};
}

}  // namespace velk::core::design_store
