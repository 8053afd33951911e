// Which fields can hold message parts.
#include "core/mail/records/message_part_fields.hpp"

#include <gtest/gtest.h>

namespace velk::core::mail {
namespace message_part_fields_test {

FieldDef field(std::string ident, bool calculated = false, bool summarises = false) {
  FieldDef f;
  f.ident = std::move(ident);
  f.display_name = f.ident;
  f.calculated = calculated;
  f.summarises = summarises;
  return f;
}

std::vector<std::string> idents(const std::vector<FieldDef>& fields) {
  std::vector<std::string> out;
  for (const FieldDef& f : fields) out.push_back(f.ident);
  return out;
}

TEST(OtherStoredFields, LeavesOutTheGivenWorkedOutAndSummaryFields) {
  const std::vector<FieldDef> fields{field("key"), field("a"), field("calc", true), field("sum", false, true),
                                     field("b")};
  EXPECT_EQ(idents(other_stored_fields(fields, "key")), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(idents(other_stored_fields(fields, "KEY")), (std::vector<std::string>{"key", "a", "b"}));
}

TEST(OtherStoredFields, EveryOtherFieldCalculatedGivesNone) {
  const std::vector<FieldDef> fields{field("key"), field("c1", true), field("c2", true)};
  EXPECT_TRUE(other_stored_fields(fields, "key").empty());
}

}  // namespace message_part_fields_test
}  // namespace velk::core::mail
