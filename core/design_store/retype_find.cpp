// Carrying a kept find's criteria on one field over to the field's new type.
#include "core/design_store/retype_find.hpp"

#include <algorithm>
#include <type_traits>

#include "core/find/find_sql.hpp"
#include "core/find/kept_find.hpp"
#include "core/find/variable_note.hpp"
#include "core/value/convert/fit_value.hpp"

namespace velk::core::design_store {
namespace {

// A compared value as the new type holds it; a null, or one it cannot hold, cannot follow.
bool carry_value(Value& value, const FieldType& to) {
  if (value.is_null()) return false;
  auto fitted = fit_value(value, to);
  if (!fitted || fitted->is_null()) return false;
  value = std::move(*fitted);
  return true;
}

bool carry_test(Test& test, const FieldType& to) {
  return std::visit(
      [&](auto& t) -> bool {
        using T = std::remove_cvref_t<decltype(t)>;
        if constexpr (std::is_same_v<T, test::Between>) {
          return carry_value(t.from, to) && carry_value(t.to, to);
        } else if constexpr (requires { t.value.is_null(); }) {
          return carry_value(t.value, to);
        } else {
          return true;  // text tests and the empty tests mean the same of any type
        }
      },
      test);
}

bool carry_criterion(Criterion& c, std::span<const Variable> variables, const FieldType& to) {
  if (c.variable) {
    const auto it =
        std::find_if(variables.begin(), variables.end(), [&](const Variable& v) { return v.ident == *c.variable; });
    return it != variables.end() && variable_test_allowed(c, to, it->field_type);
  }
  if (is_variable_note(c)) return true;
  return carry_test(c.test, to);
}

}  // namespace

std::optional<Find> retype_find(const Find& find, std::string_view field, std::span<const Variable> variables,
                                const FieldType& to, const TableDef& after) {
  Find out = find;
  for (FindRequest& request : out.requests) {
    for (Criterion& c : request.criteria) {
      // A criterion through a relationship names a field of the other table; a kept find has none.
      if (c.field != field || c.via) continue;
      if (!carry_criterion(c, variables, to)) return std::nullopt;
    }
  }
  const Find working = drop_variable_criteria(unmask_variable_criteria(out));
  if (!check_find_keepable(working)) return std::nullopt;
  if (!find_to_sql(working, after, {})) return std::nullopt;
  return out;
}

}  // namespace velk::core::design_store
