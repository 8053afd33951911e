// CommandError as JSON: both forms, both reading roads, and their refusals.
#include "core/value/errors/command_error_json.hpp"

#include <gtest/gtest.h>

#include "core/json/parsed_value.hpp"

#include "core/protocol/protocol_roads_testing.hpp"

namespace velk::core::value {
namespace command_error_json_test {

using testing::without_position;

std::string text_error(std::string_view text) {
  auto r = command_error_from_text(text);
  return r ? "(read)" : without_position(r.error().text());
}

std::string buffered_error(std::string_view text) {
  auto content = json::content_from_text(text);
  auto r = command_error_from_buffered(*content);
  return r ? "(read)" : r.error().text();
}

TEST(CommandErrorJson, BothFormsOfEveryKind) {
  Said said{"schema.noSuchField", {{"field", "f"}, {"table", "t"}}};
  struct Case {
    CommandError error;
    std::string text;
    std::string value;
  };
  auto conflict = CommandError::conflict("taken");
  conflict.with_said(said).with_at(3);
  auto invalid = CommandError::invalid("bad");
  invalid.with_at(0);
  const std::string said_text = R"({"key":"schema.noSuchField","params":{"field":"f","table":"t"}})";
  const Case cases[] = {
      {CommandError::not_found("t1"), R"({"error":"not_found","data":{"what":"t1","said":null}})",
       R"({"data":{"said":null,"what":"t1"},"error":"not_found"})"},
      {conflict, R"({"error":"conflict","data":{"what":"taken","said":)" + said_text + R"(,"at":3}})",
       R"({"data":{"at":3,"said":)" + said_text + R"(,"what":"taken"},"error":"conflict"})"},
      {CommandError::conflict("taken"), R"({"error":"conflict","data":{"what":"taken","said":null}})",
       R"({"data":{"said":null,"what":"taken"},"error":"conflict"})"},
      {CommandError::stale("t", {4, -2}), R"({"error":"stale","data":{"table":"t","rows":[4,-2]}})",
       R"({"data":{"rows":[4,-2],"table":"t"},"error":"stale"})"},
      {invalid, R"({"error":"invalid","data":{"message":"bad","said":null,"at":0}})",
       R"({"data":{"at":0,"message":"bad","said":null},"error":"invalid"})"},
      {CommandError::denied("read 't'"), R"({"error":"denied","data":{"action":"read 't'","said":null}})",
       R"({"data":{"action":"read 't'","said":null},"error":"denied"})"},
      {CommandError::internal("disk"), R"({"error":"internal","data":{"message":"disk"}})",
       R"({"data":{"message":"disk"},"error":"internal"})"},
  };
  for (const Case& c : cases) {
    std::string text;
    write_command_error(c.error, text);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(json::byte_count(c.error), text.size());
    EXPECT_EQ(json::content_text(*json::to_parsed_value(c.error)), c.value);
    EXPECT_EQ(command_error_from_text(text), c.error) << text;
    EXPECT_EQ(command_error_from_text(c.value), c.error) << c.value;
    EXPECT_EQ(command_error_from_buffered(*json::content_from_text(text)), c.error) << text;
  }
}

TEST(CommandErrorJson, ReadsWhatOthersLeaveOut) {
  EXPECT_EQ(command_error_from_text(R"({"error":"denied","data":{"action":"x","at":4},"note":1})"),
            CommandError::denied("x"));
  EXPECT_EQ(command_error_from_text(R"({"error":"invalid","data":{"message":"m","at":null}})"),
            CommandError::invalid("m"));
  EXPECT_EQ(command_error_from_text(R"({"error":{"internal":null},"data":{"message":"m"}})"),
            CommandError::internal("m"));
  EXPECT_EQ(command_error_from_text(R"(["internal",{"message":"m"}])"), CommandError::internal("m"));
  EXPECT_EQ(command_error_from_buffered(*json::content_from_text(R"([5,{"message":"m"}])")),
            CommandError::internal("m"));
  // The optional member of another record.
  auto none = json::from_text<std::optional<CommandError>>("null");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
}

TEST(CommandErrorJson, RefusalsOnEachRoad) {
  const std::string six = "one of `not_found`, `conflict`, `stale`, `invalid`, `denied`, `internal`";
  struct Case {
    std::string text;
    std::string on_text;
    std::string on_buffered;  // empty: as on the text road
  };
  const Case cases[] = {
      {R"({"error":"NotFound","data":{}})", "unknown variant `NotFound`, expected " + six, ""},
      {R"({"error":"notfound","data":{}})", "unknown variant `notfound`, expected " + six, ""},
      {R"({"error":"denied","data":["x"]})", "invalid type: sequence, expected struct variant CommandError::Denied",
       ""},
      {R"({"error":"invalid","data":{"message":"m","at":-1}})", "invalid value: integer `-1`, expected u64", ""},
      {R"({"error":"stale","data":{}})", "missing field `table`", ""},
      {R"({"error":"stale","data":{"table":"t","rows":[9223372036854775808]}})",
       "invalid value: integer `9223372036854775808`, expected i64", ""},
      {R"({"error":"stale","data":{"table":"t","rows":5}})", "invalid type: integer `5`, expected a sequence", ""},
      {R"({"error":"not_found"})", "missing field `data`", ""},
      {R"({"data":{}})", "missing field `error`", ""},
      {R"([])", "invalid length 0, expected adjacently tagged enum CommandError", ""},
      {R"(["denied"])", "invalid length 1, expected adjacently tagged enum CommandError", ""},
      {R"("x")", "invalid type: string \"x\", expected adjacently tagged enum CommandError", ""},
      {R"({"error":5,"data":{}})", "expected value", "invalid type: integer `5`, expected string or map"},
      {R"({"error":{},"data":{}})", "expected value", "invalid value: map, expected map with a single key"},
      {R"([6,{}])", "invalid type: integer `6`, expected variant identifier",
       "invalid value: integer `6`, expected variant index 0 <= i < 6"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_error(c.text), c.on_text) << c.text;
    EXPECT_EQ(buffered_error(c.text), c.on_buffered.empty() ? c.on_text : c.on_buffered) << c.text;
  }
  EXPECT_EQ(text_error(R"({"error":"internal","error":"internal","data":{}})"), "duplicate field `error`");
  EXPECT_EQ(text_error(R"({"error":"internal","data":{"message":"a","message":"b"}})"), "duplicate field `message`");
}

}  // namespace command_error_json_test
}  // namespace velk::core::value
