// Parts of a mail folder in batches: the engine's entries put back in the names' order, entries
// beyond a batch ignored, and a failure halfway that leaves what was filed reported as filed.
#include "shell/commands/message_batches.hpp"

#include <gtest/gtest.h>

#include "core/json/json.hpp"

namespace velk::shell {
namespace message_batches_test {

namespace json = core::json;
using core::value::CommandError;

// An engine's entry: the file's name with a subject that says which batch answered it.
json::Content entry(const std::string& name, int batch) {
  core::mail::MessageRead read;
  read.name = name;
  read.subject = "batch " + std::to_string(batch);
  return *json::content_from_text(json::to_text(read));
}

struct Batches : ::testing::Test {
  std::vector<std::vector<std::string>> sent;  // the names of each batch run
  // What the engine does with batch n (counted from 0): answer with `extra` entries more than sent,
  // or fail.
  std::function<std::optional<CommandError>(int)> fails = [](int) { return std::nullopt; };
  std::size_t extra = 0;

  ReadMailFile read = [](std::string_view name) -> velk::Expected<core::mail::ByteList, CommandError> {
    if (name.starts_with("bad")) return std::unexpected(CommandError::invalid("unreadable"));
    return core::mail::ByteList(name.begin(), name.end());
  };
  RunMailBatch run =
      [this](std::vector<core::mail::MessageFile> files) -> velk::Expected<json::Content::Seq, CommandError> {
    const int n = static_cast<int>(sent.size());
    sent.emplace_back();
    for (const auto& f : files) sent.back().push_back(f.name);
    if (auto failure = fails(n)) return std::unexpected(*failure);
    json::Content::Seq out;
    for (const auto& f : files) out.push_back(entry(f.name, n));
    for (std::size_t i = 0; i < extra; ++i) out.push_back(entry("stray.eml", n));
    return out;
  };

  static std::string field(const std::string& entry_text, std::string_view key) {
    auto read = json::from_text<core::mail::MessageRead>(entry_text);
    if (!read) return "(unreadable)";
    if (key == "name") return read->name;
    if (key == "refused") return read->refused ? core::value::command_error_text(*read->refused) : "";
    return read->subject;
  }
};

TEST_F(Batches, EntriesBeyondABatchAreIgnoredAndEveryNameIsAnsweredOnceInOrder) {
  extra = 3;
  const std::vector<std::string> names{"a.eml", "bad.eml", "b.eml", "c.eml"};
  auto entries = run_in_batches(names, read, run, {2, 1'000'000});
  ASSERT_TRUE(entries) << core::value::command_error_text(entries.error());
  ASSERT_EQ(entries->size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(field((*entries)[i], "name"), names[i]);
  EXPECT_EQ(field((*entries)[0], "subject"), "batch 0");
  EXPECT_EQ(field((*entries)[1], "refused"), "invalid request: unreadable");
  EXPECT_EQ(field((*entries)[3], "subject"), "batch 1");
  EXPECT_EQ(sent, (std::vector<std::vector<std::string>>{{"a.eml", "b.eml"}, {"c.eml"}}));
}

TEST_F(Batches, AFailureHalfwayLeavesFiledFilesFiledAndRefusesOnlyTheRest) {
  fails = [](int n) { return n == 1 ? std::optional(CommandError::internal("link lost")) : std::nullopt; };
  {
    const std::vector<std::string> names{"a.eml", "b.eml", "c.eml", "d.eml", "e.eml"};
    auto entries = run_in_batches(names, read, run, {2, 1'000'000});
    ASSERT_TRUE(entries) << core::value::command_error_text(entries.error());
    EXPECT_EQ(field((*entries)[0], "subject"), "batch 0");
    EXPECT_EQ(field((*entries)[1], "subject"), "batch 0");
    for (std::size_t i : {2u, 3u, 4u}) EXPECT_EQ(field((*entries)[i], "refused"), "internal error: link lost") << i;
    EXPECT_EQ(sent.size(), 2u) << "nothing is sent after a failed batch";
  }
}

TEST_F(Batches, AFirstBatchThatFailsOrAnswersTooFewFailsThePart) {
  fails = [](int) { return std::optional(CommandError::invalid("no database is open")); };
  auto refused = run_in_batches({"a.eml"}, read, run);
  ASSERT_FALSE(refused);
  EXPECT_EQ(core::value::command_error_text(refused.error()), "invalid request: no database is open");

  fails = [](int) { return std::nullopt; };
  RunMailBatch short_answer = [](std::vector<core::mail::MessageFile>) {
    return velk::Expected<json::Content::Seq, CommandError>(json::Content::Seq{entry("a.eml", 0)});
  };
  auto shortened = run_in_batches({"a.eml", "b.eml"}, read, short_answer);
  ASSERT_FALSE(shortened);
  EXPECT_EQ(core::value::command_error_text(shortened.error()),
            "internal error: the database answered 1 entries for a batch of 2 messages");
}

}  // namespace message_batches_test
}  // namespace velk::shell
