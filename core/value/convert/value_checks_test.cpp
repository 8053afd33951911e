// Value checks: the messages of refused values, and the lenient fitting of values into fields.
#include "core/value/convert/fit_value.hpp"

#include <gtest/gtest.h>

#include "core/value/convert/value_error.hpp"
#include "core/value/convert/value_text.hpp"

namespace velk::core::value {
namespace value_checks_test {

using Params = std::map<std::string, std::string>;

TEST(ValueErrorWords, TextsSaidsAndCoreErrors) {
  const ValueError wrong = wrong_type_error("Amount", Value::text("12"), "whole numbers");
  EXPECT_EQ(value_error_text(wrong), "'12' is not valid for Amount, which holds whole numbers");
  EXPECT_EQ(value_error_said(wrong), (Said{"value.wrongType", Params{{"expected", "whole numbers"},
                                                                     {"expectedKey", "expects.wholeNumbers"},
                                                                     {"field", "Amount"},
                                                                     {"got", "12"}}}));
  const ValueError precise = TooPrecise{"Price", "1.25", 1};
  EXPECT_EQ(value_error_text(precise), "'1.25' has more than 1 decimal places, which Price cannot store exactly");
  EXPECT_EQ(value_error_said(precise),
            (Said{"value.tooPrecise", Params{{"count", "1"}, {"field", "Price"}, {"got", "1.25"}, {"scale", "1"}}}));
  const ValueError range = out_of_range_error("Qty", -9);
  EXPECT_EQ(value_error_text(range), "'-9' is out of range for Qty");
  EXPECT_EQ(value_error_said(range), (Said{"value.outOfRange", Params{{"field", "Qty"}, {"got", "-9"}}}));

  const CoreError core = value_error_to_core(wrong);
  EXPECT_EQ(core.text(), "'12' is not valid for Amount, which holds whole numbers");
  ASSERT_NE(core.as<errors::Said>(), nullptr);
  EXPECT_EQ(core.as<errors::Said>()->said.key, "value.wrongType");
  EXPECT_NE(core.as<errors::Said>()->source->as<errors::Invalid>(), nullptr);
}

TEST(ValueErrorWords, HoldsPhrasesHaveKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"text", "expects.text"},
      {"whole numbers", "expects.wholeNumbers"},
      {"numbers", "expects.numbers"},
      {"true or false", "expects.trueOrFalse"},
      {"exact decimal amounts", "expects.exactDecimals"},
      {"real calendar dates", "expects.realDates"},
      {"dates", "expects.dates"},
      {"times of day", "expects.timesOfDay"},
      {"times", "expects.times"},
      {"timestamps", "expects.timestamps"},
      {"real dates and times", "expects.realDatesAndTimes"},
      {"Numbers", "expects.other"},
      {"colours", "expects.other"},
  };
  for (const auto& [phrase, key] : cases) EXPECT_EQ(holds_key(phrase), key) << phrase;
}

struct Fit {
  Value value;
  FieldType type;
  std::optional<Value> fitted;
};

TEST(FitValue, CarriesWhatCanBeCarried) {
  const Currency dollars{"$", false, 2, false};
  const FieldType integer = field_type_of(FieldKind::integer);
  const FieldType number = field_type_of(FieldKind::number);
  const FieldType money = FieldType{field_type::Decimal{2, std::nullopt}};
  const FieldType dollar_money = FieldType{field_type::Decimal{2, dollars}};
  const FieldType boolean = field_type_of(FieldKind::boolean);
  const FieldType short_text = FieldType{field_type::Text{3}};
  const FieldType time_field = field_type_of(FieldKind::time);
  const FieldType timestamp = field_type_of(FieldKind::timestamp);
  const FieldType date = field_type_of(FieldKind::date);
  const std::optional<Value> none;
  const Fit cases[] = {
      {Value::number(12.0), integer, Value::integer(12)},
      {Value::number(12.5), integer, none},
      {Value::number(9000000000000000.0), integer, none},
      {Value::number(-8999999999999999.0), integer, Value::integer(-8999999999999999)},
      {Value::decimal("12.00"), integer, Value::integer(12)},
      {Value::decimal("12.50"), integer, none},
      {Value::text(" +42 "), integer, Value::integer(42)},
      {Value::text("99999999999999999999"), integer, none},
      {Value::boolean(true), integer, Value::integer(1)},
      {Value::date("2024-01-01"), integer, none},
      {Value::text("1e3"), number, Value::number(1000)},
      {Value::text("9007199254740993"), number, none},
      {Value::text("9007199254740993.0"), number, Value::number(9007199254740992.0)},
      {Value::text("+.5"), number, Value::number(0.5)},
      {Value::text("inf"), number, none},
      {Value::text("nan"), number, none},
      {Value::integer(-9007199254740993), number, none},
      {Value::boolean(false), number, Value::number(0)},
      {Value::number(1.005), money, Value::decimal("1.00")},
      {Value::number(0.125), money, Value::decimal("0.12")},  // an exact half goes to even
      {Value::number(0.375), money, Value::decimal("0.38")},
      {Value::text("12.5000"), money, Value::decimal("12.50")},
      {Value::text("12.345"), money, none},
      {Value::text("5."), money, Value::decimal("5.00")},
      {Value::integer(7), money, Value::decimal("7.00")},
      {Value::decimal(" 3.10 "), money, Value::decimal("3.10")},
      {Value::text("($1,234.5)"), dollar_money, Value::decimal("-1234.50")},
      {Value::text("-$5"), dollar_money, Value::decimal("-5.00")},
      {Value::text("$-5"), dollar_money, Value::decimal("-5.00")},
      {Value::text("(-5)"), dollar_money, Value::decimal("5.00")},
      {Value::text("5 $"), dollar_money, Value::decimal("5.00")},
      {Value::text("1,23"), dollar_money, none},
      {Value::text("abc"), dollar_money, none},
      {Value::text("$1,234"), money, none},  // no currency: the symbol is not read
      {Value::boolean(true), money, none},
      {Value::text("YES"), boolean, Value::boolean(true)},
      {Value::text(" f "), boolean, Value::boolean(false)},
      {Value::text("1.000"), boolean, none},
      {Value::decimal("1.000"), boolean, none},
      {Value::decimal("0.0000"), boolean, Value::boolean(false)},
      {Value::integer(2), boolean, none},
      {Value::number(-0.0), boolean, Value::boolean(false)},
      {Value::integer(1234), short_text, none},
      {Value::text("\xC3\xA9t\xC3\xA9"), short_text, Value::text("\xC3\xA9t\xC3\xA9")},
      {Value::number(2.5), field_type_of(FieldKind::memo), Value::text("2.5")},
      {Value::timestamp("2024-03-09 07:05"), time_field, Value::time("07:05:00")},
      {Value::timestamp("2024-03-09"), time_field, none},
      {Value::text(" 7:5 "), time_field, Value::time("07:05:00")},
      {Value::date("2024-03-09"), timestamp, Value::timestamp("2024-03-09 00:00:00")},
      {Value::text("2024-03-09T7:05"), timestamp, Value::timestamp("2024-03-09 07:05:00")},
      {Value::text("2024-03-09"), timestamp, none},
      {Value::timestamp("2024-03-09T07:05:00"), date, Value::date("2024-03-09")},
      {Value::text(" 2024-02-29 "), date, Value::date("2024-02-29")},
      {Value::integer(20240229), date, none},
  };
  for (const Fit& c : cases) {
    EXPECT_EQ(fit_value(c.value, c.type), c.fitted)
        << value_text(c.value) << " into " << field_kind_name(field_kind(c.type));
  }
  for (std::size_t k = 0; k < field_type_kind_names.size(); ++k) {
    EXPECT_EQ(fit_value(Value::null(), field_type_of(static_cast<FieldKind>(k))), Value::null());
  }
}

TEST(FitValue, CurrencyTexts) {
  const Currency euro{"\xE2\x82\xAC", true, 2, true};
  EXPECT_EQ(read_currency_text("1.234,5", euro), std::nullopt);
  EXPECT_EQ(read_currency_text("12,345,678.9 \xE2\x82\xAC", euro), "12345678.9");
  EXPECT_EQ(read_currency_text("(\xE2\x82\xAC 3)", euro), "-3");
  EXPECT_EQ(read_currency_text("()", euro), std::nullopt);
  EXPECT_EQ(read_currency_text("(5", euro), std::nullopt);
  EXPECT_EQ(read_currency_text(".5", euro), "0.5");
  EXPECT_EQ(read_currency_text("1234,567", euro), std::nullopt);
  EXPECT_EQ(read_currency_text(",123", euro), std::nullopt);
}

}  // namespace value_checks_test
}  // namespace velk::core::value
