// Kept finds: the table check and the stored form of variable criteria.
#include "core/find/kept_find.hpp"

#include <algorithm>
#include <type_traits>

#include "core/find/find_sql.hpp"
#include "core/find/variable_note.hpp"
#include "core/value/fields/field_kind.hpp"

namespace velk::core::find {
namespace {

bool is_text_kind(FieldKind kind) { return kind == FieldKind::text || kind == FieldKind::memo; }

bool is_numeric_kind(FieldKind kind) {
  return kind == FieldKind::integer || kind == FieldKind::number || kind == FieldKind::decimal;
}

const Test& real_test(const Criterion& criterion) {
  return criterion.variable_test ? *criterion.variable_test : criterion.test;
}

bool types_fit(FieldKind field, FieldKind variable) {
  if (is_text_kind(field)) return is_text_kind(variable);
  if (is_numeric_kind(field)) return is_numeric_kind(variable);
  if (field == FieldKind::timestamp) return variable == FieldKind::date || variable == FieldKind::timestamp;
  return field == variable;
}

}  // namespace

velk::Expected<void, CoreError> check_find_on_table(const Find& find, const TableDef& table) {
  if (auto keepable = check_find_keepable(find); !keepable) return keepable;
  auto sql = find_to_sql(find, table, {});
  if (!sql) return std::unexpected(std::move(sql.error()));
  return {};
}

bool uses_variables(const Find& find) {
  return std::any_of(find.requests.begin(), find.requests.end(), [](const FindRequest& r) {
    return std::any_of(r.criteria.begin(), r.criteria.end(), [](const Criterion& c) { return c.variable.has_value(); });
  });
}

void mask_variable_criterion(Criterion& criterion, std::string_view shown) {
  const Value text = Value::text(std::string(shown));
  Test masked = std::visit(
      [&](const auto& t) -> Test {
        using T = std::remove_cvref_t<decltype(t)>;
        if constexpr (requires { t.value; }) {
          if constexpr (std::is_same_v<decltype(t.value), Value>) {
            return T{text};
          } else {
            return T{std::string(shown)};
          }
        } else {
          return t;  // between, empty and not_empty keep what they hold
        }
      },
      real_test(criterion));
  criterion.test = test::Is{text};
  if (std::holds_alternative<test::Is>(masked)) {
    criterion.variable_test.reset();
  } else {
    criterion.variable_test = std::move(masked);
  }
}

void add_variable_placeholders(Find& find) {
  const Criterion* first = nullptr;
  for (const FindRequest& r : find.requests) {
    for (const Criterion& c : r.criteria) {
      if (first == nullptr && c.variable) first = &c;
    }
  }
  if (first == nullptr) return;
  const Criterion note{.field = first->field, .test = test::Is{Value::text(std::string(variable_note_text))}};
  bool any_normal = false;
  for (FindRequest& r : find.requests) {
    if (r.omit) continue;
    any_normal = true;
    bool holds =
        std::any_of(r.criteria.begin(), r.criteria.end(), [](const Criterion& c) { return c.variable.has_value(); });
    if (!holds) r.criteria.push_back(note);
  }
  if (!any_normal) find.requests.push_back(FindRequest{{note}, false});
}

Find unmask_variable_criteria(const Find& find) {
  Find out = find;
  if (!uses_variables(find)) return out;
  std::vector<bool> emptied(out.requests.size(), false);
  for (std::size_t i = 0; i < out.requests.size(); ++i) {
    std::vector<Criterion>& criteria = out.requests[i].criteria;
    const bool had = !criteria.empty();
    remove_variable_note(criteria);
    emptied[i] = had && criteria.empty();
    for (Criterion& c : criteria) {
      if (!c.variable_test) continue;
      c.test = std::move(*c.variable_test);
      c.variable_test.reset();
    }
  }
  bool normal_kept = false;
  for (std::size_t i = 0; i < out.requests.size(); ++i) {
    if (!out.requests[i].omit && !emptied[i]) normal_kept = true;
  }
  if (normal_kept) return out;
  std::vector<FindRequest> kept;
  for (std::size_t i = 0; i < out.requests.size(); ++i) {
    if (!emptied[i]) kept.push_back(std::move(out.requests[i]));
  }
  out.requests = std::move(kept);
  return out;
}

Find drop_variable_criteria(const Find& find) {
  Find out = find;
  for (FindRequest& r : out.requests) {
    std::erase_if(r.criteria, [](const Criterion& c) { return c.variable.has_value(); });
  }
  return out;
}

bool variable_test_allowed(const Criterion& criterion, const FieldType& field, const FieldType& variable) {
  if (criterion.via) return false;
  const Test& t = real_test(criterion);
  if (std::holds_alternative<test::Between>(t) || std::holds_alternative<test::Empty>(t) ||
      std::holds_alternative<test::NotEmpty>(t)) {
    return false;
  }
  const FieldKind f = field_kind(field);
  const FieldKind v = field_kind(variable);
  if (!types_fit(f, v)) return false;
  const bool text_test = std::holds_alternative<test::Contains>(t) || std::holds_alternative<test::StartsWith>(t) ||
                         std::holds_alternative<test::EndsWith>(t) || std::holds_alternative<test::Matches>(t);
  if (text_test) return is_text_kind(f) && v == FieldKind::text;
  return true;
}

}  // namespace velk::core::find
