// Reading velk links, and the recent database a link leads to.
#include "app/links/record_links.hpp"

#include <gtest/gtest.h>

namespace velk::app {
namespace record_links_test {

constexpr std::string_view id = "0123456789abcdef0123456789abcdef";

TEST(RecordLinks, NormalisesIdentities) {
  EXPECT_EQ(normalize_database_id("01234567-89AB-CDEF-0123-456789ABCDEF"), std::string(id));
  EXPECT_EQ(normalize_database_id(id), std::string(id));
  EXPECT_EQ(normalize_database_id("0123456789abcdef0123456789abcde"), std::nullopt);    // 31 digits
  EXPECT_EQ(normalize_database_id("0123456789abcdef0123456789abcdeg"), std::nullopt);   // not hexadecimal
  EXPECT_EQ(normalize_database_id(" 0123456789abcdef0123456789abcdef"), std::nullopt);  // a space counts
}

TEST(RecordLinks, ReadsOnlyWellFormedLinks) {
  const std::string record = "velk://record/" + std::string(id) + "/Customers/";
  struct Case {
    std::string text;
    bool read;
  };
  const Case cases[] = {
      {record + "42", true},
      {"VELK://RECORD/01234567-89AB-CDEF-0123-456789ABCDEF/Customers/42", true},
      {"  \xEF\xBB\xBF" + record + "42 \t", true},  // link white space and a byte-order mark at the ends
      {record + "42/", true},                       // one trailing "/"
      {record + "42//", false},                     // a fifth, empty segment
      {record + "0", false},
      {record + "042", false},
      {record + "12345678901234567", false},  // 17 digits
      {record + "9007199254740992", false},
      {record + "9007199254740991", true},
      {record, false},  // a record link without its id
      {"velk://table/" + std::string(id) + "/Customers", true},
      {"velk://table/" + std::string(id) + "/Customers/4", false},
      {"velk://record/" + std::string(id) + "/My%20Table/4", false},  // a space is no ident character
      {"velk://record/" + std::string(id) + "/Kund%C3%A4r/4", true},
      {"velk://record/" + std::string(id) + "/Kund%C3/4", false},  // not UTF-8
      {"velk://record/" + std::string(id) + "/T%4/4", false},
      {"velk://record/" + std::string(id) + "/Cust omers/4", false},  // a space inside
      {record + "4\xC2\x85", false},                                  // U+0085 is not trimmed and spoils the id
      {"velk://note/" + std::string(id) + "/T/4", false},
      {"https://record/" + std::string(id) + "/T/4", false},
      {record + "4#anything/else", true},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_record_link(c.text).has_value(), c.read) << c.text;
}

TEST(RecordLinks, ReadsTheQuery) {
  auto link = parse_record_link("velk://record/" + std::string(id) +
                                "/T/7?form=A&form=Big+Form&db=Shop%2BCo&table=&made=2024-01-02&x=1&flag");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->kind, "record");
  EXPECT_EQ(link->record, 7);
  EXPECT_EQ(link->form, "Big Form");  // the later value wins, "+" reads as a space
  EXPECT_EQ(link->database_name, "Shop+Co");
  EXPECT_EQ(link->table_name, std::nullopt);  // an empty value counts as absent
  EXPECT_EQ(link->made, "2024-01-02");
  EXPECT_FALSE(parse_record_link("velk://record/" + std::string(id) + "/T/7?form=%zz"));
}

TEST(RecordLinks, TellsAppLinks) {
  EXPECT_TRUE(is_app_link("velk:anything"));
  EXPECT_TRUE(is_app_link(" \xEF\xBB\xBFVELK://x"));
  EXPECT_FALSE(is_app_link("\xC2\x85velk://x"));  // next line is no link white space
  EXPECT_FALSE(is_app_link("velkx:"));
}

TEST(RecordLinks, FindsTheOneRecentDatabaseALinkNames) {
  const std::string link = "velk://record/" + std::string(id) + "/T/1";
  const auto entry = [](std::string path, bool set_aside, bool exists = true, std::string db_id = std::string(id)) {
    return RecentDatabase{path, "", "", exists, db_id, set_aside};
  };
  struct Case {
    std::vector<RecentDatabase> recent;
    std::optional<std::filesystem::path> found;
  };
  const Case cases[] = {
      {{entry("/a.vlk", false), entry("/b.vlk", true)}, "/a.vlk"},
      {{entry("/a.vlk", false), entry("/b.vlk", false)}, std::nullopt},
      {{entry("/a.vlk", true), entry("/b.vlk", true)}, std::nullopt},
      {{entry("/b.vlk", true)}, "/b.vlk"},
      {{entry("/a.vlk", false, false), entry("/b.vlk", true)}, "/b.vlk"},  // a file that is gone is no candidate
      {{entry("/a.vlk", false, true, "01234567-89AB-CDEF-0123-456789ABCDEF")}, "/a.vlk"},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(recent_database_for_link(link, c.recent), c.found);
  EXPECT_EQ(recent_database_for_link("velk:nonsense", {entry("/a.vlk", false)}), std::nullopt);
}

}  // namespace record_links_test
}  // namespace velk::app
