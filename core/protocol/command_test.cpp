// A Command's own members across kinds: copying, moving, assigning and comparing go through each kind's
// members, so a command that changes kind must let the old record go and hold the new one whole.
#include "core/protocol/command.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>

#include "core/protocol/catalogue/database_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "core/protocol/kind_holder_testing.hpp"

namespace velk::core::protocol {
namespace command_test {

// Long enough that the texts live on the heap, so a record copied or freed twice shows.
const std::string long_name = "t_" + std::string(64, 'x');

Command described(const std::string& table) { return Command::make<kinds::describe_table>({table}); }
Command renamed(const std::string& table) {
  return Command::make<kinds::rename_table>({table, "People of " + std::string(40, 'y')});
}

TEST(Command, DefaultOnlyAsks) {
  const Command c;
  EXPECT_EQ(c.kind(), kinds::describe_database);
  EXPECT_EQ(c.name(), "describe_database");
}

TEST(Command, KindsOfOneRecordStayApart) {
  // describe_table and drop_table carry the same record.
  EXPECT_EQ(described(long_name), described(long_name));
  EXPECT_NE(described(long_name), Command::make<kinds::drop_table>({long_name}));
  EXPECT_NE(described(long_name), described("t_other"));
  EXPECT_NE(described(long_name), Command::make<kinds::list_tables>());
}

TEST(Command, CopiesAndMovesAcrossKinds) {
  struct Case {
    const char* what;
    Command into;
    Command from;
  };
  const Case cases[] = {
      {"a record over a unit", Command::make<kinds::list_tables>(), renamed(long_name)},
      {"a unit over a record", renamed(long_name), Command::make<kinds::list_tables>()},
      {"a record over another kind's record", described(long_name), renamed(long_name + "2")},
      {"a record over the same kind", renamed("t_a"), renamed(long_name)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::expect_copies_and_moves_hold(c.into, c.from);
  }
}

TEST(Command, AssignedToItselfKeepsItsArguments) { testing::expect_assigned_to_itself_keeps(renamed(long_name)); }

TEST(Command, EmplacedTakesTheNewKindWithEmptyArguments) {
  Command c = renamed(long_name);
  auto& args = c.emplace<kinds::describe_table>();
  EXPECT_EQ(c.kind(), kinds::describe_table);
  EXPECT_EQ(std::string(args.table), "");
  EXPECT_EQ(c.args_if<kinds::rename_table>(), nullptr);
  EXPECT_NE(c.args_if<kinds::describe_table>(), nullptr);
}

TEST(Command, ArgumentsOfAnotherKindAreRefused) {
  const Command c = renamed(long_name);
  EXPECT_EQ(std::string(c.args<kinds::rename_table>().table), long_name);
  EXPECT_THROW((void)c.args<kinds::describe_table>(), std::bad_variant_access);
}

}  // namespace command_test
}  // namespace velk::core::protocol
