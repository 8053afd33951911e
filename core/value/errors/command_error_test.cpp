// CommandError's English texts and its optional members.
#include "core/value/errors/command_error.hpp"

#include <gtest/gtest.h>

namespace velk::core::value {
namespace command_error_test {

TEST(CommandError, EnglishTextByKind) {
  struct Case {
    CommandError error;
    std::string text;
  };
  const Case cases[] = {
      {CommandError::not_found("table 't1'"), "not found: table 't1'"},
      {CommandError::conflict("a table called Orders exists"), "conflict: a table called Orders exists"},
      {CommandError::stale("t", {4, -2, 9}), "3 row(s) in 't' changed since you read them"},
      {CommandError::stale("t", {}), "0 row(s) in 't' changed since you read them"},
      {CommandError::invalid("bad"), "invalid request: bad"},
      {CommandError::denied("change the database schema"), "not permitted: change the database schema"},
      {CommandError::internal("disk full"), "internal error: disk full"},
  };
  for (const Case& c : cases) EXPECT_EQ(command_error_text(c.error), c.text);
}

TEST(CommandError, SaidAndAtGoOnlyWhereTheKindHasThem) {
  Said said{"schema.noSuchField", {{"field", "f"}}};
  auto invalid = CommandError::invalid("x");
  invalid.with_said(said).with_at(3);
  const auto& i = std::get<command_error::Invalid>(invalid.kind);
  EXPECT_EQ(i.said, said);
  EXPECT_EQ(i.at, 3u);
  // The text never shows the message or the position.
  EXPECT_EQ(command_error_text(invalid), "invalid request: x");

  auto denied = CommandError::denied("read 't'");
  denied.with_at(5);  // denied has no position
  EXPECT_EQ(denied, CommandError::denied("read 't'"));
  auto internal = CommandError::internal("m");
  internal.with_said(said);
  EXPECT_EQ(internal, CommandError::internal("m"));
}

}  // namespace command_error_test
}  // namespace velk::core::value
