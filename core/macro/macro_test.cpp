// Macros, saved macros, macro usage and the macro command arguments on every road.
#include "core/macro/macro_args.hpp"

#include <gtest/gtest.h>

#include "core/json/roads_testing.hpp"

namespace velk::core::macro {
namespace macro_test {

using namespace json::road_checks;

TEST(MacroJson, RoundTrips) {
  expect_round_trip(Macro{"M", {}, std::nullopt}, R"({"name":"M","steps":[],"key":null})");
  expect_round_trip(Macro{"M", {}, "F12"}, R"({"name":"M","steps":[],"key":"F12"})");
  expect_round_trip(Macro{"", {step::ShowAll{}, step::RunMacro{"B"}}, "F11"},
                    R"({"name":"","steps":[{"step":"show_all"},{"step":"run_macro","name":"B"}],"key":"F11"})");
  expect_round_trip(
      SavedMacro{Macro{"M", {}, {}}, "2026-08-24 17:02:11", "2026-08-24 17:02:11"},
      R"({"macro":{"name":"M","steps":[],"key":null},"created_at":"2026-08-24 17:02:11","updated_at":"2026-08-24 17:02:11"})");
  expect_round_trip(MacroUsage{}, R"({"forms":[],"macros":[]})");
  expect_round_trip(MacroUsage{{"Card"}, {"A", "A"}}, R"({"forms":["Card"],"macros":["A","A"]})");
  EXPECT_EQ(json::byte_count(Macro{"M", {}, std::nullopt}), 34u);
  EXPECT_EQ(json::byte_count(Macro{"M", {}, "F12"}), 35u);
}

TEST(MacroJson, ReadsLenientForms) {
  expect_reads_as<Macro>(R"({"name":"M"})", R"({"name":"M","steps":[],"key":null})");
  expect_reads_as<Macro>(R"({"key":null,"name":"M","later":{"a":[[[{}]]]}})", R"({"name":"M","steps":[],"key":null})");
  expect_reads_as<Macro>(R"(["M"])", R"({"name":"M","steps":[],"key":null})");
  expect_reads_as<Macro>(R"(["M",[{"step":"find_again"}],"F1"])",
                         R"({"name":"M","steps":[{"step":"find_again"}],"key":"F1"})");
  expect_reads_as<SavedMacro>(R"([["M"],"a","b"])",
                              R"({"macro":{"name":"M","steps":[],"key":null},"created_at":"a","updated_at":"b"})");
  expect_reads_as<MacroUsage>(R"([["F"],[]])", R"({"forms":["F"],"macros":[]})");
}

TEST(MacroJson, Refusals) {
  expect_refused<Macro>(R"({"steps":[],"key":"F1"})", "missing field `name`");
  expect_refused<Macro>(R"({"name":"M","steps":null})", "invalid type: null, expected a sequence");
  expect_refused<Macro>(R"({"name":null})", "invalid type: null, expected a string");
  expect_refused<Macro>(R"({"name":"M","name":"N"})", "duplicate field `name`");
  expect_refused<Macro>(R"({"name":"M","key":null,"key":"F1"})", "duplicate field `key`");
  expect_refused<Macro>(R"({"name":"M","key":5})", "invalid type: integer `5`, expected a string");
  expect_refused<Macro>("[]", "invalid length 0, expected struct Macro with 3 elements");
  expect_refused<Macro>(R"("M")", "invalid type: string \"M\", expected struct Macro");
  expect_refused<Macro>(R"({"name":"M","steps":[{"step":"sort_by"}]})", "missing field `field`");
  expect_refused<SavedMacro>(R"({"macro":{"name":"M"},"created_at":"a"})", "missing field `updated_at`");
  expect_refused<SavedMacro>(R"({"updated_at":"b"})", "missing field `macro`");
  expect_refused<SavedMacro>(R"([{"name":"M"},"a"])", "invalid length 2, expected struct SavedMacro with 3 elements");
  expect_refused<MacroUsage>(R"({"macros":[]})", "missing field `forms`");
  expect_refused<MacroUsage>(R"({"forms":[1],"macros":[]})", "invalid type: integer `1`, expected a string");
  expect_refused<MacroUsage>(R"([[]])", "invalid length 1, expected struct MacroUsage with 2 elements");
  expect_refused<MacroUsage>("null", "invalid type: null, expected struct MacroUsage");
  EXPECT_EQ(refusal(via_text<Macro>(R"(["M",[],null,1])")), "trailing characters");
  EXPECT_EQ(refusal(via_content<Macro>(R"(["M",[],null,1])")), "invalid length 4, expected 3 elements in sequence");
}

TEST(MacroArgsJson, RoundTrips) {
  expect_args_round_trip(ListMacrosArgs{"t"}, R"({"table":"t"})", "ListMacros");
  expect_args_round_trip(SaveMacroArgs{"t", Macro{"M", {}, {}}, std::nullopt},
                         R"({"table":"t","macro":{"name":"M","steps":[],"key":null},"rename_from":null})", "SaveMacro");
  expect_args_round_trip(SaveMacroArgs{"t", Macro{"M", {}, {}}, ""},
                         R"({"table":"t","macro":{"name":"M","steps":[],"key":null},"rename_from":""})", "SaveMacro");
  expect_args_round_trip(DeleteMacroArgs{"t", "M"}, R"({"table":"t","name":"M"})", "DeleteMacro");
  expect_args_round_trip(MacroUsageArgs{"t", "M"}, R"({"table":"t","name":"M"})", "MacroUsage");
  // 34 fixed bytes, a one-letter table and no former name: 41 plus the macro.
  EXPECT_EQ(json::byte_count(SaveMacroArgs{"t", Macro{"M", {}, {}}, {}}), 41u + 34u);
  EXPECT_EQ(json::byte_count(SaveMacroArgs{"\t\"", Macro{"M", {}, {}}, {}}), 41u + 34u + 3u);
  EXPECT_EQ(json::byte_count(SaveMacroArgs{"\x01", Macro{"M", {}, {}}, {}}), 41u + 34u + 5u);
}

TEST(MacroArgsJson, Refusals) {
  expect_args_refused<ListMacrosArgs>("{}", "ListMacros", "missing field `table`");
  expect_args_refused<ListMacrosArgs>(R"({"Table":"t"})", "ListMacros", "missing field `table`");
  expect_args_refused<ListMacrosArgs>(R"(["t"])", "ListMacros",
                                      "invalid type: sequence, expected struct variant Command::ListMacros");
  expect_args_refused<SaveMacroArgs>("{}", "SaveMacro", "missing field `table`");
  expect_args_refused<SaveMacroArgs>(R"({"table":"t"})", "SaveMacro", "missing field `macro`");
  expect_args_refused<SaveMacroArgs>(R"({"table":"t","macro":{"name":"M"},"rename_from":5})", "SaveMacro",
                                     "invalid type: integer `5`, expected a string");
  expect_args_refused<SaveMacroArgs>(R"({"table":"t","rename_from":null,"rename_from":null})", "SaveMacro",
                                     "duplicate field `rename_from`");
  expect_args_refused<SaveMacroArgs>(R"({"table":"t","macro":{"name":"M"},"macro":{"name":"M"}})", "SaveMacro",
                                     "duplicate field `macro`");
  expect_args_refused<DeleteMacroArgs>(R"({"table":"t","name":7})", "DeleteMacro",
                                       "invalid type: integer `7`, expected a string");
  expect_args_refused<DeleteMacroArgs>("null", "DeleteMacro",
                                       "invalid type: null, expected struct variant Command::DeleteMacro");
  expect_args_refused<DeleteMacroArgs>(R"(["t","M"])", "DeleteMacro",
                                       "invalid type: sequence, expected struct variant Command::DeleteMacro");
  expect_args_refused<DeleteMacroArgs>(R"({"table":"t","table":"t","name":"M"})", "DeleteMacro",
                                       "duplicate field `table`");
  expect_args_refused<MacroUsageArgs>(R"({"table":"t"})", "MacroUsage", "missing field `name`");
}

TEST(MacroArgsJson, ExtraMembersAreSkipped) {
  json::Result<SaveMacroArgs> a = json::args_from_text<SaveMacroArgs>(
      R"({"note":{"x":[1]},"rename_from":null,"macro":{"name":"M"},"table":"t"})", "SaveMacro");
  ASSERT_TRUE(a.has_value()) << a.error().text();
  EXPECT_EQ(*a, (SaveMacroArgs{"t", Macro{"M", {}, {}}, {}}));
}

}  // namespace macro_test
}  // namespace velk::core::macro
