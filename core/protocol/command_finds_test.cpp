// finds_of_command over the table of which request carries which find, and over every other kind.
#include "core/protocol/catalogue/find_rows.hpp"
#include "core/protocol/catalogue/query_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/report_rows.hpp"
#include "core/protocol/command_finds.hpp"

#include "core/protocol/command_catalogue.hpp"
#include "core/protocol/command_facts.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace velk::core::protocol {
namespace command_finds_test {

namespace K = kinds;

const Find found{{FindRequest{{}, true}}};
const Find own{{FindRequest{{}, false}, FindRequest{{}, true}}};

Report report_with(ReportRecords records) {
  Report r;
  r.name = "R";
  r.table = "t";
  r.records = std::move(records);
  return r;
}

// The finds, copied out, in the order the sequence yields them.
std::vector<Find> finds(const Command& c) {
  std::vector<Find> out;
  for (const Find& f : finds_of_command(c)) out.push_back(f);
  return out;
}

TEST(CommandFinds, EachRequestYieldsTheFindsItCarries) {
  struct Case {
    const char* what;
    Command command;
    std::vector<Find> want;
  };
  Query with_find{"t", {}, {}, found, {}};
  Query without_find{"t", {}, {}, std::nullopt, {}};
  const Case cases[] = {
      {"export_csv", Command::make<K::export_csv>({"t", found, {}, "p", {}}), {found}},
      {"export_csv, none", Command::make<K::export_csv>({"t", {}, {}, "p", {}}), {}},
      {"export_csv_text", Command::make<K::export_csv_text>({"t", found, {}, {}}), {found}},
      {"query_rows", Command::make<K::query_rows>({"t", found, {}, 0, 50}), {found}},
      {"query_rows, none", Command::make<K::query_rows>({"t", {}, {}, 0, 50}), {}},
      {"found_ids", Command::make<K::found_ids>({"t", found, {}}), {found}},
      {"locate_record", Command::make<K::locate_record>({"t", 3, found, {}, {}}), {found}},
      {"fill_field", Command::make<K::fill_field>({"t", found, "f", "1", 2}), {found}},
      {"fill_field, none", Command::make<K::fill_field>({"t", {}, "f", "1", 2}), {}},
      {"save_find", Command::make<K::save_find>({"t", "Late", own, {}}), {own}},
      {"save_report, only", Command::make<K::save_report>({report_with(records::Only{own}), {}, {}}), {own}},
      {"save_report, all", Command::make<K::save_report>({report_with(records::All{}), {}, {}}), {}},
      {"save_report, saved", Command::make<K::save_report>({report_with(records::Saved{"Late"}), {}, {}}), {}},
      {"run_report, found and all", Command::make<K::run_report>({report_with(records::All{}), {}, found}), {found}},
      {"run_report, only", Command::make<K::run_report>({report_with(records::Only{own}), {}, {}}), {own}},
      {"run_report, both", Command::make<K::run_report>({report_with(records::Only{own}), {}, found}), {found, own}},
      {"run_report, neither", Command::make<K::run_report>({report_with(records::Saved{"Late"}), {}, {}}), {}},
      {"run_query", Command::make<K::run_query>({with_find}), {found}},
      {"run_query, none", Command::make<K::run_query>({without_find}), {}},
      {"save_query", Command::make<K::save_query>({"Q", with_find, {}}), {found}},
      {"save_query, none", Command::make<K::save_query>({"Q", without_find, {}}), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(finds(c.command), c.want) << c.what;
}

TEST(CommandFinds, TheFindsAreBorrowedFromTheCommand) {
  const Command c = Command::make<K::run_report>({report_with(records::Only{own}), {}, found});
  const CommandFinds f = finds_of_command(c);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(&f[0], &*c.args<K::run_report>().found);
  EXPECT_EQ(&f[1], &std::get<records::Only>(c.args<K::run_report>().report.records).find);
}

// Every kind outside the table carries none; those of the table carry none when they are given none
// (a find being saved is always there).
template <std::size_t... I>
void expect_defaults_carry_none(std::index_sequence<I...>) {
  (
      [] {
        const Command c = Command::make<static_cast<CommandKind>(I)>();
        EXPECT_EQ(finds_of_command(c).size(), command_facts(c.kind()).finds == FindsCarried::saved ? 1u : 0u)
            << c.name();
      }(),
      ...);
}

TEST(CommandFinds, EveryOtherKindCarriesNone) {
  expect_defaults_carry_none(std::make_index_sequence<command_kind_count>{});
}

}  // namespace command_finds_test
}  // namespace velk::core::protocol
