// A crosstab run that fails for its size, sent to a desk before 1.7.1: when the stored crosstab
// has a look that desk cannot show, the desk is told the crosstab is set up on a newer version
// rather than given a size it cannot make sense of. On a real database file.
#include <gtest/gtest.h>

#include <string>

#include "core/compat/adapt_error.hpp"
#include "core/engine/desks/desk_request_checks.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/json/json.hpp"
#include "core/protocol/catalogue/report_rows.hpp"
#include "core/value/errors/error_said.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::engine {
namespace older_desk_errors_test {

namespace t = velk::core::testing;

Report crosstab_report(std::string name, std::optional<Shade> cell_shade) {
  Report r;
  r.name = std::move(name);
  r.table = "t_people";
  r.every_record = true;
  layout::Crosstab x;
  x.down = "name";
  x.across = "code";
  x.cell = Total{"salary", Summary::count, std::nullopt, cell_shade};
  r.layout = x;
  return r;
}

CommandError size_refusal(std::string key) {
  CommandError e = CommandError::invalid("too big");
  e.with_said(said(key, {{"count", "41"}}));
  return e;
}

struct OlderDeskErrors : t::EngineFixture {
  const Connection& db() { return engine->database.connection; }
  void put(const std::string& name, const std::string& definition) {
    auto done = db().run("INSERT INTO _sys_reports (name, definition) VALUES (?1, ?2)", name, definition);
    ASSERT_TRUE(done) << done.error().message;
  }
  void SetUp() override {
    t::EngineFixture::SetUp();
    put("Shaded", json::to_text(crosstab_report("Shaded", Shade::green)));
    put("Plain", json::to_text(crosstab_report("Plain", std::nullopt)));
    put("Damaged", "{\"name\":");
  }
};

TEST_F(OlderDeskErrors, OnlyASizeRefusalOfAStoredNewerCrosstabOnAnOlderDeskIsWorded) {
  const CommandError too_large = older_desk_crosstab_too_large();
  struct Case {
    const char* what;
    DeskVersion desk;
    std::optional<RanCrosstab> report;
    CommandError error;
    bool worded;
  };
  const RanCrosstab shaded{"Shaded", "t_people"};
  const Case cases[] = {
      {"1.7.0, too wide, shaded cell", versions::v1_7_0, shaded, size_refusal("design.crosstabTooWide"), true},
      {"1.4.1, too many figures", versions::v1_4_1, shaded, size_refusal("design.crosstabTooManyFigures"), true},
      {"the last of the eight keys", versions::v1_6_0, shaded, size_refusal("design.crosstabTooTallNoSubtotals"), true},
      {"the name is trimmed as stored names are", versions::v1_6_0, RanCrosstab{" Shaded ", "t_people"},
       size_refusal("design.crosstabTooLong"), true},
      {"1.7.1 shows the crosstab as it is", versions::v1_7_1, shaded, size_refusal("design.crosstabTooWide"), false},
      {"no crosstab was run", versions::v1_6_0, std::nullopt, size_refusal("design.crosstabTooWide"), false},
      {"a key outside the eight", versions::v1_6_0, shaded, size_refusal("design.crosstabTooWideSideBySide"), false},
      {"a plain crosstab", versions::v1_6_0, RanCrosstab{"Plain", "t_people"}, size_refusal("design.crosstabTooWide"),
       false},
      {"no such report", versions::v1_6_0, RanCrosstab{"Gone", "t_people"}, size_refusal("design.crosstabTooWide"),
       false},
      {"another table's", versions::v1_6_0, RanCrosstab{"Shaded", "t_orders"}, size_refusal("design.crosstabTooWide"),
       false},
      {"a stored report that does not read", versions::v1_6_0, RanCrosstab{"Damaged", "t_people"},
       size_refusal("design.crosstabTooWide"), false},
      {"invalid without a message", versions::v1_6_0, shaded, CommandError::invalid("too big"), false},
      {"another kind of error", versions::v1_6_0, shaded, CommandError::internal("disk full"), false},
  };
  for (const Case& c : cases) {
    CommandError error = c.error;
    adapt_error_for_desk(error, c.desk, db(), c.report);
    EXPECT_EQ(error, c.worded ? too_large : c.error) << c.what;
  }
  const Said* said = error_said(too_large);
  ASSERT_NE(said, nullptr);
  EXPECT_EQ(said->key, "design.olderDeskCrosstabTooLarge");
  EXPECT_TRUE(said->params.empty());
}

TEST_F(OlderDeskErrors, ARunThatFailsOnTheHostReachesTheDeskWorded) {
  // 41 codes across the top are more columns than a crosstab may have.
  for (int i = 0; i < 41; ++i) {
    ASSERT_TRUE(db().run("INSERT INTO t_people (name, salary, code) VALUES ('P', 1, ?1)", "c" + std::to_string(i)));
  }
  const Command run = Command::make<kinds::run_report>({crosstab_report("Shaded", Shade::green), {}, std::nullopt});
  auto answer = handle_request(*engine, t::full_caller, run);
  ASSERT_FALSE(answer);
  ASSERT_EQ(t::said_key(answer), "design.crosstabTooWideOne");
  CommandError for_old = answer.error();
  prepare_error_for_desk(*engine, run, versions::v1_7_0, for_old);
  EXPECT_EQ(for_old, older_desk_crosstab_too_large());
  CommandError for_new = answer.error();
  prepare_error_for_desk(*engine, run, versions::v1_7_1, for_new);
  EXPECT_EQ(for_new, answer.error());

  // A list run names no crosstab, whatever its error.
  Report list = crosstab_report("Shaded", Shade::green);
  list.layout = layout::List{};
  CommandError other = answer.error();
  prepare_error_for_desk(*engine, Command::make<kinds::run_report>({list, {}, std::nullopt}), versions::v1_6_0, other);
  EXPECT_EQ(other, answer.error());
}

}  // namespace older_desk_errors_test
}  // namespace velk::core::engine
