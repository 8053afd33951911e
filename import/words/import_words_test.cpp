// Import messages: lists, row places, engine error words, wrappers and the too-big suggestion.
#include "import/words/import_words.hpp"

#include <gtest/gtest.h>

#include "core/value/errors/command_error.hpp"
#include "core/value/said/said_build.hpp"
#include "import/request/too_big.hpp"

namespace velk::import {
namespace import_words_test {

std::string params_text(const core::value::Said& said) {
  std::string out = said.key;
  for (const auto& [k, v] : said.params) out += " " + k + "=" + v;
  return out;
}

TEST(ImportWords, ListsAndRowPlaces) {
  EXPECT_EQ(list_text({}), "");
  EXPECT_EQ(list_text({"2"}), "2");
  EXPECT_EQ(list_text({"2", "5", "9"}), "2, 5 and 9");
  EXPECT_EQ(names_text({"Name", "City", "Phone"}), "'Name', 'City' and 'Phone'");

  EXPECT_EQ(row_place(std::nullopt).text, "");
  EXPECT_EQ(row_place(4).text, ", at row 4 of the file");
  const MessagePart place = row_place(7, {{"Name", "Smith"}, {"City", "Leeds"}});
  EXPECT_EQ(place.text, ", at row 7 of the file where Name is Smith and City is Leeds");
  ASSERT_TRUE(place.said);
  EXPECT_EQ(
      params_text(*place.said),
      "import.atRowWhere count=2 held.1=Name is Smith held.1.field=Name held.1.value=Smith held.1Key=import.holds "
      "held.2=City is Leeds held.2.field=City held.2.value=Leeds held.2Key=import.holds row=7");
}

TEST(ImportWords, WrappersSayWhatBecameOfTheTable) {
  core::value::CommandError cause = core::value::CommandError::invalid("Qty must be a whole number");
  cause.with_at(3);
  const auto added = failure_wrapper(Wrapper::nothing_added, "Orders", cause, row_place(9), {"Price", "Cost"});
  const auto& error = std::get<EngineError>(added).error;
  const auto& invalid = std::get<core::value::command_error::Invalid>(error.kind);
  EXPECT_EQ(invalid.message,
            "Qty must be a whole number, at row 9 of the file — nothing was added to 'Orders'. 'Price' and 'Cost' were "
            "widened all the same, which lost nothing.");
  EXPECT_EQ(invalid.at, 3u);
  EXPECT_EQ(invalid.said->key, "import.nothingAddedWidened");

  const auto kept =
      failure_wrapper(Wrapper::not_kept, "Orders", core::value::CommandError::stale("Orders", {4}), row_place({}));
  const auto& kept_error = std::get<core::value::command_error::Invalid>(std::get<EngineError>(kept).error.kind);
  EXPECT_EQ(kept_error.message,
            "1 record in 'Orders' changed since you read them — nothing was imported, and 'Orders' was not kept.");
  EXPECT_EQ(params_text(*kept_error.said),
            "import.notKept table=Orders where= why=1 record in 'Orders' changed since you read them");

  const auto denied = engine_error_words(core::value::CommandError::denied("add records to 'Orders'"));
  EXPECT_EQ(denied.text, "You are not allowed to add records to 'Orders'");
  EXPECT_EQ(denied.said->key, "import.denied");
}

// A lost answer never says what became of the table: the link lost after the rows were sent, or an
// answer that could not be read, tells how to look; a link lost before anything was sent does not.
TEST(ImportWords, AnAnswerLostOnTheWaySaysWhatBecameOfTheTableCannotBeTold) {
  auto lost = [](const char* key) {
    core::value::CommandError cause = core::value::CommandError::invalid("The connection to Front was lost");
    cause.with_said(core::value::said(key, {{"host", "Front"}}));
    return cause;
  };
  struct Case {
    const char* cause;
    Wrapper wrapper;
    const char* key;
  };
  for (const Case c : {Case{"net.changeNotKnown", Wrapper::nothing_added, "import.linkLostNotKnown"},
                       Case{"net.changeNotKnown", Wrapper::nothing_changed, "import.linkLostNotKnown"},
                       Case{"net.changeNotKnown", Wrapper::not_kept, "import.linkLostNotKnown"},
                       Case{"net.changeNotKnown", Wrapper::not_kept_left_behind, "import.linkLostNotKnown"},
                       Case{"net.replyGarbled", Wrapper::nothing_added, "import.notKnown"},
                       Case{"net.connectionLost", Wrapper::nothing_added, "import.nothingAdded"}}) {
    SCOPED_TRACE(std::string(c.cause) + " -> " + c.key);
    const auto told = failure_wrapper(c.wrapper, "Big", lost(c.cause), {});
    const auto& invalid = std::get<core::value::command_error::Invalid>(std::get<EngineError>(told).error.kind);
    EXPECT_EQ(invalid.said->key, c.key);
    const bool unknown = std::string_view(c.cause) != "net.connectionLost";
    EXPECT_EQ(invalid.message.find("nothing was") == std::string::npos, unknown) << invalid.message;
    EXPECT_EQ(invalid.message.find("cannot be told") != std::string::npos, unknown) << invalid.message;
  }
}

TEST(ImportWords, CountedForms) {
  EXPECT_EQ(words::doubles("T", 0).message,
            "'T' already holds 0 records; nothing in it stops the same record arriving twice.");
  EXPECT_EQ(words::doubles("T", 1).message,
            "'T' already holds 1 record; nothing in it stops the same record arriving twice.");
  EXPECT_EQ(words::grew(1, 3).message, "The file has 1 column now and had 3 when it was opened — open it again.");
  EXPECT_EQ(words::unfilled("T", {"Name"}).message,
            "'Name' has to have a value in every record of 'T', and no column of the file fills it.");
  EXPECT_EQ(words::unfilled("T", {"Name", "City"}).message,
            "'Name' and 'City' have to have a value in every record of 'T', and no column of the file fills them.");
}

TEST(TooBig, SuggestsRowsPerFileToTwoDigits) {
  // A measurement of a given size and edit count, made through the counter's own steps.
  struct Case {
    std::uint64_t bytes, edits, fit;
  };
  const Case cases[] = {
      {100'000'000, 200'000, 110'000},
      {70'000'000, 1'000, 800},
      {70'000'000, 1, 1},
  };
  for (const auto& c : cases) {
    // Sizes are reached by one large edit and empty ones; the envelope is part of the bytes.
    RequestSize size("t");
    const std::uint64_t envelope = size.bytes();
    const core::data::row_edit::Insert empty;
    for (std::uint64_t i = 1; i < c.edits; ++i) size.add(core::data::RowEdit{empty});
    const std::uint64_t used = size.bytes() - envelope;
    const std::uint64_t rest = c.bytes - envelope - used - (c.edits > 1 ? 1 : 0);
    core::data::row_edit::Insert big;
    big.values["f"] = core::value::Value::text("");
    const std::uint64_t bare = core::json::byte_count(core::data::RowEdit{big});
    big.values["f"] = core::value::Value::text(std::string(rest - bare, 'x'));
    size.add(core::data::RowEdit{big});
    ASSERT_EQ(size.bytes(), c.bytes);
    auto stop = check_too_big(62'914'560, size, 5);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->said.params.at("fit"), std::to_string(c.fit)) << c.bytes << " " << c.edits;
  }
  RequestSize at_limit("t");
  EXPECT_FALSE(check_too_big(at_limit.bytes(), at_limit, 0));
}

}  // namespace import_words_test
}  // namespace velk::import
