// The command catalogue: its kinds in wire order, their names and which take no arguments.
#include "core/protocol/catalogue/database_rows.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/message_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/command.hpp"
#include "core/protocol/command_catalogue.hpp"
#include "core/protocol/command_json.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace velk::core::protocol {
namespace command_catalogue_test {

std::string camel(std::string_view snake) {
  std::string out;
  bool up = true;
  for (char c : snake) {
    if (c == '_') {
      up = true;
    } else {
      out += up ? static_cast<char>(c - 'a' + 'A') : c;
      up = false;
    }
  }
  return out;
}

TEST(CommandCatalogue, NamesAreUniqueSnakeCaseWithCamelVariants) {
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < command_kind_count; ++i) {
    std::string_view name = command_names[i];
    EXPECT_TRUE(seen.insert(name).second) << name;
    EXPECT_GE(name.size(), 4u) << name;
    EXPECT_LE(name.size(), 20u) << name;
    EXPECT_EQ(command_variant_names[i], camel(name));
  }
}

TEST(CommandCatalogue, KeepsTheWireOrder) {
  EXPECT_EQ(command_name(kinds::ping), "ping");
  EXPECT_EQ(static_cast<int>(kinds::add_field), 7);
  EXPECT_EQ(static_cast<int>(kinds::set_field_rules), 15);
  EXPECT_EQ(static_cast<int>(kinds::set_field_default), 19);
  EXPECT_EQ(static_cast<int>(kinds::check_field_type), 32);
  EXPECT_EQ(static_cast<int>(kinds::change_field_type), 33);
  EXPECT_EQ(static_cast<int>(kinds::commit_edit), 80);
  EXPECT_EQ(command_name(kinds::read_original), "read_original");
  EXPECT_EQ(static_cast<int>(kinds::read_original), 108);
}

// A kind takes no arguments exactly when its request is written without "args", and either way its
// written request reads back as the same command.
template <std::size_t... I>
void expect_units_written_without_args(std::index_sequence<I...>) {
  (
      [] {
        const Command c = Command::make<static_cast<CommandKind>(I)>();
        std::string text;
        ASSERT_TRUE(write_command(c, text)) << c.name();
        EXPECT_EQ(command_is_unit(c.kind()), !text.contains("\"args\"")) << text;
        auto back = command_from_text(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, c) << text;
      }(),
      ...);
}

TEST(CommandCatalogue, KindsWithoutArgumentsAreWrittenWithoutThem) {
  expect_units_written_without_args(std::make_index_sequence<command_kind_count>{});
}

TEST(CommandCatalogue, KindsOfOneShapeShareTheirRecord) {
  auto drop = Command::make<kinds::drop_field>({"orders", "qty"});
  auto usage = Command::make<kinds::field_usage>({"orders", "qty"});
  EXPECT_EQ(drop.kind(), kinds::drop_field);
  EXPECT_EQ(drop.args<kinds::drop_field>(), usage.args<kinds::field_usage>());
  EXPECT_NE(drop, usage);  // the same members under two kinds are two commands
  EXPECT_EQ(drop.args_if<kinds::field_usage>(), nullptr);
}

}  // namespace command_catalogue_test
}  // namespace velk::core::protocol
