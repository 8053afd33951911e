// Checking a relationship against the definitions of its two tables, first problem first.
#include "core/relate/relationship_check.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/relate/stored_relationships.hpp"
#include "core/schema/names/name_lookups.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/fields/type_words.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::relate {
namespace {

// What a key holds, in the words a join refusal uses: a text's length or a decimal's scale does
// not matter to whether two keys can meet.
std::string_view join_words(FieldKind kind) {
  switch (kind) {
    case FieldKind::text: return "text";
    case FieldKind::memo: return "long text";
    case FieldKind::integer: return "whole numbers";
    case FieldKind::number: return "numbers";
    case FieldKind::decimal: return "exact amounts";
    case FieldKind::boolean: return "yes or no";
    case FieldKind::date: return "dates";
    case FieldKind::time: return "times";
    case FieldKind::timestamp: return "dates and times";
  }
  return "text";
}

// Kinds whose values can be equal: texts with texts, numbers of any kind with numbers, and each
// other kind only with itself.
int join_family(FieldKind kind) {
  switch (kind) {
    case FieldKind::text:
    case FieldKind::memo: return 0;
    case FieldKind::integer:
    case FieldKind::number:
    case FieldKind::decimal: return 1;
    case FieldKind::boolean: return 2;
    case FieldKind::date: return 3;
    case FieldKind::time: return 4;
    case FieldKind::timestamp: return 5;
  }
  return -1;
}

CoreError incomparable(const std::string& from_field, const TableDef& from, const FieldType& from_type,
                       const std::string& to_field, const TableDef& to, const FieldType& to_type) {
  const std::string_view from_holds = join_words(field_kind(from_type));
  const std::string_view to_holds = join_words(field_kind(to_type));
  Said message =
      said("join.incomparable",
           {{"fromField", from_field}, {"toField", to_field}, {"from", from.display_name}, {"to", to.display_name}});
  message = add_said_part(std::move(message), "fromHolds", from_holds, holds_said(from_type));
  message = add_said_part(std::move(message), "toHolds", to_holds, holds_said(to_type));
  return refusal(fmt::format("'{}' in '{}' holds {}, and '{}' in '{}' holds {} — their values cannot match", from_field,
                             from.display_name, from_holds, to_field, to.display_name, to_holds),
                 std::move(message));
}

}  // namespace

velk::Expected<void, CoreError> check_relationship(Relationship& relationship, const TableDef& from,
                                                   const TableDef& to) {
  relationship.name = std::string(trim_white_space(relationship.name));
  if (relationship.name.empty()) {
    return std::unexpected(refusal("a relationship needs a name", said("join.needsName")));
  }
  const auto& from_keys = relationship.from.fields;
  const auto& to_keys = relationship.to.fields;
  if (from_keys.empty() || to_keys.empty()) {
    return std::unexpected(refusal("a relationship needs a field on each side", said("join.needsFields")));
  }
  if (from_keys.size() != to_keys.size()) {
    const std::string from_count = std::to_string(from_keys.size());
    const std::string to_count = std::to_string(to_keys.size());
    return std::unexpected(refusal(
        fmt::format("the fields are matched in pairs, and this has {} on the '{}' side and {} on the '{}' side",
                    from_count, from.display_name, to_count, to.display_name),
        said(
            "join.unpaired",
            {{"fromCount", from_count}, {"from", from.display_name}, {"toCount", to_count}, {"to", to.display_name}})));
  }
  if (from_keys.size() > max_join_pairs) {
    const std::string max = std::to_string(max_join_pairs);
    return std::unexpected(refusal(fmt::format("a relationship can match on at most {} fields a side", max),
                                   said("join.tooMany", {{"max", max}})));
  }
  const auto from_names = side_field_names(from_keys, from.fields);
  const auto to_names = side_field_names(to_keys, to.fields);
  for (std::size_t i = 0; i < from_keys.size(); ++i) {
    const auto from_type = join_key_type(relationship.from, from, i);
    if (!from_type) return std::unexpected(no_such_field(from_keys[i], from.display_name));
    const auto to_type = join_key_type(relationship.to, to, i);
    if (!to_type) return std::unexpected(no_such_field(to_keys[i], to.display_name));
    if (join_family(field_kind(*from_type)) != join_family(field_kind(*to_type))) {
      return std::unexpected(incomparable(from_names[i], from, *from_type, to_names[i], to, *to_type));
    }
  }
  return {};
}

}  // namespace velk::core::relate
