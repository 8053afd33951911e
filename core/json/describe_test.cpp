// Declared records: plain, unit enumerations, internally and adjacently tagged, untagged.
#include "core/json/json.hpp"

#include <gtest/gtest.h>

#include "core/protocol/engine_state.hpp"

namespace velk::core::json::sample {

// A stand-in for the engine's request record, shaped like it.
struct ListTables {
  bool operator==(const ListTables&) const = default;
};
struct DropField {
  std::string table, field;
  bool operator==(const DropField&) const = default;
};
struct Ping {
  std::string token;
  bool operator==(const Ping&) const = default;
};
struct Limits {
  std::uint32_t limit = 0;
  std::uint64_t offset = 0;
  std::uint8_t small = 0;
  std::int64_t id = 0;
  double ratio = 0;
  std::optional<std::uint16_t> width;
  std::vector<std::string> tags;
  bool operator==(const Limits&) const = default;
};
struct Command : std::variant<ListTables, DropField, Ping, Limits> {
  using variant::variant;
};
constexpr auto describe(For<Command>) {
  return adjacently_tagged<Command>(
      "Command", "command", "args", alt<ListTables>("list_tables"),
      alt<DropField>("drop_field", member("table", &DropField::table), member("field", &DropField::field)),
      newtype<Ping>("ping", &Ping::token),
      alt<Limits>("query_rows", member("limit", &Limits::limit), member("offset", &Limits::offset),
                  member("small", &Limits::small, defaulted), member("id", &Limits::id, defaulted),
                  member("ratio", &Limits::ratio, defaulted), member("width", &Limits::width),
                  member("tags", &Limits::tags, defaulted)));
}

enum class Align { left, center, right };
constexpr auto describe(For<Align>) { return names<Align>("Align", "left", "center", "right"); }

enum class DateShown { year, month_year, day };
constexpr auto describe(For<DateShown>) {
  return names<DateShown>("DateShown", "year", "month_year", "day").otherwise(DateShown::day);
}

enum class Source { field, related };
constexpr auto describe(For<Source>) { return names<Source>("AddressSource", "field", "related"); }

struct AsNumber {
  std::int64_t n = 0;
  bool operator==(const AsNumber&) const = default;
};
struct AsText {
  std::string s;
  bool operator==(const AsText&) const = default;
};
using Either = std::variant<AsNumber, AsText>;
constexpr auto describe(For<Either>) {
  return untagged<Either>("Either", newtype<AsNumber>("", &AsNumber::n), newtype<AsText>("", &AsText::s));
}

struct SaveStyle {
  std::string style;
  std::optional<std::string> rename_from;
};
constexpr auto describe(For<SaveStyle>) {
  return record("SaveStyle", member("style", &SaveStyle::style), member("rename_from", &SaveStyle::rename_from));
}

struct FromField {
  std::string field;
};
struct FromRelated {
  std::string relationship;
};
using AddressSource = std::variant<FromField, FromRelated>;
constexpr auto describe(For<AddressSource>) {
  return internally_tagged<AddressSource>(
      "AddressSource", "source", alt<FromField>("field", member("field", &FromField::field)),
      alt<FromRelated>("related", member("relationship", &FromRelated::relationship)));
}

struct Find {
  std::vector<std::string> requests;
};
constexpr auto describe(For<Find>) { return record("Find", member("requests", &Find::requests, defaulted)); }

}  // namespace velk::core::json::sample

namespace velk::core::json {
namespace describe_test {

using sample::Command;

template <class T>
std::string outcome(std::string_view text) {
  auto r = from_text<T>(text);
  if (r) return "read";
  return r.error().text();
}

template <class T>
std::string content_outcome(std::string_view text) {
  auto c = content_from_text(text);
  if (!c) return "bad text: " + c.error().text();
  auto r = from_content<T>(*c);
  if (r) return "read";
  return r.error().text();
}

struct Case {
  const char* text;
  const char* outcome;
};

TEST(Describe, AdjacentlyTaggedFromText) {
  const Case cases[] = {
      {R"({"command":"list_tables"})", "read"},
      {R"({"command":"list_tables","args":null})", "read"},
      {R"({"args":null,"command":"list_tables"})", "read"},
      {R"({"command":{"list_tables":null}})", "read"},
      {R"({"command":"drop_field","args":{"table":"t","field":"f"}})", "read"},
      {R"({"args":{"field":"f","table":"t"},"command":"drop_field"})", "read"},
      {R"({"command":"drop_field","args":["t","f"]})", "read"},
      {R"({"x":1,"command":"drop_field","y":[],"args":{"table":"t","field":"f","z":2}})", "read"},
      {R"(["list_tables",null])", "read"},
      {R"({"command":"ping"})", "missing field `args` at line 1 column 18"},
      {R"({"args":{}})", "missing field `command` at line 1 column 11"},
      {R"({})", "missing field `command` at line 1 column 2"},
      {R"({"command":"list_tables","args":{}})",
       "invalid type: map, expected unit variant Command::ListTables at line 1 column 32"},
      {R"({"command":"drop","args":{}})",
       "unknown variant `drop`, expected one of `list_tables`, `drop_field`, `ping`, `query_rows` at line 1 column 17"},
      {R"({"command":"drop_field","command":"ping"})", "duplicate field `command` at line 1 column 33"},
      {R"({"command":"ping","args":"a","args":"b"})", "duplicate field `args` at line 1 column 35"},
      {R"({"args":"a","args":"b"})", "duplicate field `args` at line 1 column 18"},
      {R"({"command":5})", "expected value at line 1 column 12"},
      {R"("list_tables")",
       "invalid type: string \"list_tables\", expected adjacently tagged enum Command at line 1 column 13"},
      {R"([])", "invalid length 0, expected adjacently tagged enum Command at line 1 column 2"},
      {R"(["list_tables"])", "invalid length 1, expected adjacently tagged enum Command at line 1 column 15"},
      {R"({"command":"drop_field","args":{"table":"t"}})", "missing field `field` at line 1 column 44"},
      {R"({"command":"query_rows","args":{"limit":4294967295,"offset":18446744073709551615}})", "read"},
      {R"({"command":"query_rows","args":{"limit":4294967296,"offset":0}})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 50"},
      {R"({"command":"query_rows","args":{"limit":1,"offset":-1}})",
       "invalid value: integer `-1`, expected u64 at line 1 column 53"},
      {R"({"command":"query_rows","args":{"limit":1.0,"offset":0}})",
       "invalid type: floating point `1.0`, expected u32 at line 1 column 43"},
      {R"({"command":"query_rows","args":{"limit":-0,"offset":0}})",
       "invalid type: floating point `-0.0`, expected u32 at line 1 column 42"},
      {R"({"command":"query_rows","args":{"limit":1e2,"offset":0}})",
       "invalid type: floating point `100.0`, expected u32 at line 1 column 43"},
      {R"({"command":"query_rows","args":{"limit":1,"offset":18446744073709551616}})",
       "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 71"},
      {R"({"command":"query_rows","args":{"limit":1,"offset":0,"small":255}})", "read"},
      {R"({"command":"query_rows","args":{"limit":1,"offset":0,"small":256}})",
       "invalid value: integer `256`, expected u8 at line 1 column 64"},
      {R"({"command":"query_rows","args":{"limit":1,"offset":0,"id":9223372036854775807}})", "read"},
      {R"({"command":"query_rows","args":{"limit":1,"offset":0,"id":-9223372036854775808}})", "read"},
      {R"({"command":"query_rows","args":{"limit":1,"offset":0,"id":9223372036854775808}})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 77"},
      {R"({"command":"query_rows","args":{"limit":1,"offset":0,"ratio":3}})", "read"},
      {R"({"command":"query_rows","args":{"limit":1,"offset":0,"width":null}})", "read"},
      {R"({"command":"query_rows","args":{"limit":1,"offset":0,"tags":"a"}})",
       "invalid type: string \"a\", expected a sequence at line 1 column 63"},
      {R"({"command":"query_rows","args":[1,0,0,0,0,null]})", "read"},
      {R"({"command":"query_rows","args":[1,0]})",
       "invalid length 5, expected struct variant Command::QueryRows with 7 elements at line 1 column 36"},
      {R"({"command":"query_rows","args":[1]})",
       "invalid length 1, expected struct variant Command::QueryRows with 7 elements at line 1 column 34"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<Command>(c.text), c.outcome) << c.text;
}

TEST(Describe, AdjacentlyTaggedThroughContent) {
  const Case cases[] = {
      {R"({"args":{"field":"f","table":"t"},"command":"drop_field"})", "read"},
      {R"({"command":1,"args":{"field":"f","table":"t"}})", "read"},
      {R"({"command":9,"args":null})", "invalid value: integer `9`, expected variant index 0 <= i < 4"},
      {R"({"command":"drop_field","args":["t","f"]})",
       "invalid type: sequence, expected struct variant Command::DropField"},
      {R"({"command":"list_tables","args":{}})", "invalid type: map, expected unit variant Command::ListTables"},
      {R"(["drop_field",{"table":"t","field":"f"},3])", "invalid length 3, expected 2 elements in sequence"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_outcome<Command>(c.text), c.outcome) << c.text;
  const Case members[] = {
      {R"({"command":"query_rows","args":{"limit":1,"offset":0,"small":255}})", "read"},
      {R"({"command":"query_rows","args":{"limit":1,"offset":0,"small":256}})",
       "invalid value: integer `256`, expected u8"},
      {R"({"command":"query_rows","args":{"limit":1,"offset":0,"small":1.0}})",
       "invalid type: floating point `1.0`, expected u8"},
      {R"({"command":"query_rows","args":{"limit":1,"offset":0,"id":9223372036854775808}})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"command":"query_rows","args":{"limit":1,"offset":0,"width":null}})", "read"},
      {R"({"command":"query_rows","args":{"limit":1}})", "missing field `offset`"},
      {R"({"command":"query_rows","args":{"limit":1,"offset":0,"limit":2}})", "duplicate field `limit`"},
      {R"({"command":"drop_field","args":{"table":5,"field":"f"}})", "invalid type: integer `5`, expected a string"},
      {R"({"command":"ping","args":null})", "invalid type: null, expected a string"},
  };
  for (const auto& c : members) EXPECT_EQ(content_outcome<Command>(c.text), c.outcome) << c.text;
  EXPECT_EQ(outcome<sample::AddressSource>(R"({"source":"x"})"),
            "unknown variant `x`, expected `field` or `related` at line 1 column 13");
  EXPECT_EQ(content_outcome<sample::AddressSource>(R"({"source":"x"})"),
            "unknown variant `x`, expected `field` or `related`");
  EXPECT_EQ(content_outcome<sample::AddressSource>(R"({"field":"a","source":"field"})"), "read");
  EXPECT_EQ(content_outcome<sample::AddressSource>(R"({"source":"field","source":"field"})"),
            "duplicate field `source`");
  EXPECT_EQ(content_outcome<sample::AddressSource>(R"(["related","r"])"), "read");
  EXPECT_EQ(content_outcome<sample::AddressSource>(R"("field")"),
            "invalid type: string \"field\", expected internally tagged enum AddressSource");
  // Content before tag in text: the arguments are buffered and must be an object.
  EXPECT_EQ(outcome<Command>(R"({"args":["t","f"],"command":"drop_field"})"),
            "invalid type: sequence, expected struct variant Command::DropField at line 1 column 40");
}

TEST(Describe, AdjacentlyTaggedRoundTrip) {
  const Command cases[] = {sample::ListTables{}, sample::DropField{"people", "name"}, sample::Ping{"x"},
                           sample::Limits{50, 0, 0, 0, 0, std::nullopt, {}}};
  const char* texts[] = {
      R"({"command":"list_tables"})", R"({"command":"drop_field","args":{"table":"people","field":"name"}})",
      R"({"command":"ping","args":"x"})",
      R"({"command":"query_rows","args":{"limit":50,"offset":0,"small":0,"id":0,"ratio":0.0,"width":null,"tags":[]}})"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(to_text(cases[i]), texts[i]);
    EXPECT_EQ(byte_count(cases[i]), std::string_view(texts[i]).size());
    auto back = from_text<Command>(texts[i]);
    ASSERT_TRUE(back) << back.error().text();
    using Base = variant_of<Command>;
    EXPECT_TRUE(static_cast<const Base&>(*back) == static_cast<const Base&>(cases[i]));
  }
}

TEST(Describe, UnitEnumerations) {
  using sample::Align;
  const Case text_cases[] = {
      {R"("center")", "read"},
      {R"({"center":null})", "read"},
      {R"({"center":null,"left":null})", "expected value at line 1 column 14"},
      {R"({"center":5})", "invalid type: integer `5`, expected unit at line 1 column 11"},
      {R"("Center")", "unknown variant `Center`, expected one of `left`, `center`, `right` at line 1 column 8"},
      {"3", "expected value at line 1 column 1"},
      {"[\"left\"]", "expected value at line 1 column 1"},
  };
  for (const auto& c : text_cases) EXPECT_EQ(outcome<Align>(c.text), c.outcome) << c.text;
  EXPECT_EQ(outcome<sample::Source>(R"("x")"), "unknown variant `x`, expected `field` or `related` at line 1 column 3");
  EXPECT_EQ(*from_text<sample::DateShown>(R"("week")"), sample::DateShown::day);
  EXPECT_EQ(*from_text<sample::DateShown>(R"("month_year")"), sample::DateShown::month_year);
  EXPECT_EQ(content_outcome<sample::DateShown>("7"), "read");
  EXPECT_EQ(*from_content<sample::DateShown>(Content{std::uint64_t{1}}), sample::DateShown::month_year);
  EXPECT_EQ(to_text(Align::right), R"("right")");
  EXPECT_EQ(content_outcome<Align>(R"({"center":{}})"), "read");
  EXPECT_EQ(content_outcome<Align>(R"({"center":null,"left":null})"),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(content_outcome<Align>("true"), "invalid type: boolean `true`, expected string or map");
}

TEST(Describe, KeysAndDefaults) {
  auto style = from_text<sample::SaveStyle>(R"({"style":"s","rename_from":"r","comment":{"x":[1]}})");
  ASSERT_TRUE(style);
  EXPECT_EQ(style->rename_from, "r");
  EXPECT_EQ(outcome<sample::SaveStyle>(R"({"Style":"s"})"), "missing field `style` at line 1 column 13");
  EXPECT_EQ(outcome<sample::Find>("{}"), "read");
  EXPECT_EQ(outcome<sample::Find>("[]"), "read");
  EXPECT_EQ(outcome<sample::Find>(R"([["a"],1])"), "trailing characters at line 1 column 8");
  EXPECT_EQ(from_text<sample::Find>(R"({"requests":["a"]})")->requests.size(), 1u);
  // The key identifier alone, as record readers use it.
  TextReader rd(R"({"b":1,"x":2,"a":3})");
  rd.peek_ws();
  rd.eat();
  static constexpr std::string_view names[] = {"a", "b"};
  bool first = true;
  std::size_t position = 0;
  std::vector<std::string> seen;
  for (;;) {
    Key k = identify_key(rd, first, names, position);
    ASSERT_NE(k, Key::failure);
    if (k == Key::end) break;
    seen.push_back(k == Key::position ? std::to_string(position) : "other");
    ASSERT_TRUE(rd.map_colon() && rd.skip_value());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "other", "0"}));
  TextReader bad(R"({"a":1,})");
  bad.eat();
  first = true;
  EXPECT_EQ(identify_key(bad, first, names, position), Key::position);
  ASSERT_TRUE(bad.map_colon() && bad.skip_value());
  EXPECT_EQ(identify_key(bad, first, names, position), Key::failure);
  EXPECT_EQ(bad.error().text(), "trailing comma at line 1 column 8");
}

TEST(Describe, Untagged) {
  using sample::Either;
  EXPECT_EQ(from_text<Either>("5")->index(), 0u);
  EXPECT_EQ(from_text<Either>(R"("5")")->index(), 1u);
  EXPECT_EQ(outcome<Either>("true"), "data did not match any variant of untagged enum Either at line 1 column 4");
  EXPECT_EQ(to_text(Either{sample::AsText{"a"}}), R"("a")");
}

}  // namespace describe_test
}  // namespace velk::core::json
