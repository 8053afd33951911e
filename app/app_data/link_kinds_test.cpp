// Sorting the person's added link kinds into used and ignored ones.
#include "app/app_data/link_kinds.hpp"

#include <gtest/gtest.h>

namespace velk::app {
namespace link_kinds_test {

TEST(LinkKinds, WithoutAFileOnlyTheFixedLists) {
  LinkKinds table = link_kinds_table({});
  EXPECT_EQ(table.built_in.size(), 6U);
  EXPECT_EQ(table.built_in.front(), "https");
  EXPECT_EQ(table.never.size(), 45U);
  EXPECT_EQ(table.never.back(), "help");
  EXPECT_TRUE(table.added.empty());
  EXPECT_TRUE(table.ignored.empty());
}

TEST(LinkKinds, SortsEntriesIntoAddedAndIgnored) {
  LinkKinds table = link_kinds_table({{"FTP ", "ftp", "javascript", "http", "my scheme", "   ", "Zoom+Meet",
                                       "javascript", "1abc", std::string(41, 'a')}});
  EXPECT_EQ(table.added, (std::vector<std::string>{"ftp", "zoom+meet"}));
  EXPECT_EQ(table.ignored, (std::vector<std::string>{"javascript", "http", "my scheme", "1abc", std::string(41, 'a')}));
}

TEST(LinkKinds, WellFormedNames) {
  EXPECT_TRUE(is_well_formed_link_kind("a"));
  EXPECT_TRUE(is_well_formed_link_kind("ms-word.x+1"));
  EXPECT_TRUE(is_well_formed_link_kind(std::string(40, 'z')));
  EXPECT_FALSE(is_well_formed_link_kind(""));
  EXPECT_FALSE(is_well_formed_link_kind("-x"));
  EXPECT_FALSE(is_well_formed_link_kind("a_b"));
  EXPECT_EQ(plain_link_kind("\t SlAcK\n"), "slack");
}

}  // namespace link_kinds_test
}  // namespace velk::app
