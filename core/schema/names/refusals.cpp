// Refusals several field settings share.
#include "core/schema/names/refusals.hpp"

#include <fmt/format.h>

#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"

namespace velk::core::schema {

CoreError no_such_field(std::string_view field, std::string_view table) {
  return refusal(fmt::format("no field '{}' in '{}'", field, table),
                 said("schema.noSuchField", {{"field", std::string(field)}, {"table", std::string(table)}}));
}

velk::Expected<FieldDef, CoreError> find_field(const TableDef& table, std::string_view ident) {
  const FieldDef* field = field_by_ident(table, ident);
  if (field == nullptr) return std::unexpected(no_such_field(ident, table.display_name));
  return *field;
}

velk::Expected<std::pair<TableDef, FieldDef>, CoreError> table_and_field(const Connection& db, std::string_view table,
                                                                         std::string_view ident) {
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  auto field = find_field(*def, ident);
  if (!field) return std::unexpected(field.error());
  return std::pair{std::move(*def), std::move(*field)};
}

std::optional<SaidItem> list_more(std::uint64_t total, std::uint64_t shown) {
  if (total <= shown) return std::nullopt;
  const std::string count = std::to_string(total - shown);
  return SaidItem{fmt::format("and {} more", count), said("list.more", {{"count", count}})};
}

Said add_said_items(Said base, std::string_view name, const std::vector<SaidItem>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    base = add_said_part(std::move(base), fmt::format("{}.{}", name, i + 1), items[i].text, items[i].message);
  }
  return base;
}

namespace {

// One pass, so a place's own text (a label holding "{test}") is never read as a mark.
std::string fill_marks(std::string_view text, std::string_view uses, std::string_view test) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto next = text.find('{', at);
    if (next == std::string_view::npos) break;
    out.append(text.substr(at, next - at));
    const std::string_view rest = text.substr(next);
    if (rest.starts_with("{uses}")) {
      out.append(uses);
      at = next + 6;
    } else if (rest.starts_with("{test}")) {
      out.append(test);
      at = next + 6;
    } else {
      out.push_back('{');
      at = next + 1;
    }
  }
  if (at < text.size()) out.append(text.substr(at));
  return out;
}

}  // namespace

SaidItem place_words(const TestUse& place) {
  if (!place.form) {
    return {fmt::format("the macro '{}'", place.name), said("drop.testInMacro", {{"name", place.name}})};
  }
  return {fmt::format("the button '{}' on the form '{}'", place.name, *place.form),
          said("drop.testOnButton", {{"form", *place.form}, {"label", place.name}})};
}

std::pair<std::string, Said> read_by_test_refusal(std::string_view text, Said base, const std::vector<TestUse>& tests) {
  std::vector<SaidItem> places;
  for (const TestUse& test : tests) places.push_back(place_words(test));
  return {fill_marks(text, item_texts(places), tests.size() == 1 ? "test" : "tests"),
          add_said_list(std::move(base), "uses", places)};
}

std::string item_texts(const std::vector<SaidItem>& items) {
  std::string out;
  for (const SaidItem& item : items) {
    if (!out.empty()) out += ", ";
    out += item.text;
  }
  return out;
}

}  // namespace velk::core::schema
