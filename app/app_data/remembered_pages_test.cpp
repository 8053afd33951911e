// The lists of remembered web-page choices: repeats, limits and the last match.
#include "app/app_data/remembered_pages.hpp"

#include <gtest/gtest.h>

namespace velk::app {
namespace remembered_pages_test {

TEST(RememberedPages, ListsDropRepeatsAndKeepTheNewest200) {
  std::vector<std::string> templates;
  for (int i = 0; i < 201; ++i) remember_template_path(templates, "t" + std::to_string(i));
  EXPECT_EQ(templates.size(), 200U);
  EXPECT_EQ(templates.front(), "t1");
  remember_template_path(templates, "t5");  // chosen again: moves to the end
  EXPECT_EQ(templates.size(), 200U);
  EXPECT_EQ(templates.back(), "t5");

  std::vector<Kept> granted;
  remember_kept(granted, {"db", "r", "a.html"});
  remember_kept(granted, {"db", "r", "b.html"});
  remember_kept(granted, {"db", "r", "a.html"});
  EXPECT_EQ(granted, (std::vector<Kept>{{"db", "r", "b.html"}, {"db", "r", "a.html"}}));
}

TEST(RememberedPages, TheLastMatchWins) {
  Remembered r;
  r.saved = {{"db", "r", "old.html"}, {"db", "other", "x.html"}, {"db", "r", "new.html"}};
  EXPECT_EQ(web_page_saved_path(r, "db", "r"), "new.html");
  EXPECT_FALSE(web_page_saved_path(r, "db2", "r").has_value());
  replace_kept(r.saved, {"db", "r", "newest.html"});
  EXPECT_EQ(r.saved.size(), 2U);
  EXPECT_EQ(web_page_saved_path(r, "db", "r"), "newest.html");
  EXPECT_TRUE(is_granted_page(Remembered{{{"db", "r", "p.html"}}, {}, {}, {}}, Kept{"db", "r", "p.html"}));
  EXPECT_FALSE(is_granted_page(Remembered{{{"db", "r", "p.html"}}, {}, {}, {}}, Kept{"db", "R", "p.html"}));
}

TEST(RememberedPages, TemplateChoiceCountsOnlyWhileChosenHere) {
  Remembered r;
  r.templates = {"a.html", "b.html"};
  r.chosen_templates = {{"db", "r", "b.html"}, {"db", "r", "gone.html"}};
  EXPECT_EQ(pick_web_template(r, "db", "r", std::string_view("a.html")), "a.html");
  // The newest choice is no longer among the templates, so the one before it stands in.
  EXPECT_EQ(pick_web_template(r, "db", "r", std::string_view("elsewhere.html")), "b.html");
  EXPECT_EQ(pick_web_template(r, "db", "r", std::nullopt), "b.html");
  EXPECT_FALSE(pick_web_template(r, "db", "x", std::nullopt).has_value());
}

}  // namespace remembered_pages_test
}  // namespace velk::app
