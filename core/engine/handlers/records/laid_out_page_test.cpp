// A page answered to one who writes it as text at once (the window's own road) may come with its
// rows laid out straight from the statement: on a database that has lived, with values of every
// kind and some that no field's kind expects (text that is not UTF-8, whole numbers past the exact
// range), its text is byte for byte the text of the page read as rows, for the owner and for a
// clerk whose role hides a field and filters the records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/engine/engine.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/command_json.hpp"
#include "core/protocol/response_json.hpp"
#include "core/value/errors/command_error_json.hpp"

namespace velk::core::engine {
namespace laid_out_page_test {

using testing::full_caller;

struct LaidOutPage : LivedInFixture {
  Caller dora{"Dora Desk", 0, false, false};
  std::string t;
  const std::vector<std::string>& f() const { return lived.fields; }

  void SetUp() override {
    LivedInFixture::SetUp();
    dora = lived_clerk(*engine);
    t = lived.orders;
    // Every table counts as large, as the window's big tables do: its pages are read under the
    // lock, their counts beside it, and not on a read lane.
    ReadMemo large(MemoLimits{.count_aside_from = 1});
    large.share_totals(engine->read_memo.totals());
    engine->read_memo = std::move(large);
    engine->read_lanes.forget_kept();
  }

  // The answer's text and whether its rows came laid out.
  struct Written {
    std::string text;
    bool laid_out = false;
  };
  Written answer(const Caller& who, const Command& command) {
    Written out;
    Answer answer = handle_request(*engine, who, command);
    if (!answer) {
      value::write_command_error(answer.error(), out.text);
      return out;
    }
    if (const auto* page = answer->data_if<ResponseKind::rows>()) out.laid_out = page->rows_text.has_value();
    EXPECT_TRUE(protocol::write_response(*answer, out.text));
    return out;
  }
};

TEST_F(LaidOutPage, IsTheTextOfThePageReadAsRowsForEveryValueSortFindAndSight) {
  const Connection& db = engine->database.connection;
  const auto& fields = f();
  // Records beside the lived-in ones: NULLs, an empty text, a long text, text that is not UTF-8, a
  // blob, and a number kept as text where whole numbers, dates and yes/no belong.
  ASSERT_TRUE(db.exec(fmt::format("INSERT INTO {0} (\"{1}\", \"{2}\", \"{3}\") VALUES ('Tea', '', 9)", quote_ident(t),
                                  fields[0], fields[1], fields[2])));
  ASSERT_TRUE(db.exec(fmt::format("INSERT INTO {0} (\"{1}\", \"{2}\", \"{3}\") VALUES ('Cake', '{4}', 4)",
                                  quote_ident(t), fields[0], fields[1], fields[2], std::string(70000, 'x'))));
  // As another program may have written them, past the checks of the kinds.
  ASSERT_TRUE(db.exec("PRAGMA ignore_check_constraints = ON"));
  ASSERT_TRUE(db.exec(fmt::format(
      "INSERT INTO {0} (\"{1}\", \"{2}\", \"{3}\", \"{4}\", \"{5}\", \"{6}\", \"{7}\") VALUES "
      "(CAST(X'4272C328FF6164' AS TEXT), CAST(X'E282' AS TEXT), '12 and more', X'00FF10', 'not money', 'maybe', "
      "'no day')",
      quote_ident(t), fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6])));
  ASSERT_TRUE(db.exec(
      fmt::format("INSERT INTO {0} (\"{1}\", \"{2}\", \"{3}\", \"{4}\", \"{5}\", \"{6}\") VALUES "
                  "('Cake', NULL, NULL, 2.5, 7, 1), ('Bread', 'quote \" and \\ and \n and \x01', 3.0, '1.25', -3, 0)",
                  quote_ident(t), fields[0], fields[1], fields[2], fields[3], fields[4], fields[5])));
  // Whole numbers past the exact range and at both ends of SQLite's, and a date, a time and a
  // timestamp that are not UTF-8.
  ASSERT_TRUE(
      db.exec(fmt::format("INSERT INTO {0} (\"{1}\", \"{2}\", \"{3}\", \"{4}\", \"{5}\") VALUES "
                          "('Big', 9007199254740993, CAST(X'323032342DFF' AS TEXT), CAST(X'3132C0AF' AS TEXT), "
                          "CAST(X'F09080802DFE' AS TEXT)), ('Ends', 9223372036854775807, '2024-01-02', '10:00', NULL), "
                          "('Low', -9223372036854775807 - 1, NULL, NULL, NULL)",
                          quote_ident(t), fields[0], fields[2], fields[6], fields[7], fields[8])));
  ASSERT_TRUE(db.exec("PRAGMA ignore_check_constraints = OFF"));
  // Who saved a record, as another program may have written it.
  if (db.first_int64(fmt::format("SELECT 1 FROM pragma_table_info('{}') WHERE name = '_updated_by'", t))
          .value_or(std::nullopt)) {
    ASSERT_TRUE(db.exec(fmt::format("UPDATE {} SET \"_updated_by\" = CAST(X'446F7261FF22' AS TEXT) WHERE \"_id\" = 1",
                                    quote_ident(t))));
  }
  ASSERT_TRUE(db.exec(fmt::format("DELETE FROM {} WHERE \"_id\" = 2", quote_ident(t))));
  // An index walks most of the sorts, as on a large table; the note's sort is left to SQLite.
  for (const int i : {0, 2, 4, 6}) {
    ASSERT_TRUE(db.exec(fmt::format("CREATE INDEX {} ON {} ({}{})", quote_ident(fmt::format("i_laid_{}", i)),
                                    quote_ident(t), quote_ident(fields[i]), i == 0 ? " COLLATE velk_text" : "")));
  }

  const Find big{{FindRequest{{Criterion{.field = fields[2], .test = test::MoreThan{Value::integer(2)}}}}}};
  const std::vector<std::vector<SortKey>> sorts = {
      {},
      {{fields[0], false}},
      {{fields[2], true}},
      {{fields[1], false}},
      {{fields[6], false}, {fields[0], true}},
      {{fields[4], false}},
  };
  struct Who {
    const char* name;
    const Caller* caller;
  };
  const Who callers[] = {{"owner", &full_caller}, {"clerk", &dora}};
  int laid_out = 0;
  int compared = 0;
  for (const Who& who : callers) {
    for (const auto& sort : sorts) {
      for (const bool find : {false, true}) {
        for (const auto& [offset, limit] : std::vector<std::pair<std::uint64_t, std::uint32_t>>{{0, 50}, {1, 2}}) {
          QueryRowsArgs args;
          args.table = t;
          if (find) args.find = big;
          args.sort = sort;
          args.offset = offset;
          args.limit = limit;
          const Command asked = Command::make<kinds::query_rows>(args);
          const std::optional<Command> at_once = written_at_once(asked);
          ASSERT_TRUE(at_once);
          SCOPED_TRACE(fmt::format("{} sort {} find {} offset {}", who.name, json::to_text(sort), find, offset));
          // Each asked twice, before and after the memo knows the page's texts.
          for (int again = 0; again < 2; ++again) {
            const Written rows = answer(*who.caller, asked);
            const Written text = answer(*who.caller, *at_once);
            EXPECT_FALSE(rows.laid_out);
            EXPECT_EQ(text.text, rows.text);
            laid_out += text.laid_out ? 1 : 0;
            ++compared;
            // The clerk never sees the hidden field nor a record the filter keeps away.
            // (A sort on the hidden field is refused as a field that is not there, on both roads.)
            if (who.caller == &dora && !text.text.starts_with(R"({"error")")) {
              EXPECT_EQ(text.text.find(fmt::format("\"{}\"", fields[4])), std::string::npos) << text.text;
              EXPECT_EQ(text.text.find("not money"), std::string::npos);
              EXPECT_EQ(text.text.find(R"({"id":3,)"), std::string::npos) << "record 3, of quantity 1, is filtered";
            }
          }
        }
      }
    }
  }
  EXPECT_GT(laid_out, compared / 2) << "most pages take the laid-out road: " << laid_out << " of " << compared;
  // Only a page is asked otherwise.
  EXPECT_FALSE(written_at_once(Command::make<kinds::found_ids>(FoundIdsArgs{t, std::nullopt, {}})));
}

}  // namespace laid_out_page_test
}  // namespace velk::core::engine
