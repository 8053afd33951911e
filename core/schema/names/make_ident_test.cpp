// Identifiers made from names: the base of a name, keywords, uniqueness and the length cut.
#include "core/schema/names/make_ident.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "core/value/text/utf8.hpp"

namespace velk::core::schema {
namespace make_ident_test {

TEST(IdentFromName, GivesTheBaseOfEachName) {
  const std::string seventy(70, 'a');
  struct Case {
    std::string name;
    std::string base;
  };
  const std::vector<Case> cases{
      {"Customer Name", "customer_name"},
      {"  Total (\xE2\x82\xAC)  ", "total"},
      {"a - - b", "a_b"},
      {"a__b", "a__b"},
      {"_hidden_", "hidden"},
      {"2024 Sales", "f_2024_sales"},
      {"Stra\xC3\x9F"
       "e",
       "stra\xC3\x9F"
       "e"},
      {"\xC3\x84RGER", "\xC3\xA4rger"},
      {"\xCE\xA3", "\xCF\x83"},                // a lone capital sigma is never the final form
      {"\xD9\xA3 items", "f_\xD9\xA3_items"},  // an Arabic-Indic three is a digit too
      {"Order", "order_"},
      {"select", "select_"},
      {"?!", "field"},
      {seventy, std::string(63, 'a')},
  };
  for (const Case& c : cases) EXPECT_EQ(make_plain_ident(c.name, "field"), c.base) << c.name;
  EXPECT_EQ(make_plain_ident("?!", "record"), "record");
  EXPECT_EQ(make_plain_ident("?!", "?"), "field");
}

TEST(IdentFromName, RecordsTheUnicodeVersionItFollows) {
  // Letters and digits are judged by this ICU's Unicode tables; a change of version shows here.
  EXPECT_STREQ(U_UNICODE_VERSION, "15.0");
}

TEST(MakeIdent, NumbersAnIdentThatIsTaken) {
  EXPECT_EQ(make_ident("Select", "field", {"select_"}), "select__2");
  EXPECT_EQ(make_ident("Name", "field", {"name"}), "name_2");
  const std::string seventy(70, 'a');
  std::set<std::string> taken{std::string(63, 'a')};
  EXPECT_EQ(make_ident(seventy, "field", taken), std::string(61, 'a') + "_2");
  for (int n = 2; n <= 9; ++n) taken.insert(std::string(61, 'a') + "_" + std::to_string(n));
  EXPECT_EQ(make_ident(seventy, "field", taken), std::string(60, 'a') + "_10");
}

TEST(MakeTableIdent, IgnoresCaseAndRetiredNamesCount) {
  EXPECT_EQ(make_table_ident("Customers", "record", {"CUSTOMERS"}, {}), "customers_2");
  EXPECT_EQ(make_table_ident("Customers", "record", {}, {"customers"}), "customers_2");
  // SQLite keeps every name beginning "sqlite_" for itself.
  EXPECT_EQ(make_table_ident("SQLite stats", "record", {}, {}), "t_sqlite_stats");
}

// Whatever the name, an ident is at most 63 characters, no keyword and never starts with a digit.
TEST(MakeIdent, HoldsItsShapeForOddNames) {
  const std::vector<std::string> names{"",
                                       " ",
                                       "\xFF\xFE",
                                       "123",
                                       "____",
                                       "Table",
                                       "\xE2\x80\x8B",
                                       "a\0b",
                                       std::string(200, '9'),
                                       "\xF0\x9F\x98\x80 smile"};
  for (const std::string& name : names) {
    const std::string ident = make_ident(name, "field", {});
    EXPECT_FALSE(ident.empty());
    EXPECT_LE(utf8_length(ident), 63u) << name;
    EXPECT_FALSE(is_sql_keyword(ident)) << name;
    EXPECT_FALSE(ident.front() >= '0' && ident.front() <= '9') << name;
  }
}

}  // namespace make_ident_test
}  // namespace velk::core::schema
