// The writer's three outputs: compact and indented text, and a byte count equal to the compact text.
#include "core/json/json.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "core/json/parsed_value.hpp"
#include "core/access/record_rights.hpp"
#include "core/protocol/engine_state.hpp"
#include "core/report/report_enums.hpp"
#include "core/value/said/said_json.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::json {
namespace writer_test {

std::string compact_double(double d) {
  std::string out;
  CompactWriter w(out);
  w.f64(d);
  return out;
}

TEST(Writer, DoublesTakeTheShortestRoundTripLayout) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {0.5, "0.5"},
      {1.5, "1.5"},
      {0.00001, "0.00001"},
      {0.0015, "0.0015"},
      {0.000001, "1e-6"},
      {2.5e-7, "2.5e-7"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.5e20, "1.5e+20"},
      {123456.789, "123456.789"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-12.5, "-12.5"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compact_double(c.value), c.text) << c.text;
    // The shortest digits read back to the same double.
    if (std::isfinite(c.value)) {
      std::string t = compact_double(c.value);
      double back = 0;
      std::from_chars(t.data(), t.data() + t.size(), back);
      EXPECT_EQ(back, c.value) << c.text;
    }
  }
}

TEST(Writer, StringsEscapeOnlyWhatMustBeEscaped) {
  struct Case {
    std::string text;
    const char* json;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"a\nb\tc", R"("a\nb\tc")"},
      {std::string("\x01", 1), R"("\u0001")"},
      {"\x1b", R"("\u001b")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\"\\\b\f\r", R"("\"\\\b\f\r")"},
      {"/é\x7f", "\"/é\x7f\""},
      // Words naming a file whose name is not UTF-8 (B\xfc is "Bü" in Latin-1) are written as text
      // a reader takes, each byte that is not text as U+FFFD; an escape beside one still stands.
      {"no database at /B\xfcro.vlk", "\"no database at /B\xef\xbf\xbdro.vlk\""},
      {"\xe2\x82\"\xff", "\"\xef\xbf\xbd\\\"\xef\xbf\xbd\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_text(c.text), c.json);
    EXPECT_EQ(byte_count(c.text), std::string(c.json).size());
    EXPECT_TRUE(valid_utf8(to_text(c.text))) << c.json;
  }
}

// Long texts are looked at eight bytes at a time: a byte to escape is found at every place of a
// word, in the first word, a later one and the short tail, beside bytes that need no escape.
TEST(Writer, StringsEscapeWhereverTheByteStands) {
  struct Escape {
    char byte;
    const char* written;
  };
  const Escape escapes[] = {{'"', R"(\")"},        {'\\', R"(\\)"},       {'\n', R"(\n)"},
                            {'\x01', R"(\u0001)"}, {'\x1f', R"(\u001f)"}, {'\0', R"(\u0000)"}};
  // Bytes next to the escaped ones that borrow or carry in a word-wide test: none is escaped.
  const std::string plain = " !#[]^\x7f\x80\xff\xc3\xa9~0aZ_";
  for (std::size_t length : {1u, 7u, 8u, 9u, 16u, 23u, 40u}) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const Escape& e : escapes) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text += plain[i % plain.size()];
        const std::string before = text.substr(0, at);
        const std::string after = text.substr(at + 1);
        text[at] = e.byte;
        const std::string want = "\"" + before + e.written + after + "\"";
        // The layout itself, beneath the writer's mending of a text that is not UTF-8 (0x80 and
        // 0xFF alone are not), as rows and values lay their texts out in place.
        std::string laid_out(quoted_length(text), '\0');
        EXPECT_EQ(put_quoted(laid_out.data(), text), laid_out.data() + laid_out.size());
        EXPECT_EQ(laid_out, want) << length << " " << at;
      }
    }
  }
}

TEST(Writer, CountsSmallRecordsExactly) {
  EXPECT_EQ(byte_count(std::string()), 2u);
  EXPECT_EQ(byte_count(std::string("\t")), 4u);
  EXPECT_EQ(byte_count(std::string("\x01")), 8u);
  EXPECT_EQ(byte_count(std::string("é")), 4u);
  EXPECT_EQ(byte_count(std::vector<std::int64_t>{}), 2u);
  EXPECT_EQ(byte_count(std::vector<std::int64_t>{1, 22, 333}), 10u);
  EXPECT_EQ(byte_count(std::uint64_t{18446744073709551615u}), 20u);
  EXPECT_EQ(byte_count(std::int64_t{-5}), 2u);
  EXPECT_EQ(byte_count(1.0), 3u);
  EXPECT_EQ(byte_count(1e16), 5u);
}

TEST(Writer, IntegersNeverCarrySignsTheyDoNotHave) {
  EXPECT_EQ(to_text(std::uint16_t{65535}), "65535");
  EXPECT_EQ(to_text(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(to_text(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
}

// Texts written after what the output already holds, growing it many times over: every write
// lands right after the one before, and the output is exactly as long as what was written.
TEST(Writer, AppendsExactlyWhileTheTextGrows) {
  const std::vector<std::string> texts = {"", "a", std::string(15, 'b'), std::string(16, 'c'), std::string(300, 'd')};
  for (const std::string& start : texts) {
    std::string out = start;
    std::string expected = start + "[";
    {
      CompactWriter w(out);
      w.begin_array();
      for (int i = 0; i < 200; ++i) {
        const std::string& s = texts[static_cast<std::size_t>(i) % texts.size()];
        w.string(s);
        expected += (i == 0 ? "" : ",") + ("\"" + s + "\"");
      }
      w.end_array();
    }
    expected += "]";
    EXPECT_EQ(out, expected) << "after " << start.size() << " bytes";
  }
}
TEST(Writer, OptionalsAreNullWithTheirKey) {
  protocol::MaintenanceState m{false, std::nullopt, {"Office", "Sales"}};
  EXPECT_EQ(to_text(m), R"({"on":false,"holder":null,"blocking":["Office","Sales"]})");
  EXPECT_EQ(to_text(std::optional<bool>{}), "null");
  EXPECT_EQ(to_text(std::optional<std::uint16_t>{}), "null");
}

TEST(Writer, IndentedLayoutPutsMembersOnTheirOwnLines) {
  struct Entry {
    std::string display_name;
    bool exists = false;
    std::vector<std::string> tables;
  };
  // A local struct has no namespace to be found in; write it by hand with the same steps.
  std::string out;
  IndentedWriter w(out);
  w.begin_array();
  w.begin_object();
  w.key("display_name");
  w.string("Shop");
  w.key("exists");
  w.boolean(true);
  w.key("tables");
  w.begin_array();
  w.end_array();
  w.end_object();
  w.end_array();
  EXPECT_EQ(out, "[\n  {\n    \"display_name\": \"Shop\",\n    \"exists\": true,\n    \"tables\": []\n  }\n]");
  (void)Entry{};
  EXPECT_EQ(to_indented_text(std::vector<int>{}), "[]");
  EXPECT_EQ(to_indented_text(protocol::Lock{true, "A"}), "{\n  \"yours\": true,\n  \"holder\": \"A\"\n}");
}

// A path travels byte for byte whatever its bytes: one that is well-formed UTF-8 as it is, and
// each byte of one that is not (a Latin-1 name another program made, an unpaired surrogate) as a
// character of private use, which reads back to that byte.
TEST(Writer, PathsTravelByteForByteWhateverTheirBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"/tmp/é.json", "\"/tmp/é.json\""},
      {"/home/ann/B\xfcro.vlk", "\"/home/ann/B\xee\xbf\xbcro.vlk\""},
      {"/tmp/\xed\xa0\x80.json", "\"/tmp/\xee\xbf\xad\xee\xbe\xa0\xee\xbe\x80.json\""},
      // A character of that range in a real name is carried by its own bytes, so no two paths share a text.
      {"/tmp/\xee\xbf\xbc.json", "\"/tmp/\xee\xbf\xae\xee\xbe\xbf\xee\xbe\xbc.json\""},
  };
  for (const auto& [native, written] : cases) {
    std::string out;
    ASSERT_TRUE(write_text(std::filesystem::path(native), out)) << native;
    EXPECT_EQ(out, written) << native;
    EXPECT_TRUE(valid_utf8(out));
    auto back = from_text<std::filesystem::path>(out);
    ASSERT_TRUE(back) << out;
    EXPECT_EQ(back->native(), native);
  }
  EXPECT_NE(path_text("/B\xfcro"), path_text("/B\xe4ro"));
}

}  // namespace writer_test
}  // namespace velk::core::json

namespace velk::core::json::count_sample {

// A stand-in for the request that carries a file's rows: {"command":"commit_edit","args":{...}}.
struct Insert {
  std::map<std::string, value::Value> values;
};
struct Delete {
  std::int64_t id = 0;
};
struct RowEdit : std::variant<Insert, Delete> {
  using variant::variant;
};
constexpr auto describe(For<RowEdit>) {
  return internally_tagged<RowEdit>("RowEdit", "edit", alt<Insert>("insert", member("values", &Insert::values)),
                                    alt<Delete>("delete", member("id", &Delete::id)));
}
struct CommitEdit {
  std::string table;
  std::vector<RowEdit> edits;
};
struct Request : std::variant<CommitEdit> {
  using variant::variant;
};
constexpr auto describe(For<Request>) {
  return adjacently_tagged<Request>(
      "Command", "command", "args",
      alt<CommitEdit>("commit_edit", member("table", &CommitEdit::table), member("edits", &CommitEdit::edits)));
}

}  // namespace velk::core::json::count_sample

namespace velk::core::json {
namespace writer_test {

template <class T>
void expect_count_equals_text(const T& value) {
  std::string text = to_text(value);
  EXPECT_EQ(byte_count(value), text.size()) << text;
  // The indented form holds the same values.
  auto compact = parsed_value_from_text(text);
  auto indented = parsed_value_from_text(to_indented_text(value));
  ASSERT_TRUE(compact && indented) << text;
  EXPECT_EQ(*compact, *indented) << text;
}

TEST(Counter, EqualsTheCompactTextForEveryKindOfRecord) {
  const std::string awkward = std::string("q\"b\\s/\x01\x1f\x7f\b\f\n\r\t é€😀\0z", 25);
  expect_count_equals_text(protocol::Lock{true, awkward});
  expect_count_equals_text(
      protocol::News{UINT64_MAX,
                     false,
                     {protocol::notice::RowChanged{awkward, INT64_MIN}, protocol::notice::SchemaChanged{},
                      protocol::notice::RecordBusy{"t", -1, "Zoë"}, protocol::notice::DatabaseRenamed{""}}});
  expect_count_equals_text(protocol::MaintenanceState{true, awkward, {"a", "\"b\""}});
  expect_count_equals_text(protocol::MaintenanceState{false, std::nullopt, {}});
  expect_count_equals_text(access::RecordRights{true, false, true, std::nullopt});
  expect_count_equals_text(
      protocol::DatabaseInfo{awkward, INT32_MIN, UINT64_MAX, awkward, std::nullopt, true, awkward, ""});
  expect_count_equals_text(std::vector<value::Value>{
      value::Value::null(), value::Value::integer(INT64_MIN), value::Value::integer(INT64_MAX),
      value::Value::integer(9007199254740991), value::Value::integer(-9007199254740992), value::Value::integer(0),
      value::Value::number(-0.0), value::Value::number(5e-324), value::Value::number(1.7976931348623157e308),
      value::Value::number(1e15), value::Value::number(1e16), value::Value::number(0.1),
      value::Value::number(std::nan("")), value::Value::boolean(false), value::Value::text(awkward),
      value::Value::decimal("-0.00"), value::Value::date("2026-01-01"), value::Value::time("00:00:00"),
      value::Value::timestamp("2026-01-01 00:00:00")});
  expect_count_equals_text(value::Said{"k.x", {{awkward, awkward}, {"", ""}}});
  expect_count_equals_text(std::vector<std::optional<std::uint16_t>>{std::nullopt, 0, 65535});
  expect_count_equals_text(std::vector<std::vector<std::int64_t>>{{}, {-1, 0, 1}, {}});
  expect_count_equals_text(std::vector<report::Shade>{report::Shade::yellow, report::Shade::grey});
  expect_count_equals_text(std::map<std::string, double>{{"a", 1e-7}, {"b", -1.5e300}});
}

TEST(Counter, MeasuresACommitRequestEditByEdit) {
  using count_sample::CommitEdit;
  using count_sample::Request;
  using count_sample::RowEdit;
  Request empty{CommitEdit{"people", {}}};
  EXPECT_EQ(to_text(empty), R"({"command":"commit_edit","args":{"table":"people","edits":[]}})");
  EXPECT_EQ(byte_count(empty), 62u);
  std::vector<RowEdit> edits{
      count_sample::Insert{{{"name", value::Value::text("Ann \"A\"")}, {"n", value::Value::integer(1LL << 60)}}},
      count_sample::Delete{-7}, count_sample::Insert{{}}};
  for (std::size_t n = 0; n <= edits.size(); ++n) {
    std::uint64_t total = byte_count(empty);
    for (std::size_t i = 0; i < n; ++i) total += byte_count(edits[i]) + (i > 0 ? 1 : 0);
    Request whole{CommitEdit{"people", std::vector<RowEdit>(edits.begin(), edits.begin() + static_cast<long>(n))}};
    EXPECT_EQ(total, to_text(whole).size()) << n;
  }
}

}  // namespace writer_test
}  // namespace velk::core::json
