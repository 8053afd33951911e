// Counters, numbering checks and results, and their command arguments on every road.
#include "core/variable/numbering.hpp"

#include <gtest/gtest.h>

#include "core/db/system_tables/counter_stored.hpp"
#include "core/json/roads_testing.hpp"

namespace velk::core::variable {
namespace numbering_test {

using namespace json::road_checks;

Counter counter(std::int64_t start, std::int64_t step, std::string letters = "", std::uint8_t digits = 0,
                std::optional<std::int64_t> next = std::nullopt) {
  return Counter{start, step, std::move(letters), digits, next};
}

TEST(CounterJson, RoundTripsAndReads) {
  expect_round_trip(counter(1, 1), R"({"start":1,"step":1})");
  expect_round_trip(counter(0, 5, "INV-", 6, 42), R"({"start":0,"step":5,"letters":"INV-","digits":6,"next":42})");
  expect_round_trip(counter(-9223372036854775807 - 1, 9223372036854775807),
                    R"({"start":-9223372036854775808,"step":9223372036854775807})");
  expect_reads_as<Counter>(R"({"step":1,"start":1,"next":null,"was":{"C":7}})", R"({"start":1,"step":1})");
  expect_reads_as<Counter>(R"([1,1])", R"({"start":1,"step":1})");
  expect_reads_as<Counter>(R"([1,1,"C",3])", R"({"start":1,"step":1,"letters":"C","digits":3})");
  // The readers take what the numbering checks later refuse.
  expect_reads_as<Counter>(R"({"start":1,"step":0,"digits":200})", R"({"start":1,"step":0,"digits":200})");
}

TEST(CounterJson, Refusals) {
  expect_refused<Counter>(R"({"start":1,"letters":"C","digits":1,"next":3})", "missing field `step`");
  expect_refused<Counter>(R"({"step":1})", "missing field `start`");
  expect_refused<Counter>(R"({"start":1,"start":1,"step":1})", "duplicate field `start`");
  expect_refused<Counter>(R"({"start":1,"step":1,"letters":null})", "invalid type: null, expected a string");
  expect_refused<Counter>(R"({"start":1,"step":1,"digits":300})", "invalid value: integer `300`, expected u8");
  expect_refused<Counter>(R"({"start":1,"step":1,"digits":-1})", "invalid value: integer `-1`, expected u8");
  expect_refused<Counter>(R"({"start":1.5,"step":1})", "invalid type: floating point `1.5`, expected i64");
  expect_refused<Counter>(R"({"start":9223372036854775808,"step":1})",
                          "invalid value: integer `9223372036854775808`, expected i64");
  expect_refused<Counter>("[1]", "invalid length 1, expected struct Counter with 5 elements");
  expect_refused<Counter>("null", "invalid type: null, expected struct Counter");
  EXPECT_EQ(refusal(via_content<Counter>("[1,1,\"\",0,null,1]")), "invalid length 6, expected 5 elements in sequence");
}

TEST(CounterJson, StoredForm) {
  EXPECT_EQ(stored_counter_text(counter(1, 1), {}), R"({"start":1,"step":1})");
  // Stored with the members in name order, the letters numbered before under "was".
  EXPECT_EQ(stored_counter_text(counter(3, 2, "C", 3, 9), {{"B", 4}, {"A", 12}}),
            R"({"digits":3,"letters":"C","next":9,"start":3,"step":2,"was":{"A":12,"B":4}})");
  EXPECT_EQ(stored_counter_text(std::nullopt, {{"A", 2}}), R"({"was":{"A":2}})");
  struct Case {
    const char* text;
    std::optional<Counter> counter;
    CounterHistory was;
  };
  const Case cases[] = {
      {R"({"start":1,"step":1,"was":{"C":7}})", counter(1, 1), {{"C", 7}}},
      {R"({"start":1,"step":1,"next":null})", counter(1, 1), {}},
      {R"({"start":1,"step":1,"start":4})", counter(4, 1), {}},  // the later of two keys stands
      {R"({"start":1})", std::nullopt, {}},
      {R"({"start":1,"step":1,"digits":300})", std::nullopt, {}},
      {R"({"start":9223372036854775808,"step":1})", std::nullopt, {}},       // never wrapped round
      {R"({"start":1,"step":1,"was":{"C":7,"D":1.5}})", counter(1, 1), {}},  // "was" only when all whole
      {R"({"was":{"C":7}})", std::nullopt, {{"C", 7}}},
      {R"(not json)", std::nullopt, {}},
      {R"([1,2])", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    const StoredCounter stored = read_stored_counter(c.text);
    EXPECT_EQ(stored.counter, c.counter) << c.text;
    EXPECT_EQ(stored.was, c.was) << c.text;
  }
}

TEST(NumberingJson, RoundTripsAndReads) {
  expect_round_trip(NumberingCheck{Value::text("C007"), 0, std::nullopt, 0},
                    R"({"next":{"type":"text","value":"C007"},"empty":0,"last":null,"repeats":0})");
  expect_round_trip(
      NumberingCheck{Value::integer(5), 3, Value::integer(7), 18446744073709551615u},
      R"({"next":{"type":"integer","value":5},"empty":3,"last":{"type":"integer","value":7},"repeats":18446744073709551615})");
  expect_round_trip(Numbered{0, std::nullopt, std::nullopt}, R"({"count":0,"first":null,"last":null})");
  expect_round_trip(Numbered{1, Value::integer(4), Value::integer(4)},
                    R"({"count":1,"first":{"type":"integer","value":4},"last":{"type":"integer","value":4}})");
  expect_reads_as<NumberingCheck>(R"({"repeats":0,"empty":0,"next":{"type":"integer","value":1}})",
                                  R"({"next":{"type":"integer","value":1},"empty":0,"last":null,"repeats":0})");
  expect_reads_as<Numbered>(R"([3,{"type":"integer","value":1},{"type":"integer","value":3}])",
                            R"({"count":3,"first":{"type":"integer","value":1},"last":{"type":"integer","value":3}})");
  expect_reads_as<Numbered>(R"({"count":2})", R"({"count":2,"first":null,"last":null})");
}

TEST(NumberingJson, Refusals) {
  expect_refused<NumberingCheck>(R"({"empty":0})", "missing field `next`");
  expect_refused<NumberingCheck>(R"({"next":{"type":"null"},"empty":0})", "missing field `repeats`");
  expect_refused<NumberingCheck>(R"({"next":{"type":"null"},"empty":-1,"repeats":0})",
                                 "invalid value: integer `-1`, expected u64");
  expect_refused<NumberingCheck>(R"({"next":{"type":"null"},"empty":1.0,"repeats":0})",
                                 "invalid type: floating point `1.0`, expected u64");
  expect_refused<NumberingCheck>(R"([{"type":"null"},0,null])",
                                 "invalid length 3, expected struct NumberingCheck with 4 elements");
  expect_refused<NumberingCheck>(R"("x")", "invalid type: string \"x\", expected struct NumberingCheck");
  expect_refused<Numbered>(R"([3,{"type":"integer","value":1}])",
                           "invalid length 2, expected struct Numbered with 3 elements");
  expect_refused<Numbered>(R"({"first":null})", "missing field `count`");
  expect_refused<Numbered>(R"({"count":1,"count":1})", "duplicate field `count`");
  expect_refused<Numbered>("null", "invalid type: null, expected struct Numbered");
  EXPECT_EQ(refusal(via_text<Numbered>(R"([0,null,null,1])")), "trailing characters");
}

TEST(CheckNumberingArgsJson, RoundTripsAndRefusals) {
  expect_args_round_trip(CheckNumberingArgs{"t", "f", counter(1, 1)},
                         R"({"table":"t","field":"f","counts":{"start":1,"step":1}})", "CheckNumbering");
  json::Result<CheckNumberingArgs> extra = json::args_from_text<CheckNumberingArgs>(
      R"({"counts":{"step":1,"start":1,"x":0},"field":"f","table":"t","y":null})", "CheckNumbering");
  ASSERT_TRUE(extra.has_value());
  expect_args_refused<CheckNumberingArgs>(R"({"table":"t","field":"f","counts":null})", "CheckNumbering",
                                          "invalid type: null, expected struct Counter");
  expect_args_refused<CheckNumberingArgs>(R"({"table":"t","field":"f","counts":5})", "CheckNumbering",
                                          "invalid type: integer `5`, expected struct Counter");
  expect_args_refused<CheckNumberingArgs>(R"({"table":"t","field":"f"})", "CheckNumbering", "missing field `counts`");
  expect_args_refused<CheckNumberingArgs>(R"({"field":"f"})", "CheckNumbering", "missing field `table`");
  expect_args_refused<CheckNumberingArgs>(R"(["t","f",{"start":1,"step":1}])", "CheckNumbering",
                                          "invalid type: sequence, expected struct variant Command::CheckNumbering");
  expect_args_refused<CheckNumberingArgs>(R"({"table":"t","field":"f","field":"f"})", "CheckNumbering",
                                          "duplicate field `field`");
}

}  // namespace numbering_test
}  // namespace velk::core::variable
