// Internally tagged records read straight from the text agree with the held road, the buffered
// content road and the value tree: the same records, the same refusals at the same places.
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/roads_testing.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::json::ahead_sample {

struct Note {
  std::string text;
  bool operator==(const Note&) const = default;
};
constexpr auto describe(For<Note>) { return record("Note", member("text", &Note::text)); }

struct Insert {
  std::map<std::string, value::Value> values;
  bool operator==(const Insert&) const = default;
};
struct Update {
  std::int64_t id = 0;
  std::uint32_t version = 0;
  std::optional<std::string> why;
  std::vector<double> weights;
  std::map<std::string, value::Value> values;
  bool operator==(const Update&) const = default;
};
struct Clear {
  bool operator==(const Clear&) const = default;
};
// A member of a kind that is always read held.
struct Annotate {
  std::int64_t id = 0;
  Note note;
  bool operator==(const Annotate&) const = default;
};
struct Edit : std::variant<Insert, Update, Clear, Annotate> {
  using variant::variant;
};
constexpr auto describe(For<Edit>) {
  return internally_tagged<Edit>(
      "Edit", "edit", alt<Insert>("insert", member("values", &Insert::values)),
      alt<Update>("update", member("id", &Update::id), member("version", &Update::version), member("why", &Update::why),
                  member("weights", &Update::weights, defaulted), member("values", &Update::values, defaulted)),
      alt<Clear>("clear"), alt<Annotate>("annotate", member("id", &Annotate::id), member("note", &Annotate::note)));
}

}  // namespace velk::core::json::ahead_sample

namespace velk::core::json {
namespace internal_ahead_test {

using ahead_sample::Edit;
using Edits = std::vector<Edit>;

static_assert(reads_alike<std::map<std::string, value::Value>>() && reads_alike<std::optional<std::string>>());
static_assert(!reads_alike<ahead_sample::Note>() && !reads_alike<Content>());

// The record read from text with every internally tagged record held first, as it was read before
// records could be read straight from the text.
template <class T>
Result<T> via_held_text(std::string_view text) {
  TextReader rd(text);
  rd.hold_every_tagged_record();
  T out{};
  if (!read(rd, out) || !rd.finish()) {
    if (!rd.failed()) rd.fail_here(std::string(msg::expected_value));
    return std::unexpected(rd.take_error());
  }
  return out;
}

template <class T>
std::string outcome(const Result<T>& r) {
  return r ? "read" : r.error().text();
}

struct Case {
  std::string text;
  const char* on_text;  // the outcome on the text road, with the position of a refusal
  const char* held;     // the outcome on the buffered content road (and the tree, without repeated keys)
};

// Every road gives the expected outcome, and where they read, the same record.
template <class T>
void expect_roads_agree(const Case& c) {
  SCOPED_TRACE(c.text);
  Result<T> ahead = road_checks::via_text<T>(c.text);
  Result<T> held = via_held_text<T>(c.text);
  EXPECT_EQ(outcome(ahead), c.on_text);
  EXPECT_EQ(outcome(held), outcome(ahead));
  if (ahead && held) {
    EXPECT_EQ(to_text(*ahead), to_text(*held));
  }
  Result<T> content = road_checks::via_content<T>(c.text);
  EXPECT_EQ(road_checks::refusal(content), c.held);
  if (ahead && content) {
    EXPECT_EQ(to_text(*ahead), to_text(*content));
  }
  if (!road_checks::has_repeated_key(c.text)) {
    Result<T> tree = road_checks::via_parsed<T>(c.text);
    EXPECT_EQ(road_checks::refusal(tree), c.held);
    if (content && tree) {
      EXPECT_EQ(to_text(*content), to_text(*tree));
    }
  }
}

std::string deep(int levels) {
  return std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']');
}

TEST(InternalAhead, TagPlacesAndVariants) {
  const Case cases[] = {
      {R"({"edit":"insert","values":{"a":{"type":"text","value":"x"},"b":{"type":"integer","value":7}}})", "read",
       "read"},
      {R"({"values":{"a":{"type":"null"}},"edit":"insert"})", "read", "read"},
      {R"({"edit":"update","id":-4,"version":2,"why":null,"weights":[1,2.5],"values":{}})", "read", "read"},
      {R"({"edit":"update","values":{},"id":4,"version":2,"why":"typo"})", "read", "read"},
      {R"({"id":4,"edit":"update","version":2,"why":"typo"})", "read", "read"},
      {R"({"edit":"clear"})", "read", "read"},
      {R"({"edit":"clear","anything":[1,{"x":null}]})", "read", "read"},
      {R"({"edit":"annotate","id":1,"note":{"text":"n"}})", "read", "read"},
      {R"({"edit":"annotate","id":1,"note":["n"]})", "read", "read"},
      {R"(["update",1,2,null])", "read", "read"},
      {R"({"values":{}})", "missing field `edit` at line 1 column 13", "missing field `edit`"},
      {R"({})", "missing field `edit` at line 1 column 2", "missing field `edit`"},
      {R"({"edit":"upsert","values":{}})",
       "unknown variant `upsert`, expected one of `insert`, `update`, `clear`, `annotate` at line 1 column 16",
       "unknown variant `upsert`, expected one of `insert`, `update`, `clear`, `annotate`"},
      {R"({"edit":5})", "invalid type: integer `5`, expected variant identifier at line 1 column 9",
       "invalid value: integer `5`, expected variant index 0 <= i < 4"},
      {R"({"edit":2})", "invalid type: integer `2`, expected variant identifier at line 1 column 9", "read"},
      {R"("clear")", "invalid type: string \"clear\", expected internally tagged enum Edit at line 1 column 7",
       "invalid type: string \"clear\", expected internally tagged enum Edit"},
  };
  for (const auto& c : cases) expect_roads_agree<Edit>(c);
}

TEST(InternalAhead, MembersRefused) {
  const Case cases[] = {
      {R"({"edit":"update","id":1,"id":2,"version":0})", "duplicate field `id` at line 1 column 43",
       "duplicate field `id`"},
      {R"({"edit":"insert","values":{},"edit":"insert"})", "duplicate field `edit` at line 1 column 35",
       "duplicate field `edit`"},
      {R"({"edit":"update","id":1})", "missing field `version` at line 1 column 24", "missing field `version`"},
      {R"({"edit":"update","id":"x","version":0})", "invalid type: string \"x\", expected i64 at line 1 column 38",
       "invalid type: string \"x\", expected i64"},
      {R"({"edit":"update","id":1e2,"version":0})",
       "invalid type: floating point `100.0`, expected i64 at line 1 column 38",
       "invalid type: floating point `100.0`, expected i64"},
      {R"({"edit":"update","id":1,"version":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 37",
       "invalid value: integer `-1`, expected u32"},
      {R"({"edit":"update","id":1,"version":0,"weights":[1,"a"]})",
       "invalid type: string \"a\", expected f64 at line 1 column 54", "invalid type: string \"a\", expected f64"},
      {R"({"edit":"insert","values":{"a":{"type":"money","value":"1"}}})",
       "unknown variant `money`, expected one of `null`, `text`, `integer`, `number`, `boolean`, `decimal`, `date`, "
       "`time`, `timestamp` at line 1 column 61",
       "unknown variant `money`, expected one of `null`, `text`, `integer`, `number`, `boolean`, `decimal`, `date`, "
       "`time`, `timestamp`"},
      {R"({"edit":"insert","values":{"a":{"type":"integer","value":"x"}}})",
       "'x' is not a whole number at line 1 column 63", "'x' is not a whole number"},
      {R"({"edit":"annotate","id":1,"note":{}})", "missing field `text` at line 1 column 36", "missing field `text`"},
      // Syntax is refused where the text breaks, on every road that reads the text.
      {R"({"edit":"update","id":1,"version":0)", "EOF while parsing an object at line 1 column 35",
       "EOF while parsing an object"},
      {R"({"edit":"update","id":01,"version":0})", "invalid number at line 1 column 24", "invalid number"},
  };
  for (const auto& c : cases) expect_roads_agree<Edit>(c);
}

// Values the text road would skip unread are checked as holding them checks them.
TEST(InternalAhead, UnknownMembersAreCheckedAsHeld) {
  const Case cases[] = {
      {R"({"edit":"update","id":1,"version":0,"extra":[1,{"x":null}]})", "read", "read"},
      {R"({"edit":"update","id":1,"version":0,"extra":"\udc00"})",
       "lone leading surrogate in hex escape at line 1 column 51", "lone leading surrogate in hex escape"},
      {"{\"edit\":\"update\",\"id\":1,\"version\":0,\"extra\":\"\xff\"}",
       "invalid unicode code point at line 1 column 47", "invalid unicode code point"},
      {R"({"edit":"insert","values":{"a":{"type":"text","value":"x","extra":"\udc00"}}})",
       "lone leading surrogate in hex escape at line 1 column 73", "lone leading surrogate in hex escape"},
      // The record, its values and the value are the first three levels of the nesting budget.
      {R"({"edit":"insert","values":{"a":{"type":"text","value":"x","extra":)" + deep(124) + "}}}", "read", "read"},
      {R"({"edit":"insert","values":{"a":{"type":"text","value":"x","extra":)" + deep(125) + "}}}",
       "recursion limit exceeded at line 1 column 191", "recursion limit exceeded"},
      // Held content also takes a value's kind by its position.
      {R"({"edit":"insert","values":{"a":{"type":1,"value":"x"}}})", "read", "read"},
  };
  for (const auto& c : cases) expect_roads_agree<Edit>(c);
}

TEST(InternalAhead, InsideOtherRecords) {
  const Case cases[] = {
      {"[\n {\"edit\":\"clear\"},\n {\"edit\":\"update\",\"id\":3,\"version\":1}\n]", "read", "read"},
      {"[\n {\"edit\":\"clear\"},\n {\"edit\":\"update\",\n  \"id\":\"3\",\"version\":1}\n]",
       "invalid type: string \"3\", expected i64 at line 4 column 23", "invalid type: string \"3\", expected i64"},
      {"[{\"edit\":\"clear\"}\n,{\"edit\":\"update\",\"id\":3,\"version\":1}",
       "EOF while parsing a list at line 2 column 37", "EOF while parsing a list"},
  };
  for (const auto& c : cases) expect_roads_agree<Edits>(c);
}

}  // namespace internal_ahead_test
}  // namespace velk::core::json
