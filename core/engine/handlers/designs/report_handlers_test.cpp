// Saved reports and pins through the engine on a real file: saving with its checks, listing
// order, renames carried through pins and steps, deletes that take the pin along, and the gates
// on the table of the report already stored under a name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine/engine_testing.hpp"
#include "core/json/json.hpp"
#include "core/protocol/catalogue/report_rows.hpp"
#include "core/query/query_pins.hpp"

namespace velk::core::engine {
namespace report_handlers_test {

namespace t = velk::core::testing;

using Names = std::vector<std::string>;

// May read People, and change Orders only.
const Caller orders_clerk{"Olga Orders", 14, false, false};

Report list_report(std::string name, std::string table = "t_people", std::string field = "name") {
  Report r;
  r.name = std::move(name);
  r.table = std::move(table);
  r.layout = layout::List{{ReportColumn{std::nullopt, std::move(field), std::nullopt, 3}}, std::nullopt, {}};
  return r;
}

Step print_step(std::string name) { return step::PrintReport{std::move(name)}; }

struct ReportCommands : t::EngineFixture {
  const Connection& db() { return engine->database.connection; }

  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(db().exec(
        "CREATE TABLE t_orders (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
        "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, who TEXT, "
        "balance INTEGER);"
        "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_orders', 'Orders');"
        "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
        " ('t_orders', 'who', 'Who', 'text', '{\"kind\":\"text\"}', 1),"
        " ('t_orders', 'balance', 'Balance', 'integer', '{\"kind\":\"integer\"}', 2);"
        "INSERT INTO _sys_roles (id, name, is_admin) VALUES (5, 'Orders clerk', 0);"
        "INSERT INTO _sys_permissions (role_id, table_ident, can_read) VALUES (5, 't_people', 1);"
        "INSERT INTO _sys_permissions (role_id, table_ident, can_read, can_create, can_update, field_access) VALUES"
        " (5, 't_orders', 1, 1, 1, '{\"balance\":\"hidden\"}');"
        "INSERT INTO _sys_users (id, login, display_name, is_active) VALUES (14, 'olga', 'Olga Orders', 1);"
        "INSERT INTO _sys_user_roles (user_id, role_id) VALUES (14, 5);"));
  }

  Answer save(Report r, std::optional<std::string> folder = std::nullopt,
              std::optional<std::string> rename_from = std::nullopt, const Caller& who = t::full_caller) {
    return run(who, Command::make<kinds::save_report>({std::move(r), std::move(folder), std::move(rename_from)}));
  }
  Answer remove(std::string name, const Caller& who = t::full_caller) {
    return run(who, Command::make<kinds::delete_report>({std::move(name)}));
  }
  Answer pin(std::string name, const Caller& who = t::full_caller) {
    return run(who, Command::make<kinds::pin_report>({std::move(name)}));
  }
  Answer unpin(std::string name, const Caller& who = t::full_caller) {
    return run(who, Command::make<kinds::unpin_report>({std::move(name)}));
  }
  Names board(const Answer& a) {
    EXPECT_TRUE(a) << (a ? "" : command_error_text(a.error()));
    return a ? t::data_of<ResponseKind::pins>(*a).reports : Names{};
  }
  Names board(const Caller& who = t::full_caller) { return board(run(who, Command::make<kinds::list_pins>({}))); }
  Names names(const Caller& who = t::full_caller) {
    auto a = run(who, Command::make<kinds::list_reports>({}));
    EXPECT_TRUE(a) << (a ? "" : command_error_text(a.error()));
    Names out;
    if (a) {
      for (const SavedReport& r : t::data_of<ResponseKind::reports>(*a)) out.push_back(r.report.name);
    }
    return out;
  }
  std::string column(std::string_view sql, std::string_view name) {
    return db().first_text(sql, name)->value_or("(none)");
  }
  void put(std::string_view sql) { ASSERT_TRUE(db().exec(sql)) << sql; }
};

TEST_F(ReportCommands, SavingTrimsRefusesTakenNamesAndStoresNothingOnRefusal) {
  auto saved = save(list_report("  By name "), std::string("   "));
  ASSERT_TRUE(saved) << command_error_text(saved.error());
  EXPECT_EQ(t::data_of<ResponseKind::report>(*saved).name, "By name");
  EXPECT_EQ(column("SELECT coalesce(folder, '(null)') FROM _sys_reports WHERE name = ?1", "By name"), "(null)");
  EXPECT_EQ(t::said_key(save(list_report("By name"))), "design.reportTaken");
  EXPECT_EQ(t::said_key(save(list_report("New"), std::nullopt, std::string(" Nowhere "))), "design.noReportKept");
  EXPECT_EQ(t::said_key(save(list_report("Gone field", "t_people", "gone"))), "design.reportFieldGone");
  auto no_table = save(list_report("X", "t_missing"));
  ASSERT_FALSE(no_table);
  EXPECT_EQ(no_table.error().name(), "not_found");
  // A rename_from of spaces only is a new save; names differing in case are two reports.
  ASSERT_TRUE(save(list_report("by name"), std::nullopt, std::string("  ")));
  EXPECT_EQ(names(), (Names{"By name", "by name"}));
}

TEST_F(ReportCommands, OverwriteKeepsCreatedAtAndListsUnfiledFirstThenFolders) {
  ASSERT_TRUE(save(list_report("b")));
  ASSERT_TRUE(save(list_report("A")));
  ASSERT_TRUE(save(list_report("in Y"), std::string("Y")));
  ASSERT_TRUE(save(list_report("in x"), std::string(" x ")));
  EXPECT_EQ(names(), (Names{"A", "b", "in x", "in Y"}));
  put("UPDATE _sys_reports SET created_at = '2000-01-01', updated_at = '2000-01-01' WHERE name = 'A'");
  ASSERT_TRUE(save(list_report("A"), std::string("x"), std::string("A")));
  EXPECT_EQ(column("SELECT created_at FROM _sys_reports WHERE name = ?1", "A"), "2000-01-01");
  EXPECT_NE(column("SELECT updated_at FROM _sys_reports WHERE name = ?1", "A"), "2000-01-01");
  EXPECT_EQ(column("SELECT folder FROM _sys_reports WHERE name = ?1", "A"), "x");
}

TEST_F(ReportCommands, ARenameCarriesPinsAndStepsButNotOtherCases) {
  ASSERT_TRUE(save(list_report("A")));
  ASSERT_TRUE(save(list_report("a")));
  ASSERT_TRUE(pin("A"));
  Form form{"F", 96, {item::Button{"Go", {}, {print_step("A"), print_step("a")}}}};
  ASSERT_TRUE(db().run("INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_orders', 'F', ?1)",
                       json::to_text(form)));
  Macro macro{"M", {print_step("A")}, std::nullopt};
  ASSERT_TRUE(db().run("INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t_people', 'M', ?1)",
                       json::to_text(macro)));
  Report certificate = list_report("Cert");
  certificate.layout = layout::Certificate{Form{"Cert", 96, {item::Button{"Print", {}, {print_step("A")}}}}};
  ASSERT_TRUE(save(certificate)) << "certificate";

  // Renaming onto a name that is held changes nothing.
  EXPECT_EQ(t::said_key(save(list_report("a"), std::nullopt, std::string("A"))), "design.reportTaken");
  EXPECT_EQ(board(), (Names{"A"}));

  ASSERT_TRUE(save(list_report("B"), std::nullopt, std::string("A")));
  EXPECT_EQ(board(), (Names{"B"}));
  EXPECT_EQ(*read_pin_list(db(), report_pin_key), (Names{"B"}));
  Form after = *json::from_text<Form>(column("SELECT definition FROM _sys_forms WHERE name = ?1", "F"));
  const auto& steps = std::get<item::Button>(after.items[0]).steps;
  EXPECT_EQ(std::get<step::PrintReport>(steps[0].kind()).name, "B");
  EXPECT_EQ(std::get<step::PrintReport>(steps[1].kind()).name, "a");
  Macro m = *json::from_text<Macro>(column("SELECT definition FROM _sys_macros WHERE name = ?1", "M"));
  EXPECT_EQ(std::get<step::PrintReport>(m.steps[0].kind()).name, "B");
  Report c = *json::from_text<Report>(column("SELECT definition FROM _sys_reports WHERE name = ?1", "Cert"));
  const auto& printed = std::get<item::Button>(std::get<layout::Certificate>(c.layout).form.items[0]).steps;
  EXPECT_EQ(std::get<step::PrintReport>(printed[0].kind()).name, "B");
}

TEST_F(ReportCommands, DeletingTakesThePinAlongAndAnUnknownNameIsDone) {
  ASSERT_TRUE(save(list_report("A")));
  ASSERT_TRUE(pin("A"));
  ASSERT_TRUE(remove("Nobody"));
  ASSERT_TRUE(remove("A"));
  EXPECT_EQ(*read_pin_list(db(), report_pin_key), Names{});
  ASSERT_TRUE(save(list_report("A")));
  EXPECT_EQ(board(), Names{});
}

TEST_F(ReportCommands, DeleteAndPinUpkeepFailTogether) {
  ASSERT_TRUE(save(list_report("A")));
  ASSERT_TRUE(pin("A"));
  engine->schema_settings.fault = [](std::size_t, std::string_view what) { return what == "pins"; };
  EXPECT_FALSE(remove("A"));
  engine->schema_settings.fault = {};
  EXPECT_EQ(names(), (Names{"A"}));
  EXPECT_EQ(board(), (Names{"A"}));
}

TEST_F(ReportCommands, PinsKeepTheirOrderAndRefuseWhatIsNotSaved) {
  for (const char* n : {"A", "B", "C"}) ASSERT_TRUE(save(list_report(n)));
  ASSERT_TRUE(pin("A"));
  ASSERT_TRUE(pin("B"));
  EXPECT_EQ(board(pin("C")), (Names{"A", "B", "C"}));
  EXPECT_EQ(board(pin("C")), (Names{"A", "B", "C"}));
  ASSERT_TRUE(unpin("B"));
  EXPECT_EQ(board(pin("B")), (Names{"A", "C", "B"}));
  EXPECT_EQ(board(unpin("Z")), (Names{"A", "C", "B"}));
  EXPECT_EQ(t::said_key(pin("a")), "design.noReportToPin");
}

TEST_F(ReportCommands, DamagedRowsAndPinListsAreSkippedAndRepaired) {
  ASSERT_TRUE(save(list_report("A")));
  put("INSERT INTO _sys_meta (key, value) VALUES ('pinned_reports', 'not json') "
      "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  EXPECT_EQ(board(), Names{});
  EXPECT_EQ(board(pin("A")), (Names{"A"}));
  EXPECT_EQ(*read_pin_list(db(), report_pin_key), (Names{"A"}));

  put("INSERT INTO _sys_reports (name, definition) VALUES ('Broken', '{\"name\":')");
  put("UPDATE _sys_meta SET value = '[\"A\",\"Broken\"]' WHERE key = 'pinned_reports'");
  EXPECT_EQ(names(), (Names{"A"}));
  EXPECT_EQ(board(), (Names{"A"}));
  EXPECT_EQ(t::said_key(pin("Broken")), "design.noReportToPin");
  EXPECT_EQ(t::said_key(save(list_report("Broken"))), "design.reportTaken");
  ASSERT_TRUE(remove("Broken"));
  ASSERT_TRUE(save(list_report("Broken")));
}

TEST_F(ReportCommands, TheStoredReportsTableIsGatedTooBeforeAnythingIsWritten) {
  ASSERT_TRUE(save(list_report("People list")));
  ASSERT_TRUE(pin("People list"));
  // Olga may change Orders, not People: she can neither delete, overwrite nor rename the report.
  EXPECT_EQ(t::said_key(remove("People list", orders_clerk)), "denied.change");
  EXPECT_EQ(t::said_key(save(list_report("People list", "t_orders", "who"), std::nullopt, std::string("People list"),
                             orders_clerk)),
            "denied.change");
  EXPECT_EQ(t::said_key(save(list_report("People list", "t_orders", "who"), std::nullopt, std::nullopt, orders_clerk)),
            "denied.change");
  EXPECT_EQ(
      t::said_key(save(list_report("Mine", "t_orders", "who"), std::nullopt, std::string("People list"), orders_clerk)),
      "denied.change");
  EXPECT_EQ(names(), (Names{"People list"}));
  EXPECT_EQ(column("SELECT json_extract(definition, '$.table') FROM _sys_reports WHERE name = ?1", "People list"),
            "t_people");
  EXPECT_EQ(board(), (Names{"People list"}));
  // Her own reports she keeps as she likes; reading People lets her pin the report.
  ASSERT_TRUE(save(list_report("Mine", "t_orders", "who"), std::nullopt, std::nullopt, orders_clerk));
  ASSERT_TRUE(remove("Mine", orders_clerk));
  EXPECT_EQ(board(unpin("People list", orders_clerk)), Names{});
}

TEST_F(ReportCommands, ListsAndBoardsKeepToTheTablesTheCallerReads) {
  ASSERT_TRUE(save(list_report("Orders list", "t_orders", "who")));
  ASSERT_TRUE(save(list_report("People list")));
  ASSERT_TRUE(pin("Orders list"));
  ASSERT_TRUE(pin("People list"));
  EXPECT_EQ(names(t::reader_caller), (Names{"People list"}));
  EXPECT_EQ(board(t::reader_caller), (Names{"People list"}));
  EXPECT_EQ(board(), (Names{"Orders list", "People list"}));
  EXPECT_EQ(t::said_key(pin("Orders list", t::reader_caller)), "denied.read");
}

TEST_F(ReportCommands, ACertificateCarryingAVariableIsRefused) {
  Report certificate = list_report("Cert");
  certificate.layout =
      layout::Certificate{Form{"Cert", 96, {item::Button{"Set", {}, {step::SetField{"_var_x", "1"}}}}}};
  EXPECT_EQ(t::said_key(save(certificate)), "variable.printed");
  certificate.layout = layout::Certificate{Form{"Cert", 96, {item::Button{"Print", {}, {print_step("Nowhere")}}}}};
  EXPECT_EQ(t::said_key(save(certificate)), "design.stepNoReport");
  EXPECT_EQ(names(), Names{});
}

TEST_F(ReportCommands, AReportReadingAFieldTheRoleHidesIsNeitherSavedAwayNorDeletedByThatPerson) {
  // Olga's role hides the orders' Balance; the owner's report totals it.
  Report balances = list_report("Balances", "t_orders", "who");
  std::get<layout::List>(balances.layout).totals = {Total{"balance", Summary::sum, std::nullopt, std::nullopt}};
  ASSERT_TRUE(save(balances));
  const auto stored = [&] { return column("SELECT definition FROM _sys_reports WHERE name = ?1", "Balances"); };
  const std::string as_made = stored();
  ASSERT_NE(as_made.find("balance"), std::string::npos);

  // Taken out of the report, the total would be gone for everyone: every way of losing it is refused in words.
  Report without = list_report("Balances", "t_orders", "who");
  const auto refused = [](const Answer& a) { return a ? std::string("(saved)") : t::said_key(a); };
  EXPECT_EQ(refused(save(without, std::nullopt, std::nullopt, orders_clerk)), "design.reportFieldHiddenKept");
  EXPECT_EQ(refused(save(without, std::nullopt, std::string("Balances"), orders_clerk)),
            "design.reportFieldHiddenKept");
  EXPECT_EQ(refused(save(balances, std::nullopt, std::nullopt, orders_clerk)), "design.reportFieldHiddenKept");
  EXPECT_EQ(
      refused(save(list_report("Renamed", "t_orders", "who"), std::nullopt, std::string("Balances"), orders_clerk)),
      "design.reportFieldHiddenKept");
  EXPECT_EQ(refused(remove("Balances", orders_clerk)), "design.reportFieldHiddenKept");
  // Nor does she save a report of her own that reads it.
  Report copy = balances;
  copy.name = "My balances";
  EXPECT_EQ(refused(save(copy, std::nullopt, std::nullopt, orders_clerk)), "design.reportFieldHiddenKept");
  const Answer told = save(without, std::nullopt, std::nullopt, orders_clerk);
  ASSERT_FALSE(told);
  EXPECT_EQ(command_error_text(told.error()),
            "invalid request: 'Balances' uses a field of 'Orders' that your role does not show, so only someone whose "
            "role shows it can change or delete this report");
  EXPECT_EQ(stored(), as_made);
  EXPECT_EQ(names(), (Names{"Balances"}));

  // Her own reports on the same table, which read only what she sees, she saves, renames and deletes as before.
  ASSERT_TRUE(save(list_report("Who ordered", "t_orders", "who"), std::nullopt, std::nullopt, orders_clerk));
  ASSERT_TRUE(save(list_report("Who", "t_orders", "who"), std::nullopt, std::string("Who ordered"), orders_clerk));
  ASSERT_TRUE(remove("Who", orders_clerk));

  // The owner, who sees Balance, changes the report and deletes it.
  Report retitled = balances;
  retitled.title = "Balances by customer";
  const Answer owner_saved = save(retitled, std::nullopt, std::string("Balances"));
  ASSERT_TRUE(owner_saved) << command_error_text(owner_saved.error());
  EXPECT_NE(stored().find("Balances by customer"), std::string::npos);
  ASSERT_TRUE(remove("Balances"));
  EXPECT_EQ(names(), Names{});
}

}  // namespace report_handlers_test
}  // namespace velk::core::engine
