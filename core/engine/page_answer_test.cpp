// A page's answer text, byte for byte, over every kind of field holding the values that are
// awkward to write: nothing, an empty text, texts to escape and beyond ASCII, whole numbers past
// what a JSON number keeps exactly, reals with an exponent, exact amounts, dates and times, values
// stored in another class than their field's (two columns take any class as it comes), bytes that are not UTF-8, and
// audit columns filled on some records only. The page and the in-browser engine read these bytes, so they stay as they
// are however the answer is written.
#include <string>

#include "core/engine/engine_testing.hpp"
#include "core/json/json.hpp"
#include "core/protocol/response_json.hpp"

namespace velk::core::engine {
namespace page_answer_test {

using testing::EngineFixture;
using testing::full_caller;

constexpr const char* odd_setup =
    "CREATE TABLE t_odd (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, "
    "word, note TEXT, n INTEGER, x REAL, amount INTEGER, yes INTEGER, day, at TEXT, stamp TEXT);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_odd', 'Odd');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_odd', 'word', 'Word', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_odd', 'note', 'Note', 'memo', '{\"kind\":\"memo\"}', 2),"
    " ('t_odd', 'n', 'N', 'integer', '{\"kind\":\"integer\"}', 3),"
    " ('t_odd', 'x', 'X', 'number', '{\"kind\":\"number\"}', 4),"
    " ('t_odd', 'amount', 'Amount', 'decimal', '{\"kind\":\"decimal\",\"scale\":2}', 5),"
    " ('t_odd', 'yes', 'Yes', 'boolean', '{\"kind\":\"boolean\"}', 6),"
    " ('t_odd', 'day', 'Day', 'date', '{\"kind\":\"date\"}', 7),"
    " ('t_odd', 'at', 'At', 'time', '{\"kind\":\"time\"}', 8),"
    " ('t_odd', 'stamp', 'Stamp', 'timestamp', '{\"kind\":\"timestamp\"}', 9);"
    "INSERT INTO t_odd (\"_id\") VALUES (1);"
    "INSERT INTO t_odd (\"_id\", \"_version\", \"_created_at\", \"_created_by\", \"_updated_at\", \"_updated_by\", "
    "word, note, n, x, amount, yes, day, at, stamp) VALUES"
    " (2, 3, '2024-01-01 10:00:00', 'Ann \"A\"', '2024-01-02 11:00:00', 'Bob', '',"
    "  'say \"hi\" \\ /' || char(10) || char(9) || char(1) || char(127), 9007199254740993, 1.5e300, 1250, 1,"
    "  '2024-02-29', '09:30:00', '2024-02-29 23:59:59'),"
    " (3, 0, NULL, 'Cé', NULL, NULL, 'é€😀 ü', char(31) || char(8) || char(12) || char(13) || 'end',"
    "  -9223372036854775808, 2.5e-7, -5, 0, '1999-12-31', '23:59:59', '1970-01-01 00:00:00'),"
    " (4, 0, NULL, NULL, NULL, NULL, 5, X'0102', 2.5, 3, 1.5, 'maybe', 7, NULL, NULL),"
    " (5, 9223372036854775807, NULL, NULL, NULL, NULL, CAST(X'66FF6F' AS TEXT), 'long ' || printf('%.40c', 'z'),"
    "  9007199254740991, -1.25e-300, 0, 2, '', '', '');";

// Each record's line of the expected answer, written out by hand.
constexpr const char* expected_rows[] = {
    R"({"id":1,"version":0,"values":[{"type":"null"},{"type":"null"},{"type":"null"},{"type":"null"},)"
    R"({"type":"null"},{"type":"null"},{"type":"null"},{"type":"null"},{"type":"null"}],)"
    R"("audit":{"created_at":null,"created_by":null,"updated_at":null,"updated_by":null}})",

    R"({"id":2,"version":3,"values":[{"type":"text","value":""},)"
    R"({"type":"text","value":"say \"hi\" \\ /\n\t\u0001)"
    "\x7f"
    R"("},{"type":"integer","value":"9007199254740993"},{"type":"number","value":1.5e+300},)"
    R"({"type":"decimal","value":"12.50"},{"type":"boolean","value":true},{"type":"date","value":"2024-02-29"},)"
    R"({"type":"time","value":"09:30:00"},{"type":"timestamp","value":"2024-02-29 23:59:59"}],)"
    R"("audit":{"created_at":"2024-01-01 10:00:00","created_by":"Ann \"A\"","updated_at":"2024-01-02 11:00:00",)"
    R"("updated_by":"Bob"}})",

    R"({"id":3,"version":0,"values":[{"type":"text","value":"é€😀 ü"},)"
    R"({"type":"text","value":"\u001f\b\f\rend"},{"type":"integer","value":"-9223372036854775808"},)"
    R"({"type":"number","value":2.5e-7},{"type":"decimal","value":"-0.05"},{"type":"boolean","value":false},)"
    R"({"type":"date","value":"1999-12-31"},{"type":"time","value":"23:59:59"},)"
    R"({"type":"timestamp","value":"1970-01-01 00:00:00"}],)"
    R"("audit":{"created_at":null,"created_by":"Cé","updated_at":null,"updated_by":null}})",

    R"x({"id":4,"version":0,"values":[{"type":"text","value":"Integer(5)"},{"type":"text","value":"Blob([1, 2])"},)x"
    R"({"type":"number","value":2.5},{"type":"number","value":3.0},{"type":"number","value":1.5},)"
    R"x({"type":"text","value":"maybe"},{"type":"date","value":"Integer(7)"},{"type":"null"},{"type":"null"}],)x"
    R"("audit":{"created_at":null,"created_by":null,"updated_at":null,"updated_by":null}})",

    R"({"id":5,"version":9223372036854775807,"values":[{"type":"text","value":"f)"
    "\xef\xbf\xbd"
    R"(o"},{"type":"text","value":"long zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"},)"
    R"({"type":"integer","value":9007199254740991},{"type":"number","value":-1.25e-300},{"type":"decimal","value":"0.00"},)"
    R"({"type":"boolean","value":true},{"type":"date","value":""},{"type":"time","value":""},)"
    R"({"type":"timestamp","value":""}],)"
    R"("audit":{"created_at":null,"created_by":null,"updated_at":null,"updated_by":null}})",
};

std::string expected_answer(std::size_t from, std::size_t to) {
  std::string rows;
  for (std::size_t i = from; i < to; ++i) rows += std::string(i == from ? "" : ",") + expected_rows[i];
  return R"({"response":"rows","data":{"columns":["word","note","n","x","amount","yes","day","at","stamp"],)"
         R"("rows":[)" +
         rows + R"(],"offset":)" + std::to_string(from) + R"(,"total":5,"table_total":5}})";
}

struct PageAnswer : EngineFixture {
  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(engine->database.connection.exec(odd_setup));
  }
  std::string page(std::size_t offset, std::size_t limit) {
    return text(full_caller, R"({"command":"query_rows","args":{"table":"t_odd","find":null,"sort":[],"offset":)" +
                                 std::to_string(offset) + R"(,"limit":)" + std::to_string(limit) + "}}");
  }
};

TEST_F(PageAnswer, EveryAwkwardValueIsWrittenAsItStandsAndReadsBack) {
  struct Case {
    std::size_t offset;
    std::size_t limit;
  };
  for (const Case c : {Case{0, 50}, Case{1, 2}, Case{4, 1}, Case{5, 10}}) {
    SCOPED_TRACE(c.offset);
    const std::string written = page(c.offset, c.limit);
    EXPECT_EQ(written, expected_answer(c.offset, std::min<std::size_t>(c.offset + c.limit, 5)));
    // The same page read back from its text writes the same bytes, and is counted to its length.
    auto back = protocol::response_from_text(written);
    ASSERT_TRUE(back) << back.error().text();
    auto again = protocol::response_to_json_text(*back);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, written);
    EXPECT_EQ(json::byte_count(*back), written.size());
  }
}

}  // namespace page_answer_test
}  // namespace velk::core::engine
