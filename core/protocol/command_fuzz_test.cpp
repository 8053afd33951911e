// A fixed-seed mutation run over command texts: reading never crashes, and whatever reads writes
// back to a text that reads as the same command.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/json.hpp"
#include "core/protocol/command_json.hpp"
#include "core/protocol/response_json.hpp"

namespace velk::core::protocol {
namespace command_fuzz_test {

const std::vector<std::string> seeds = {
    R"({"command":"list_tables"})",
    R"({"command":"ping","args":{"token":"x"}})",
    R"({"args":{"table":"t","field":"f","rules":[{"rule":"one_of","values":[{"type":"text","value":"a"}],"several":true,"from":{"table":"t2","field":"n","when":{"field":"k","value":{"type":"integer","value":3}},"order_by":null,"only":true}},{"rule":"between","from":null,"to":{"type":"number","value":1.5}}]},"command":"set_field_rules"})",
    R"({"command":"create_table","args":{"display_name":"O","fields":[{"display_name":"Qty","field_type":{"kind":"decimal","scale":2,"currency":{"symbol":"$"}},"default_value":{"default":"value","value":{"type":"decimal","value":"1.50"}}}]}})",
    R"({"command":"commit_edit","args":{"table":"t","edits":[{"edit":"insert","values":{"a":{"type":"date","value":"2026-01-02"}}},["update",1,2,{}],{"edit":"delete","id":-3,"version":0}]}})",
    R"(["set_field_default",{"table":"t","field":"f","default_value":null,"counts":{"start":1,"step":1,"letters":"C"}}])",
    R"({"command":{"query_rows":null},"args":{"table":"t","find":null,"sort":[{"field":"a","descending":true}],"offset":18446744073709551615,"limit":4294967295}})",
    R"({"command":"set_field_shown","args":{"table":"t","field":"f","shown":{"date":{"month_year":null}}}})",
    R"({"command":"save_find","args":{"table":"t","name":"n","find":{"requests":[{"criteria":[{"field":"a","via":"r","test":"between","value":{"from":{"type":"integer","value":1},"to":{"type":"null"}}},{"field":"b","variable":"_var_x","test":"contains","value":"q"}],"omit":true}]},"rename_from":null}})",
    R"({"args":{"report":{"name":"R","table":"t","layout":{"layout":"list","columns":[],"group_by":null,"totals":[]},"records":{"records":"only","value":{"requests":[]}},"text_pt":10.5},"answers":[{"type":"text","value":"x"}],"found":{"requests":[{"omit":false}]}},"command":"run_report"})",
    R"({"command":"save_macro","args":{"table":"t","macro":{"name":"M","steps":[{"step":"show_all"},{"step":"run_macro","name":"B"}],"key":"F11"},"rename_from":"Old"}})",
    R"({"command":"save_form","args":{"table":"t","form":{"name":"Card","width":96,"items":[],"when_opened":null,"when_new":null},"rename_from":null}})",
    R"({"command":"grant","args":{"role":"Clerk","table":"t","permissions":{"read":true,"create":false,"update":true,"delete":false},"filter":"a > 1","field_access":{"price":"hidden"}}})",
    R"({"command":"run_query","args":{"query":{"table":"t","group_by":["city"],"summaries":[{"field":"amount","summary":"sum","label":"Total"}],"find":null,"sort":[{"field":"city","descending":true}]}}})",
    R"({"command":"read_messages","args":{"table":"mail","files":[{"name":"a.eml","bytes":"Zm9vYmFy"}],"record":null}})",
};

std::string mutate(std::string s, std::mt19937& rng) {
  static const std::string pieces[] = {
      "{",     "}", "[",       "]",    ",",    ":",           "\"",       "\\",   "null", "-",
      "1e999", "0", "\\u0000", "\xff", "\xc3", "\"command\"", "\"args\"", "true", " ",    "18446744073709551616"};
  int steps = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < steps && !s.empty(); ++i) {
    std::size_t at = rng() % (s.size() + 1);
    switch (rng() % 5) {
      case 0: s.erase(at, 1 + rng() % 8); break;
      case 1: s.insert(at, pieces[rng() % std::size(pieces)]); break;
      case 2:
        if (at < s.size()) s[at] = static_cast<char>(rng() % 256);
        break;
      case 3: s.resize(at); break;
      default: {
        std::size_t from = rng() % s.size();
        s.insert(at, s.substr(from, 1 + rng() % 16));
      }
    }
  }
  return s;
}

TEST(CommandFuzz, MutatedTextsReadCleanly) {
  std::mt19937 rng(20261215);
  int read = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text = mutate(seeds[rng() % seeds.size()], rng);
    auto wire = command_from_text(text);
    if (wire) {
      ++read;
      std::string again;
      ASSERT_TRUE(write_command(*wire, again)) << text;
      EXPECT_EQ(command_from_text(again), *wire) << text;
    } else {
      EXPECT_FALSE(wire.error().message.empty()) << text;
    }
    if (auto value = json::parsed_value_from_text(text)) {
      auto page = command_from_parsed_value(*value);
      if (page) {
        std::string again;
        ASSERT_TRUE(write_command(*page, again)) << text;
        EXPECT_EQ(command_from_text(again), *page) << text;
      }
    }
    (void)response_from_text(text);
  }
  EXPECT_GT(read, 0);  // the run reaches past the envelope
}

}  // namespace command_fuzz_test
}  // namespace velk::core::protocol
