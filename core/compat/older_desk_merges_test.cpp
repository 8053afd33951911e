// The older-desk texts and the merges on records: request in, changed request and refusal out.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/compat/form_merges.hpp"
#include "core/compat/older_desk_texts.hpp"
#include "core/compat/report_merges.hpp"

namespace velk::core::compat {
namespace older_desk_merges_test {

TEST(OlderDeskTexts, CounterNotesAreBuiltAsTheDeskWasSentThem) {
  const Counter inv{1, 1, "INV", 4, std::nullopt};
  EXPECT_EQ(older_texts::counter_note(inv), "numbered from INV0001, counting up by 1 (set in Velkora 1.7.4)");
  EXPECT_EQ(older_texts::counter_next_numbers(inv), "the next number: INV0001, INV0002, \u2026 (set in Velkora 1.7.4)");
  const Counter plain{100, 10, "", 0, std::nullopt};
  EXPECT_EQ(older_texts::counter_note(plain), "numbered from 100, counting up by 10 (set in Velkora 1.7.4)");
  // Held at the 64-bit limit, not wrapped.
  const Counter top{INT64_MAX, 5, "", 0, std::nullopt};
  EXPECT_NE(older_texts::counter_next_numbers(top).find("9223372036854775807, 9223372036854775807,"),
            std::string::npos);

  struct Case {
    std::optional<FieldDefault> sent;
    bool recognised;
  };
  const Case cases[] = {
      {FieldDefault{field_default::Expression{older_texts::counter_note(inv)}}, true},
      {FieldDefault{field_default::Expression{older_texts::counter_next_numbers(inv)}}, true},
      {FieldDefault{field_default::Expression{" " + older_texts::counter_note(inv)}}, false},
      {FieldDefault{field_default::Expression{"numbered from INV0002, counting up by 1 (set in Velkora 1.7.4)"}},
       false},
      {std::nullopt, false},
  };
  for (const Case& c : cases) EXPECT_EQ(older_texts::is_counter_description(inv, c.sent), c.recognised);
}

TEST(OlderDeskTexts, RelatedNotesAreKnownByNameSeparatorAndSuffix) {
  EXPECT_EQ(older_texts::related_field_note("Orders", "Amount", older_texts::related_needs_170),
            "Orders \u203A Amount (needs Velkora 1.7.0)");
  struct Case {
    const char* text;
    bool note;
  };
  const Case cases[] = {
      {"Orders \u203A Amount (needs Velkora 1.7.0)", true},
      {"Orders \u203A Total (needs Velkora 1.7.2)", true},
      {"Orders \u203A    (needs Velkora 1.7.0)", false},  // only spaces between
      {"Orders > Amount (needs Velkora 1.7.0)", false},
      {"Order \u203A Amount (needs Velkora 1.7.0)", false},
      {"Orders \u203A Amount", false},
  };
  for (const Case& c : cases) EXPECT_EQ(older_texts::is_related_note_of(c.text, "Orders"), c.note) << c.text;
  EXPECT_EQ(older_texts::formula_text_literal(R"(say "hi")"), R"("say ""hi""")");
}

item::Field field(std::string name, std::optional<std::string> style, bool read_only = false) {
  item::Field f;
  f.field = std::move(name);
  f.style_name = std::move(style);
  f.read_only = read_only;
  return f;
}

TEST(OlderDeskMerges, FieldItemsMeetTheirStoredItemsInOrder) {
  const std::vector<Item> stored{field("a", "Big", true), field("a", "Small"), field("b", "Mid")};
  std::vector<Item> sent{field("a", std::nullopt), field("a", std::nullopt), field("a", std::nullopt)};
  Unsent unsent;
  unsent.field_items_without_style_name = {0, 1, 2};
  unsent.field_items_without_read_only = {0, 1, 2};
  merge_field_items(sent, stored, unsent);
  EXPECT_EQ(std::get<item::Field>(sent[0]).style_name, "Big");
  EXPECT_TRUE(std::get<item::Field>(sent[0]).read_only);
  EXPECT_EQ(std::get<item::Field>(sent[1]).style_name, "Small");
  EXPECT_FALSE(std::get<item::Field>(sent[2]).style_name.has_value());  // the group is used up
  EXPECT_FALSE(std::get<item::Field>(sent[2]).read_only);
}

Step export_step(std::optional<std::string> path) {
  step::ExportRecords e;
  if (path) e.web_page = WebPageExport{"List", *path};
  return Step{e};
}

TEST(OlderDeskMerges, WebPagesArePlacedOrRefused) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::string>> stored;
    std::size_t sent;
    bool placed;
  };
  const Case cases[] = {
      {"as many steps", {"/a.html", "/b.html"}, 2, true},
      {"one lacking, one stored", {"/a.html", std::nullopt}, 1, true},
      {"one of two deleted", {"/a.html", "/b.html"}, 1, false},
      {"nothing stored saves a page", {std::nullopt}, 3, true},
  };
  for (const Case& c : cases) {
    std::vector<Step> kept;
    for (const auto& p : c.stored) kept.push_back(export_step(p));
    std::vector<Step> mine(c.sent, export_step(std::nullopt));
    std::vector<Step*> steps;
    for (Step& s : mine) steps.push_back(&s);
    std::vector<const Step*> stored;
    for (const Step& s : kept) stored.push_back(&s);
    Positions lacking;
    for (std::uint32_t i = 0; i < c.sent; ++i) lacking.push_back(i);
    EXPECT_EQ(restore_web_pages(steps, stored, lacking), c.placed) << c.name;
    if (c.placed && c.sent == c.stored.size()) {
      for (std::size_t i = 0; i < c.sent; ++i)
        EXPECT_EQ(mine[i].as<step::ExportRecords>()->web_page.has_value(), c.stored[i].has_value());
    }
  }
}

layout::Crosstab crosstab(std::string down, std::string across) {
  layout::Crosstab c;
  c.down = std::move(down);
  c.across = std::move(across);
  c.cell = Total{"salary", Summary::sum, std::nullopt, std::nullopt};
  return c;
}

TEST(OlderDeskMerges, CrosstabLevelsComeBackOrTheSaveIsRefused) {
  layout::Crosstab kept = crosstab("name", "code");
  kept.down_inner = {"a", "b"};
  Unsent unsent;
  unsent.missing_down_inner = true;
  unsent.missing_across_inner = true;

  Layout changed_columns{crosstab("name", "other")};
  EXPECT_FALSE(merge_crosstab_levels(changed_columns, Layout{kept}, unsent));
  EXPECT_EQ(std::get<layout::Crosstab>(changed_columns).down_inner, kept.down_inner);

  Layout changed_rows{crosstab("other", "code")};
  EXPECT_TRUE(merge_crosstab_levels(changed_rows, Layout{kept}, unsent));

  Layout moved{crosstab("name", "a")};  // a field the desk could not see, moved to the columns
  EXPECT_TRUE(merge_crosstab_levels(moved, Layout{kept}, unsent));
}

TEST(OlderDeskMerges, FurtherTotalsBelongToTheStoredCell) {
  layout::Crosstab kept = crosstab("name", "code");
  kept.more = {Total{"salary", Summary::count, {}, {}}, Total{"salary", Summary::least, {}, {}}};
  Layout same{crosstab("name", "code")};
  EXPECT_FALSE(merge_crosstab_more(same, Layout{kept}));
  EXPECT_EQ(std::get<layout::Crosstab>(same).more, kept.more);
  layout::Crosstab other_cell = crosstab("name", "code");
  other_cell.cell.summary = Summary::count;
  Layout counted{other_cell};
  EXPECT_TRUE(merge_crosstab_more(counted, Layout{kept}));
}

TEST(OlderDeskMerges, LastColumnsNeedOneFieldAcross) {
  layout::Crosstab kept = crosstab("name", "code");
  kept.last_columns = 6;
  Unsent unsent;
  unsent.missing_last_columns = true;
  layout::Crosstab widened = crosstab("name", "code");
  widened.across_inner = {"salary"};
  Layout refused{widened};
  EXPECT_TRUE(merge_crosstab_options(refused, Layout{kept}, unsent));
  Layout kept_as_is{crosstab("name", "code")};
  EXPECT_FALSE(merge_crosstab_options(kept_as_is, Layout{kept}, unsent));
  EXPECT_EQ(std::get<layout::Crosstab>(kept_as_is).last_columns, 6);
}

}  // namespace older_desk_merges_test
}  // namespace velk::core::compat
