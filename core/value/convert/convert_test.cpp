// Value typing: stored forms, refusals, reading columns back, and the text of values.
#include "core/value/convert/convert.hpp"

#include <gtest/gtest.h>

#include "core/value/convert/text_forms.hpp"
#include "core/value/convert/value_text.hpp"

namespace velk::core::value {
namespace convert_test {

const FieldType text_field = FieldType{field_type::Text{}};
const FieldType memo = field_type_of(FieldKind::memo);
const FieldType integer = field_type_of(FieldKind::integer);
const FieldType number = field_type_of(FieldKind::number);
const FieldType money = FieldType{field_type::Decimal{2, std::nullopt}};
const FieldType whole_decimal = FieldType{field_type::Decimal{0, std::nullopt}};
const FieldType boolean = field_type_of(FieldKind::boolean);
const FieldType date = field_type_of(FieldKind::date);
const FieldType time_field = field_type_of(FieldKind::time);
const FieldType timestamp = field_type_of(FieldKind::timestamp);

struct Stored {
  Value value;
  FieldType type;
  SqlValue stored;
};

TEST(ConvertValue, StoresEachKindInItsForm) {
  const Stored cases[] = {
      {Value::null(), boolean, SqlNull{}},
      {Value::null(), date, SqlNull{}},
      {Value::text(" a "), text_field, std::string(" a ")},
      {Value::text(""), memo, std::string("")},
      {Value::integer(-3), integer, std::int64_t{-3}},
      {Value::integer(5), number, 5.0},
      {Value::integer(9007199254740992), number, 9007199254740992.0},
      {Value::number(1.5), number, 1.5},
      {Value::decimal("12.5"), money, std::int64_t{1250}},
      {Value::decimal(" 12.50 "), money, std::int64_t{1250}},
      {Value::decimal("-.5"), money, std::int64_t{-50}},
      {Value::decimal("-0"), money, std::int64_t{0}},
      {Value::decimal("+7"), money, std::int64_t{700}},
      {Value::decimal("92233720368547758.07"), money, std::int64_t{9223372036854775807}},
      {Value::integer(12), money, std::int64_t{1200}},
      {Value::boolean(true), boolean, std::int64_t{1}},
      {Value::boolean(false), boolean, std::int64_t{0}},
      {Value::date("2024-02-29"), date, std::string("2024-02-29")},
      {Value::date("2000-02-29"), date, std::string("2000-02-29")},
      {Value::time("7:5"), time_field, std::string("07:05:00")},
      {Value::time("23:59:59"), time_field, std::string("23:59:59")},
      {Value::time("007:+05:0"), time_field, std::string("07:05:00")},
      {Value::timestamp("2024-03-09T07:05:30"), timestamp, std::string("2024-03-09 07:05:30")},
      {Value::timestamp("2024-03-09T7:05"), timestamp, std::string("2024-03-09 07:05:00")},
  };
  for (const Stored& c : cases) {
    auto stored = convert_value(c.value, c.type, "F");
    ASSERT_TRUE(stored) << value_text(c.value) << ": " << value_error_text(stored.error());
    EXPECT_EQ(*stored, c.stored) << value_text(c.value);
  }
}

struct Refused {
  Value value;
  FieldType type;
  ValueError error;
};

TEST(ConvertValue, RefusesWhatDoesNotBelong) {
  const Refused cases[] = {
      {Value::integer(9007199254740993), number, OutOfRange{"F", "9007199254740993"}},
      {Value::number(5.0), integer, WrongType{"F", "5", "whole numbers"}},
      {Value::text("12"), integer, WrongType{"F", "12", "whole numbers"}},
      {Value::integer(1), text_field, WrongType{"F", "1", "text"}},
      {Value::text("x"), number, WrongType{"F", "x", "numbers"}},
      {Value::decimal("12.345"), money, TooPrecise{"F", "12.345", 2}},
      {Value::decimal("12."), money, WrongType{"F", "12.", "exact decimal amounts"}},
      {Value::decimal("1,000"), money, WrongType{"F", "1,000", "exact decimal amounts"}},
      {Value::decimal(" "), money, WrongType{"F", "", "exact decimal amounts"}},
      {Value::decimal("-"), money, WrongType{"F", "-", "exact decimal amounts"}},
      {Value::decimal("1e3"), money, WrongType{"F", "1e3", "exact decimal amounts"}},
      {Value::decimal("\xD9\xA3"), money, WrongType{"F", "\xD9\xA3", "exact decimal amounts"}},
      {Value::decimal("92233720368547758.08"), money, OutOfRange{"F", "92233720368547758.08"}},
      {Value::integer(92233720368547759), money, OutOfRange{"F", "92233720368547759"}},
      {Value::decimal("12.0"), whole_decimal, TooPrecise{"F", "12.0", 0}},
      {Value::number(1.5), money, WrongType{"F", "1.5", "exact decimal amounts"}},
      {Value::text("yes"), boolean, WrongType{"F", "yes", "true or false"}},
      {Value::date("2023-02-29"), date, WrongType{"F", "2023-02-29", "real calendar dates"}},
      {Value::date("1900-02-29"), date, WrongType{"F", "1900-02-29", "real calendar dates"}},
      {Value::date("2024-13-01"), date, WrongType{"F", "2024-13-01", "real calendar dates"}},
      {Value::date("2024-1-05"), date, WrongType{"F", "2024-1-05", "real calendar dates"}},
      {Value::text("2024-01-05"), date, WrongType{"F", "2024-01-05", "dates"}},
      {Value::time("24:00"), time_field, WrongType{"F", "24:00", "times of day"}},
      {Value::time("12:60"), time_field, WrongType{"F", "12:60", "times of day"}},
      {Value::time("12"), time_field, WrongType{"F", "12", "times of day"}},
      {Value::time("1:2:3:4"), time_field, WrongType{"F", "1:2:3:4", "times of day"}},
      {Value::time("1:+"), time_field, WrongType{"F", "1:+", "times of day"}},
      {Value::time("99999999999:00"), time_field, WrongType{"F", "99999999999:00", "times of day"}},
      {Value::text("07:00"), time_field, WrongType{"F", "07:00", "times"}},
      {Value::timestamp("2024-03-09"), timestamp, WrongType{"F", "2024-03-09", "timestamps"}},
      {Value::timestamp("2024-03-09 25:00"), timestamp, WrongType{"F", "2024-03-09 25:00", "real dates and times"}},
      {Value::date("2024-03-09"), timestamp, WrongType{"F", "2024-03-09", "timestamps"}},
  };
  for (const Refused& c : cases) {
    auto stored = convert_value(c.value, c.type, "F");
    ASSERT_FALSE(stored) << value_text(c.value);
    EXPECT_EQ(stored.error(), c.error) << value_text(c.value) << ": " << value_error_text(stored.error());
  }
}

TEST(ConvertValue, BlankTextMeansNoValueOnlyInTextFields) {
  EXPECT_EQ(*convert_value_or_blank(Value::text("   "), memo, "F"), SqlValue(SqlNull{}));
  EXPECT_EQ(*convert_value_or_blank(Value::text(""), text_field, "F"), SqlValue(SqlNull{}));
  EXPECT_EQ(*convert_value_or_blank(Value::text(" x "), text_field, "F"), SqlValue(std::string(" x ")));
  EXPECT_EQ(convert_value_or_blank(Value::text("   "), integer, "F").error(),
            ValueError(WrongType{"F", "   ", "whole numbers"}));
}

TEST(ValueFromColumn, ReadsStoredFormsAndShowsStrangersInDebugForm) {
  struct Case {
    FieldType type;
    SqlValue column;
    Value value;
  };
  const Case cases[] = {
      {money, std::int64_t{-5}, Value::decimal("-0.05")},
      {money, std::int64_t{-1234}, Value::decimal("-12.34")},
      {money, std::int64_t{0}, Value::decimal("0.00")},
      {whole_decimal, std::int64_t{-7}, Value::decimal("-7")},
      {boolean, std::int64_t{2}, Value::boolean(true)},
      {boolean, std::int64_t{0}, Value::boolean(false)},
      {integer, 1.5, Value::number(1.5)},
      {integer, std::string("abc"), Value::text("abc")},
      {integer, SqlBlob{{1, 2, 3}}, Value::text("Blob([1, 2, 3])")},
      {number, std::int64_t{3}, Value::number(3.0)},
      {date, std::string("2024-01-02"), Value::date("2024-01-02")},
      {date, std::string("not a date"), Value::date("not a date")},
      {date, std::int64_t{5}, Value::date("Integer(5)")},
      {time_field, 1.5, Value::time("Real(1.5)")},
      {timestamp, 2.0, Value::timestamp("Real(2.0)")},
      {text_field, std::int64_t{5}, Value::text("Integer(5)")},
      {memo, std::string("a\xFF"), Value::text("a\xEF\xBF\xBD")},
      {text_field, std::string("caf\xC3\xA9"), Value::text("caf\xC3\xA9")},
      {date, std::string("\xC3"), Value::date("\xEF\xBF\xBD")},
      {memo, SqlNull{}, Value::null()},
      {boolean, SqlNull{}, Value::null()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(value_from_column(c.type, c.column), c.value) << sql_value_debug_text(c.column);
    // Taking the stored text over gives the same value, invalid UTF-8 mended as when copied.
    SqlValue taken = c.column;
    EXPECT_EQ(value_from_column(c.type, std::move(taken)), c.value) << sql_value_debug_text(c.column);
  }
}

TEST(ValueText, WritesEveryKind) {
  EXPECT_EQ(value_text(Value::null()), "null");
  EXPECT_EQ(value_text(Value::integer(-12)), "-12");
  EXPECT_EQ(value_text(Value::number(1e20)), "100000000000000000000");
  EXPECT_EQ(value_text(Value::number(1.5e-7)), "0.00000015");
  EXPECT_EQ(value_text(Value::number(0.1)), "0.1");
  EXPECT_EQ(value_text(Value::number(2.0)), "2");
  EXPECT_EQ(value_text(Value::number(std::numeric_limits<double>::quiet_NaN())), "NaN");
  EXPECT_EQ(value_text(Value::number(-std::numeric_limits<double>::infinity())), "-inf");
  EXPECT_EQ(value_text(Value::boolean(true)), "true");
  EXPECT_EQ(value_text(Value::decimal("1.20")), "1.20");
}

TEST(TextForms, DecimalTexts) {
  EXPECT_EQ(decimal_text(5, 2), "0.05");
  EXPECT_EQ(decimal_text(-1234, 2), "-12.34");
  EXPECT_EQ(decimal_text(0, 2), "0.00");
  EXPECT_EQ(decimal_text(-5, 0), "-5");
  EXPECT_EQ(decimal_text(std::numeric_limits<std::int64_t>::min(), 2), "-92233720368547758.08");
  EXPECT_EQ(decimal_text(7, 20), "0.00000000000000000007");
  EXPECT_EQ(*read_decimal_text("0.5", 1, "F"), 5);
  EXPECT_FALSE(read_decimal_text("1", 19, "F"));  // 10^19 does not fit
  EXPECT_EQ(read_date_text("+202-01-01"), "+202-01-01");
  EXPECT_EQ(read_date_text("2024-+1-05"), "2024-+1-05");
  EXPECT_EQ(read_date_text("2024-02-30"), std::nullopt);
  EXPECT_EQ(read_date_text("2024-00-10"), std::nullopt);
}

}  // namespace convert_test
}  // namespace velk::core::value
