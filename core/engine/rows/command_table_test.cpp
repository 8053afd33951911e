// The command table walked row by row under full rights, an administrator, a reader and a suspended account.
#include "core/engine/rows/command_rows.hpp"
#include "core/engine/rows/command_gates.hpp"
#include "core/protocol/catalogue/people_rows.hpp"
#include "core/protocol/catalogue/query_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/report_rows.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"

#include <set>

#include <fmt/format.h>

#include "core/engine/engine_testing.hpp"
#include "core/engine/handlers/handler_table.hpp"
#include "core/protocol/command_facts.hpp"

namespace velk::core::engine {
namespace command_table_test {

using testing::EngineFixture;
using testing::said_key;

constexpr std::size_t count(auto pick) { return command_table_detail::count_if(pick); }

TEST(CommandTable, DerivedSetsHoldForEveryRow) {
  for (ClassKind cls : {ClassKind::Open, ClassKind::ReadTable, ClassKind::ChangeTable, ClassKind::Schema,
                        ClassKind::TypeCheck, ClassKind::Styles, ClassKind::Administer}) {
    EXPECT_GT(count([cls](const CommandRow& r) { return r.cls == cls; }), 0u) << "a rights class no row has";
  }
  for (const CommandRow& r : command_table) {
    SCOPED_TRACE(std::string(command_name(r.kind)));
    const bool changing_class =
        r.cls == ClassKind::ChangeTable || r.cls == ClassKind::Schema || r.cls == ClassKind::Styles;
    const bool maintenance_kind = r.kind == kinds::enter_maintenance || r.kind == kinds::leave_maintenance;
    EXPECT_EQ(r.held, changing_class && !maintenance_kind);
    const bool people_daily = r.kind == kinds::create_user || r.kind == kinds::grant || r.kind == kinds::grant_app;
    EXPECT_EQ(r.daily, changing_class || people_daily);
    const bool extra_checkpoint =
        std::set<CommandKind>{kinds::set_password,  kinds::set_own_password, kinds::set_user_active,
                              kinds::set_user_role, kinds::delete_user,      kinds::revoke_device,
                              kinds::delete_report, kinds::pin_report,       kinds::unpin_report,
                              kinds::delete_query,  kinds::pin_query,        kinds::unpin_query}
            .contains(r.kind);
    const bool in_memory = r.kind == kinds::lock_record || r.kind == kinds::unlock_record;
    EXPECT_EQ(r.checkpoint, (r.daily && !in_memory) || extra_checkpoint);
    if (r.notice != FrameNotice::none) {
      EXPECT_TRUE(r.checkpoint);
    }
    // A command that only reads announces no change; people's news comes from administering them.
    if (r.notice != FrameNotice::none) {
      EXPECT_TRUE(r.cls != ClassKind::Open && r.cls != ClassKind::ReadTable && r.cls != ClassKind::TypeCheck);
    }
    if (r.notice == FrameNotice::people_changed) EXPECT_EQ(r.cls, ClassKind::Administer);
    // A desk's request read again only when its table may be seen names that table to the gate.
    if (command_facts(r.kind).desk == DeskReading::again_if_visible) {
      EXPECT_TRUE(r.cls == ClassKind::ReadTable || r.cls == ClassKind::ChangeTable);
    }
    // One read transaction holds a command only when the command writes nothing.
    if (command_facts(r.kind).snapshot != SnapshotUse::none) {
      EXPECT_EQ(r.cls, ClassKind::ReadTable);
      EXPECT_FALSE(r.checkpoint);
      EXPECT_EQ(r.notice, FrameNotice::none);
    }
  }
}

// A command of the kind with its arguments defaulted and `table` pointing at the fixture's table.
template <std::size_t I>
Command sample_command() {
  CommandArgsOf<static_cast<CommandKind>(I)> args{};
  if constexpr (requires { args.table = std::string(); }) args.table = "t_people";
  return Command::make<static_cast<CommandKind>(I)>(std::move(args));
}
template <std::size_t... I>
std::array<Command (*)(), sizeof...(I)> sample_makers(std::index_sequence<I...>) {
  return {&sample_command<I>...};
}
const auto samples = sample_makers(std::make_index_sequence<command_kind_count>{});

bool names_table(const Command& c) { return !classify_command(c).table.empty(); }

std::string expected_refusal(ClassKind cls, bool table_known) {
  switch (cls) {
    case ClassKind::Open: return "";
    case ClassKind::ReadTable: return table_known ? "" : "denied.read";
    case ClassKind::ChangeTable: return "denied.change";
    case ClassKind::Schema:
    case ClassKind::TypeCheck: return "denied.schema";
    case ClassKind::Styles: return "denied.styles";
    case ClassKind::Administer: return "denied.administer";
  }
  return "?";
}

// Writing a file on the computer that holds the database is for that computer's own window.
bool at_host_only(CommandKind kind) { return kind == kinds::export_csv; }

bool is_denied(const Answer& a) { return !a && std::holds_alternative<command_error::Denied>(a.error().kind); }

TEST_F(EngineFixture, EveryRowUnderFourCallers) {
  for (const CommandRow& row : command_table) {
    SetUp();  // a fresh file: the working schema commands change or drop the fixture's table
    const Command c = samples[static_cast<std::size_t>(row.kind)]();
    SCOPED_TRACE(std::string(c.name()));
    EXPECT_EQ(classify_command(c).kind, row.cls);

    for (const Caller* who : {&testing::full_caller, &testing::admin_caller}) {
      const Answer a = run(*who, c);
      if (a) {
        EXPECT_EQ(a->name(), response_name(row.answer)) << who->name << ": a success answers the row's kind";
      }
      if (at_host_only(row.kind) && !who->full_rights) {
        EXPECT_EQ(said_key(a), "denied.exportAtHost") << who->name;
      } else {
        EXPECT_FALSE(is_denied(a)) << who->name << ": " << said_key(a);
      }
      engine->maintenance.reset();
      engine->locks.clear();
    }

    const Answer gone = run(testing::suspended_caller, c);
    EXPECT_EQ(said_key(gone), "denied.accountGone");

    const Answer read = run(testing::reader_caller, c);
    const std::string want = expected_refusal(row.cls, names_table(c));
    if (want.empty() && at_host_only(row.kind)) {
      EXPECT_EQ(said_key(read), "denied.exportAtHost");
    } else if (want.empty()) {
      EXPECT_FALSE(is_denied(read)) << said_key(read);
    } else {
      EXPECT_EQ(said_key(read), want);
    }
    engine->maintenance.reset();
  }
}

TEST_F(EngineFixture, EveryRowUnderAnotherCallersMaintenance) {
  for (const CommandRow& row : command_table) {
    SetUp();  // a fresh file: the working schema commands change or drop the fixture's table
    const Command c = samples[static_cast<std::size_t>(row.kind)]();
    SCOPED_TRACE(std::string(c.name()));
    engine->maintenance = MaintenanceHolder{"Ada Admin", false, 10};
    const std::uint64_t seq = engine->notice_seq;
    const int purges_before = purges;
    today += 1;
    const Answer a = run(testing::full_caller, c);
    EXPECT_EQ(said_key(a) == "maintenance.closed", row.held);
    if (row.held) {
      EXPECT_EQ(engine->notice_seq, seq) << "a held command publishes nothing";
      EXPECT_EQ(purges, purges_before) << "nor purges";
    } else {
      EXPECT_EQ(purges - purges_before, row.daily ? 1 : 0);
    }
    engine->maintenance.reset();
    engine->locks.clear();
  }
}

}  // namespace command_table_test
}  // namespace velk::core::engine
