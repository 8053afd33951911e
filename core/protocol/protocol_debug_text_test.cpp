// Debug texts name the record and its members; passwords never appear in them or in error texts.
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/people_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "core/protocol/protocol_debug_text.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/protocol/command_json.hpp"

namespace velk::core::protocol {
namespace debug_text_test {

TEST(DebugText, NamesTheVariantAndItsMembers) {
  EXPECT_EQ(debug_text(Command::make<kinds::drop_field>({"t", "f"})),
            R"(Command::DropField { table: "t", field: "f" })");
  EXPECT_EQ(debug_text(Command::make<kinds::list_tables>()), "Command::ListTables");
  EXPECT_EQ(debug_text(Command::make<kinds::set_table_folder>({"t", std::nullopt})),
            R"(Command::SetTableFolder { table: "t", folder: None })");
  EXPECT_EQ(
      debug_text(Command::make<kinds::check_field_type>({"t", "f", field_type::Text{5}, {}, false})),
      R"(Command::CheckFieldType { table: "t", field: "f", field_type: Text { max_len: Some(5) }, formula: None, keep_values: false })");
  EXPECT_EQ(debug_text(Response::make<ResponseKind::pong>({"x"})), R"(Response::Pong(Pong { token: "x" }))");
  EXPECT_EQ(debug_text(Response::make<ResponseKind::done>()), "Response::Done");
  EXPECT_EQ(debug_text(Response::make<ResponseKind::ids>({1, 2})), "Response::Ids([1, 2])");
  EXPECT_EQ(debug_text(CommandError::not_found("t")), R"(CommandError::NotFound { what: "t", said: None })");
}

TEST(DebugText, PasswordsNeverShow) {
  const std::string secret = "correct horse battery";
  const Command commands[] = {
      Command::make<kinds::create_user>({"ann", "Ann", PasswordText(secret), "Clerk"}),
      Command::make<kinds::set_password>({4, PasswordText(secret)}),
      Command::make<kinds::set_own_password>({PasswordText(secret), PasswordText(secret + "2")}),
  };
  for (const Command& c : commands) {
    std::string text = debug_text(c);
    EXPECT_EQ(text.find("horse"), std::string::npos) << text;
    EXPECT_NE(text.find("<password>"), std::string::npos) << text;
  }
  EXPECT_EQ(debug_text(commands[1]), "Command::SetPassword { user_id: 4, password: <password> }");
  // Every other way of printing the wrapper shows the mark too.
  std::ostringstream out;
  out << PasswordText(secret);
  EXPECT_EQ(out.str(), "<password>");
  EXPECT_EQ(fmt::format("{}", PasswordText(secret)), "<password>");
  // The request itself still carries the password to the engine.
  std::string wire;
  ASSERT_TRUE(write_command(commands[1], wire));
  EXPECT_EQ(wire, R"({"command":"set_password","args":{"user_id":4,"password":"correct horse battery"}})");
  EXPECT_EQ(command_from_text(wire), commands[1]);
  // A refusal of a request quotes no member value of a password: it names keys and types only.
  auto refused =
      command_from_text(R"({"command":"set_password","args":{"password":"correct horse battery","user_id":"x"}})");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text().find("horse"), std::string::npos);
}

}  // namespace debug_text_test
}  // namespace velk::core::protocol
