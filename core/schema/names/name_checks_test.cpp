// Taken display names of tables and fields, and the exact field-name membership test.
#include "core/schema/names/name_checks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::core::schema {
namespace name_checks_test {

TableSummary table(std::string ident, std::string name) {
  return TableSummary{std::move(ident), std::move(name), 0, {}};
}

FieldDef field(std::string ident, std::string name) {
  FieldDef f;
  f.ident = std::move(ident);
  f.display_name = std::move(name);
  return f;
}

TEST(OtherTableNamed, SkipsItsOwnEntryAndFoldsAsciiCase) {
  const std::vector<TableSummary> tables{table("t1", "Clients"), table("t2", "Orders")};
  struct Case {
    std::string_view ident, wanted;
    bool taken;
  };
  const Case cases[] = {
      {"t1", "clients", false},  // renaming a table to its own name in other letters
      {"t2", "CLIENTS", true},
      {"t2", "Client", false},  // a different length never matches
      {"T1", "clients", true},  // the ident is compared exactly
  };
  for (const Case& c : cases) EXPECT_EQ(other_table_named(tables, c.ident, c.wanted), c.taken) << c.ident << c.wanted;
  EXPECT_FALSE(other_table_named({}, "t1", "Clients"));
}

TEST(FieldNamed, TrimsStoredNamesAndFoldsOnlyAscii) {
  const std::vector<FieldDef> fields{field("f1", "Name \t"), field("f2", "\xC3\x89tat"),
                                     field("f3", "\xE2\x80\x83Qty")};
  struct Case {
    std::string_view wanted;
    bool taken;
  };
  const Case cases[] = {
      {"name", true},          // trailing space and tab of the stored name
      {"\xC3\xA9tat", false},  // é is not É: only ASCII letters fold
      {"\xC3\x89TAT", true},   // É itself with other ASCII capitals
      {"qty", true},           // a leading em space is white space
      {" name", false},        // the wanted name is compared as given
      {"nam", false},
  };
  for (const Case& c : cases) EXPECT_EQ(field_named(fields, c.wanted), c.taken) << c.wanted;
  EXPECT_FALSE(field_named({}, "Name"));
}

TEST(OtherFieldNamed, SkipsTheFieldBeingRenamed) {
  const std::vector<FieldDef> fields{field("f1", "Name"), field("f2", "City")};
  EXPECT_FALSE(other_field_named(fields, "f1", "NAME"));
  EXPECT_TRUE(other_field_named(fields, "f2", "NAME"));
  EXPECT_FALSE(other_field_named({}, "f1", "Name"));
}

TEST(ContainsName, ExactBytesOnly) {
  struct Part {
    std::string field;
  };
  const std::vector<Part> parts{{"subject"}, {"body"}};
  const auto of = [](const Part& p) -> const std::string& { return p.field; };
  EXPECT_TRUE(contains_name<Part>(parts, "body", of));
  EXPECT_FALSE(contains_name<Part>(parts, "Body", of));
  EXPECT_FALSE(contains_name<Part>(parts, "body ", of));
  EXPECT_FALSE(contains_name<Part>({}, "body", of));
}

}  // namespace name_checks_test
}  // namespace velk::core::schema
