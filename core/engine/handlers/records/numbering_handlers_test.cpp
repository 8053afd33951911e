// Trying out a counter and numbering records through the engine: the first number, the waiting
// records, one transaction for values, history and the counter, held records, and the counter
// as the file keeps it.
#include <fmt/format.h>

#include "core/engine/engine_testing.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"

namespace velk::core::engine {
namespace numbering_handlers_test {

using testing::data_of;
using testing::EngineFixture;
using testing::said_key;
namespace t = velk::core::testing;
namespace K = kinds;

constexpr const char* invoices_setup =
    "CREATE TABLE t_invoices (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, "
    "number TEXT, amount INTEGER, seq INTEGER);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_invoices', 'Invoices');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_invoices', 'number', 'Number', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_invoices', 'amount', 'Amount', 'integer', '{\"kind\":\"integer\"}', 2),"
    " ('t_invoices', 'seq', 'Seq', 'integer', '{\"kind\":\"integer\"}', 3);"
    "INSERT INTO t_invoices (\"_id\", number, amount) VALUES (1, NULL, 10), (2, '', 20), (3, NULL, 30);";

struct Numbering : EngineFixture {
  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(engine->database.connection.exec(invoices_setup));
  }
  Answer give_counter(const std::string& field, Counter counter) {
    return run(t::full_caller,
               Command::make<K::set_field_default>({"t_invoices", field, std::nullopt, std::move(counter)}));
  }
  Answer check(const std::string& field, Counter counter) {
    return run(t::full_caller, Command::make<K::check_numbering>({"t_invoices", field, std::move(counter)}));
  }
  Answer number(const std::string& field, const Caller& who = t::full_caller) {
    return run(who, Command::make<K::number_records>({"t_invoices", field}));
  }
  std::string numbers() {
    return engine->database.connection
        .first_text(
            "SELECT group_concat(\"_id\" || '=' || coalesce(number, '-'), ' ') FROM (SELECT * FROM t_invoices ORDER BY \"_id\")")
        ->value_or("");
  }
  std::int64_t history_rows() {
    return engine->database.connection.first_int64("SELECT count(*) FROM _sys_history WHERE field_ident = 'number'")
        ->value_or(-1);
  }
  std::vector<std::int64_t> changed_since(std::uint64_t from) {
    std::vector<std::int64_t> out;
    for (const NewsEntry& e : engine->news) {
      if (e.seq <= from) continue;
      if (const auto* c = std::get_if<notice::RowChanged>(&static_cast<const Notice::variant&>(e.notice)))
        out.push_back(c->id);
    }
    return out;
  }
  std::uint64_t last_seq() { return engine->news.empty() ? 0 : engine->news.back().seq; }
};

const Counter inv{1, 1, "INV-", 4, std::nullopt};

TEST_F(Numbering, ChecksThenNumbersTheWaitingRecordsInIdOrder) {
  ASSERT_TRUE(give_counter("number", inv));
  const Answer tried = check("number", inv);
  ASSERT_TRUE(tried) << command_error_text(tried.error());
  const NumberingCheck& c = data_of<ResponseKind::numbering>(*tried);
  EXPECT_EQ(c.next, Value::text("INV-0001"));
  EXPECT_EQ(c.empty, 3u);
  EXPECT_EQ(c.last, Value::text("INV-0003"));
  EXPECT_EQ(c.repeats, 0u);  // the counter made the field unique

  const std::uint64_t before = last_seq();
  const Answer done = number("number");
  ASSERT_TRUE(done) << command_error_text(done.error());
  const Numbered& n = data_of<ResponseKind::numbered>(*done);
  EXPECT_EQ(n.count, 3u);
  EXPECT_EQ(n.first, Value::text("INV-0001"));
  EXPECT_EQ(n.last, Value::text("INV-0003"));
  EXPECT_EQ(numbers(), "1=INV-0001 2=INV-0002 3=INV-0003");
  EXPECT_EQ(changed_since(before), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(history_rows(), 3);
  const std::string stored =
      engine->database.connection.first_text("SELECT counts FROM _sys_field_meta WHERE field_ident = 'number'")
          ->value_or("");
  EXPECT_NE(stored.find("\"next\":4"), std::string::npos) << stored;

  // Nothing waits any more: count 0, nothing published, the counter still stored.
  const std::uint64_t after = last_seq();
  const Answer again = number("number");
  ASSERT_TRUE(again);
  EXPECT_EQ(data_of<ResponseKind::numbered>(*again).count, 0u);
  EXPECT_FALSE(data_of<ResponseKind::numbered>(*again).first);
  EXPECT_TRUE(changed_since(after).empty());
}

TEST_F(Numbering, StartsAfterTheLargestNumberUnderTheSameLetters) {
  ASSERT_TRUE(engine->database.connection.exec(
      "UPDATE t_invoices SET number = 'C0009' WHERE \"_id\" = 1; UPDATE t_invoices SET number = 'C12A' WHERE \"_id\" = 2;"
      "INSERT INTO t_invoices (\"_id\", number) VALUES (4, 'X0050'), (5, 'C0000000000000000000123');"));
  const Answer tried = check("number", Counter{1, 1, "C", 4, std::nullopt});
  ASSERT_TRUE(tried) << command_error_text(tried.error());
  EXPECT_EQ(data_of<ResponseKind::numbering>(*tried).next, Value::text("C0010"));
  EXPECT_EQ(data_of<ResponseKind::numbering>(*tried).empty, 1u);
}

TEST_F(Numbering, RefusesWhatCannotNumber) {
  struct Case {
    std::string field;
    Counter counter;
    std::string key;
  };
  const std::vector<Case> cases{
      {"number", Counter{1, 1, "ABCDE", 0, {}}, "counter.letters"},
      {"number", Counter{1, 1, "A B", 0, {}}, "counter.letters"},
      {"number", Counter{1, 1, "A1", 0, {}}, "counter.letters"},
      {"number", Counter{1, 1, "", 13, {}}, "counter.digits"},
      {"number", Counter{-1, 1, "", 0, {}}, "counter.start"},
      {"number", Counter{1'000'000'000'000, 1, "", 0, {}}, "counter.start"},
      {"number", Counter{1, 0, "", 0, {}}, "counter.step"},
      {"number", Counter{1, 1'000'001, "", 0, {}}, "counter.step"},
      {"seq", Counter{1, 1, "N", 0, {}}, "counter.lettersNeedText"},
      {"nowhere", Counter{1, 1, "", 0, {}}, "schema.noSuchField"},
  };
  for (const Case& c : cases) EXPECT_EQ(said_key(check(c.field, c.counter)), c.key) << c.counter.letters;
  EXPECT_TRUE(
      check("number", Counter{1, 1, "\xC3\x84\xC3\x96\xC3\x9C\xE2\x82\xAC", 12, {}}));  // four letters, more bytes
  EXPECT_EQ(said_key(number("amount")), "counter.notNumbered");
}

TEST_F(Numbering, TheLastNumberMustFitTheField) {
  ASSERT_TRUE(engine->database.connection.exec(
      "UPDATE _sys_field_meta SET type_json = '{\"kind\":\"text\",\"max_len\":2}' WHERE field_ident = 'number'"));
  const Answer tried = check("number", Counter{98, 1, "", 0, {}});
  EXPECT_EQ(said_key(tried), "counter.lastTooLong");
  EXPECT_NE(command_error_text(tried.error()).find("up to 100"), std::string::npos)
      << command_error_text(tried.error());
  EXPECT_EQ(said_key(check("number", Counter{100, 1, "", 0, {}})), "counter.tooLong");
}

// Giving a field a counter counts its empty records: numbering them later must fit too, and a counter
// that would not is not stored.
TEST_F(Numbering, GivingACounterChecksTheNumbersOfTheEmptyRecords) {
  ASSERT_TRUE(engine->database.connection.exec(
      "UPDATE _sys_field_meta SET type_json = '{\"kind\":\"text\",\"max_len\":2}' WHERE field_ident = 'number'"));
  // The counts column is added with the first counter stored: before that nothing is stored.
  const auto stored = [&]() -> std::string {
    auto read =
        engine->database.connection.first_text("SELECT counts FROM _sys_field_meta WHERE field_ident = 'number'");
    return read ? read->value_or("") : "";
  };
  struct Case {
    Counter counter;
    std::string key;  // empty: accepted
  };
  // Three records are empty: 98 fits but 100 does not; 97 to 99 all fit.
  for (const Case& c :
       {Case{Counter{98, 1, "", 0, {}}, "counter.lastTooLong"}, Case{Counter{100, 1, "", 0, {}}, "counter.tooLong"},
        Case{Counter{1, 50, "", 0, {}}, "counter.lastTooLong"}}) {
    const Answer given = give_counter("number", c.counter);
    EXPECT_EQ(said_key(given), c.key) << c.counter.start;
    EXPECT_EQ(stored().find("start"), std::string::npos) << stored();
  }
  const Answer given = give_counter("number", Counter{97, 1, "", 0, {}});
  ASSERT_TRUE(given) << command_error_text(given.error());
  EXPECT_NE(stored().find("\"next\":97"), std::string::npos) << stored();
}

// A counter edited by hand in the file is checked again before any record is numbered, and its
// letters reach SQLite only as a bound value.
TEST_F(Numbering, AStoredCounterIsCheckedAgainAndItsLettersAreBound) {
  ASSERT_TRUE(give_counter("number", inv));
  ASSERT_TRUE(engine->database.connection.exec(
      "UPDATE _sys_field_meta SET counts = '{\"start\":1,\"step\":0,\"letters\":\"INV-\"}' WHERE field_ident = 'number'"));
  EXPECT_EQ(said_key(number("number")), "counter.step");
  EXPECT_EQ(numbers(), "1=- 2= 3=-");
  ASSERT_TRUE(engine->database.connection.exec(
      "UPDATE _sys_field_meta SET counts = '{\"start\":1,\"step\":1,\"letters\":\"'')--\"}' WHERE field_ident = 'number'"));
  const Answer done = number("number");
  ASSERT_TRUE(done) << command_error_text(done.error());
  EXPECT_EQ(numbers(), "1=')--1 2=')--2 3=')--3");
}

TEST_F(Numbering, ARecordSomeoneElseHoldsStopsTheWholeNumbering) {
  ASSERT_TRUE(give_counter("number", inv));
  ASSERT_TRUE(run(t::admin_caller, Command::make<K::lock_record>({"t_invoices", 2})));
  const Answer refused = number("number");
  EXPECT_EQ(said_key(refused), "fill.heldNumbered");
  EXPECT_EQ(numbers(), "1=- 2= 3=-");
  EXPECT_EQ(history_rows(), 0);
  // A record the caller holds is numbered.
  EXPECT_TRUE(number("number", t::admin_caller));
}

// A failure on the way (here the history insert) leaves values, history and counter as they were.
TEST_F(Numbering, AllOrNothing) {
  ASSERT_TRUE(give_counter("number", inv));
  const std::string counts_before =
      engine->database.connection.first_text("SELECT counts FROM _sys_field_meta WHERE field_ident = 'number'")
          ->value_or("");
  ASSERT_TRUE(engine->database.connection.exec(
      "CREATE TRIGGER no_history BEFORE INSERT ON _sys_history BEGIN SELECT RAISE(ABORT, 'history is full'); END;"));
  const std::uint64_t before = last_seq();
  EXPECT_FALSE(number("number"));
  EXPECT_EQ(numbers(), "1=- 2= 3=-");
  EXPECT_TRUE(changed_since(before).empty());
  EXPECT_EQ(engine->database.connection.first_text("SELECT counts FROM _sys_field_meta WHERE field_ident = 'number'")
                ->value_or(""),
            counts_before);
}

TEST_F(Numbering, AWholeNumberFieldCountsFromItsLargestValue) {
  ASSERT_TRUE(engine->database.connection.exec("UPDATE t_invoices SET seq = 41 WHERE \"_id\" = 2"));
  ASSERT_TRUE(give_counter("seq", Counter{1, 1, "", 0, {}}));
  const Answer done = number("seq");
  ASSERT_TRUE(done) << command_error_text(done.error());
  EXPECT_EQ(data_of<ResponseKind::numbered>(*done).first, Value::integer(42));
  EXPECT_EQ(data_of<ResponseKind::numbered>(*done).last, Value::integer(43));
}

}  // namespace numbering_handlers_test
}  // namespace velk::core::engine
