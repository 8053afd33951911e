// Record filters: a yes-or-no test of the record's own fields, never of other records.
#include "core/people/record_filter_check.hpp"

#include <gtest/gtest.h>

#include "fuzz/formula_check.hpp"

namespace velk::core::people {
namespace record_filter_check_test {

FieldDef field(std::string ident, std::string name, FieldType type) {
  FieldDef f;
  f.ident = std::move(ident);
  f.display_name = std::move(name);
  f.field_type = std::move(type);
  return f;
}

TableDef staff() {
  TableDef t;
  t.ident = "t_staff";
  t.display_name = "Staff";
  t.fields = {field("name", "Name", field_type::Text{}), field("pay", "Pay", field_type::Integer{})};
  FieldDef bonus = field("bonus", "Bonus", field_type::Integer{});
  bonus.calculated = true;
  bonus.formula = "Pay * 2";
  t.fields.push_back(bonus);
  for (const char* ident : {"sold", "owed"}) {
    FieldDef total = field(ident, ident == std::string("sold") ? "Sold" : "Owed", field_type::Integer{});
    total.calculated = true;
    total.summarises = true;
    total.formula = "Pay";
    t.fields.push_back(total);
  }
  return t;
}

std::string key_of(const CoreError& e) {
  const auto* s = e.as<errors::Said>();
  return s != nullptr ? s->said.key : "(none)";
}

TEST(RecordFilterCheck, TakesTheRecordsOwnFieldsOnly) {
  struct Case {
    const char* what;
    const char* filter;
    const char* key;  // nullptr: accepted
    bool works;
  };
  const std::vector<Case> cases = {
      {"a comparison of a text with a text", "Name = 'Ann'", nullptr, true},
      {"a worked-out field that summarises nothing", "Bonus > 10", nullptr, true},
      {"the text false lets nothing through", "false", nullptr, true},
      {"a number is accepted, but decides nothing", "Pay + 1", nullptr, false},
      {"a name the table does not have", "Nobody > 1", "filter.wontDo", false},
      {"the first summarising field read is named", "Owed > 1 and Sold > 1", "filter.summary", false},
  };
  const TableDef t = staff();
  for (const Case& c : cases) {
    auto checked = check_record_filter(t, c.filter);
    if (c.key == nullptr) {
      EXPECT_TRUE(checked) << c.what << ": " << checked.error().text();
    } else {
      ASSERT_FALSE(checked) << c.what;
      EXPECT_EQ(key_of(checked.error()), c.key) << c.what;
    }
    EXPECT_EQ(record_filter_works(t, c.filter), c.works) << c.what;
  }
  auto summary = check_record_filter(t, "Owed > 1 and Sold > 1");
  ASSERT_FALSE(summary);
  EXPECT_EQ(summary.error().text(),
            "a record filter is asked of one record at a time, so it cannot read 'Sold', which summarises other "
            "records")
      << "fields are walked in the table's order";
}

// A fixed-seed sample through the fuzz target's check: refused with a text, or a condition that
// prepares with every literal quoted into it.
TEST(RecordFilterCheck, RandomFiltersAreRefusedOrPrepareWithNothingLeftOpen) {
  fuzz::FormulaSqlCheck check;
  ASSERT_TRUE(check.ready());
  fuzz::RandomFormulas filters(20261217);
  constexpr int sample = 5000;
  for (int i = 0; i < sample; ++i) {
    const std::string filter = filters.next();
    const std::string bad = check.check_filter(filter);
    ASSERT_TRUE(bad.empty()) << "filter: " << filter << "\n" << bad;
  }
  EXPECT_GT(check.compiled(), static_cast<std::size_t>(sample / 20));
}

}  // namespace record_filter_check_test
}  // namespace velk::core::people
