// The sharing wire's request and reply, the bare envelope, and the shapes of a desk's request.
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/report_rows.hpp"
#include "core/protocol/wire.hpp"

#include <gtest/gtest.h>

#include "core/json/parsed_value.hpp"

#include "core/protocol/command_facts.hpp"
#include "core/protocol/command_shape.hpp"
#include "core/protocol/protocol_roads_testing.hpp"

namespace velk::core::protocol {
namespace wire_test {

using testing::without_position;

TEST(Wire, RequestAndReplyRoundTrip) {
  Request request{7, Command::make<kinds::drop_field>({"orders", "qty"})};
  const std::string text = R"({"id":7,"command":{"command":"drop_field","args":{"table":"orders","field":"qty"}}})";
  EXPECT_EQ(json::to_text(request), text);
  EXPECT_EQ(json::byte_count(request), text.size());
  EXPECT_EQ(json::from_text<Request>(text), request);
  // A desk builds some requests as a value: "args" first there.
  EXPECT_EQ(json::content_text(*json::to_parsed_value(request)),
            R"({"command":{"args":{"field":"qty","table":"orders"},"command":"drop_field"},"id":7})");
  EXPECT_EQ(json::from_text<Request>(json::content_text(*json::to_parsed_value(request))), request);

  Reply ok{7, ReplyResult{Response::make<ResponseKind::done>()}};
  EXPECT_EQ(json::to_text(ok), R"({"id":7,"result":{"Ok":{"response":"done"}}})");
  EXPECT_EQ(json::from_text<Reply>(json::to_text(ok)), ok);
  Reply err{8, ReplyResult{CommandError::internal("x")}};
  EXPECT_EQ(json::to_text(err), R"({"id":8,"result":{"Err":{"error":"internal","data":{"message":"x"}}}})");
  EXPECT_EQ(json::from_text<Reply>(json::to_text(err)), err);
  Reply pushed{0, ReplyResult{Response::make<ResponseKind::news>({12, false, {}})}};
  EXPECT_EQ(json::from_text<Reply>(json::to_text(pushed)), pushed);
}

TEST(Wire, ReplyResultHoldsExactlyOneMember) {
  EXPECT_EQ(without_position(testing::wire_refusal<Reply>(R"({"id":1,"result":{"Ok":{"response":"done"},"x":1}})")),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(without_position(testing::wire_refusal<Reply>(R"({"id":1,"result":"Ok"})")),
            "invalid type: string \"Ok\", expected enum Result");
  EXPECT_EQ(without_position(testing::wire_refusal<Reply>(R"({"id":1,"result":{"Fine":{}}})")),
            "unknown variant `Fine`, expected `Ok` or `Err`");
  EXPECT_EQ(without_position(testing::wire_refusal<Reply>(R"({"id":1})")), "missing field `result`");
}

TEST(Wire, AnUnreadableRequestStillGivesItsNumber) {
  const std::string body = R"({"id":5,"command":{"command":"no_such_command","args":{}}})";
  EXPECT_FALSE(json::from_text<Request>(body));
  auto envelope = json::from_text<Envelope>(body);
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->id, 5u);
  EXPECT_TRUE(json::from_text<Envelope>(R"({"command":[1,{"a":null}],"id":6})"));
  EXPECT_EQ(without_position(testing::wire_refusal<Envelope>(R"({"id":5})")), "missing field `command`");
  EXPECT_FALSE(json::from_text<Envelope>(R"({"id":5,"command":1} x)"));
  // Duplicate "command" inside the request: refused as a Request, answered by its number.
  const std::string twice = R"({"id":9,"command":{"command":"ping","command":"ping","args":{"token":"x"}}})";
  EXPECT_FALSE(json::from_text<Request>(twice));
  EXPECT_EQ(json::from_text<Envelope>(twice)->id, 9u);
  auto answer = unknown_command_error();
  EXPECT_EQ(command_error_text(answer),
            "invalid request: The computer sharing this database runs an older Velkora, which can't do that yet. "
            "Update it first.");
  EXPECT_EQ(std::get<command_error::Invalid>(answer.kind).said->key, "net.unknownCommand");
}

RequestShape shape_of(std::string_view text) {
  auto s = request_shape_from_text(text);
  EXPECT_TRUE(s) << text << ": " << (s ? "" : s.error().text());
  return s ? *s : RequestShape{};
}

TEST(CommandShape, NotesWhatTheRequestCarried) {
  auto s = shape_of(R"({"id":1,"command":{"command":"set_field_default","args":{"table":"t","field":"f"}}})");
  EXPECT_EQ(s.command.command, "set_field_default");
  EXPECT_FALSE(s.command.args.counts);
  EXPECT_TRUE(shape_of(R"({"command":{"command":"set_field_default","args":{"counts":null}}})").command.args.counts);
  EXPECT_TRUE(shape_of(R"({"command":{"args":{"counts":{"start":1,"step":1}},"command":"set_field_default"}})")
                  .command.args.counts);
  auto form =
      shape_of(R"({"command":{"command":"save_form","args":{"form":null,"rename_from":"x","table":[1,{"a":2}]}}})");
  EXPECT_FALSE(form.command.args.form);
  auto bare = shape_of(R"({"command":{"command":"save_form"}})");
  EXPECT_EQ(bare.command.command, "save_form");
  EXPECT_EQ(bare.command.args, ArgsShape{});
  auto typed =
      shape_of(R"({"command":{"command":"check_field_type","args":{"field_type":{"kind":"decimal","scale":2}}}})");
  ASSERT_TRUE(typed.command.args.field_type);
  EXPECT_EQ(typed.command.args.field_type->kind, "decimal");
  EXPECT_FALSE(typed.command.args.field_type->currency);
  EXPECT_TRUE(shape_of(R"({"command":{"command":"x","args":{"field_type":{"kind":"decimal","currency":null}}}})")
                  .command.args.field_type->currency);
  EXPECT_FALSE(shape_of(R"({"command":{"command":"x","args":{"field_type":null}}})").command.args.field_type);
  auto rules = shape_of(
      R"({"command":{"command":"set_field_rules","args":{"rules":[{"rule":"one_of","values":["a"]},{"rule":"one_of","values":["b"],"several":true},["one_of",[]]]}}})");
  ASSERT_TRUE(rules.command.args.rules);
  ASSERT_EQ(rules.command.args.rules->size(), 3u);
  EXPECT_FALSE((*rules.command.args.rules)[0].several);
  EXPECT_TRUE((*rules.command.args.rules)[1].several);
  EXPECT_TRUE((*rules.command.args.rules)[2].several);
  EXPECT_FALSE((*rules.command.args.rules)[2].from);
  // The positional forms.
  EXPECT_EQ(json::from_text<CommandShape>(R"(["save_find"])")->command, "save_find");
  EXPECT_EQ(json::from_text<FieldTypeShape>(R"(["decimal",null])"), (FieldTypeShape{"decimal", Presence{true}}));
  EXPECT_EQ(json::from_text<FieldTypeShape>("{}"), FieldTypeShape{});
  EXPECT_EQ(json::from_text<RuleShape>(R"({"several":true})"), (RuleShape{"", Presence{true}, Presence{}}));
}

// The host drops these errors and runs the request as decoded.
TEST(CommandShape, AShapeThatCannotBeReadGivesNoShape) {
  const std::string unreadable[] = {
      R"({"command":{"command":5}})",
      R"({"command":{"command":"save_form","args":{},"args":{}}})",
      R"({"command":["save_form",{},1]})",
      R"({"command":{"command":"check_field_type","args":{"field_type":{"kind":7}}}})",
      R"({"command":{"command":"set_field_rules","args":{"rules":[null]}}})",
      R"({"command":{"command":"set_field_rules","args":{"rules":[{"rule":null}]}}})",
      R"({"command":{"command":"set_field_rules","args":{"rules":[["one_of",1,2,3]]}}})",
      R"({"command":{"command":"x","args":{"field_type":{"kind":"a","kind":"b"}}}})",
      R"({"command":null})",
      R"({"command":{"command":"x"}} trailing)",
  };
  for (const std::string& text : unreadable) {
    auto checked = shape_for_desk_check(text);
    ASSERT_FALSE(checked) << text;
    EXPECT_EQ(checked.error(), unknown_command_error()) << text;
  }
  EXPECT_TRUE(shape_for_desk_check(R"({"id":3,"command":{"command":"save_find","args":{"table":"t"}}})"));
  EXPECT_NE(command_facts(kinds::run_report).desk, DeskReading::none);
  EXPECT_EQ(command_facts(kinds::add_field).desk, DeskReading::none);
}

}  // namespace wire_test
}  // namespace velk::core::protocol
