// A table of twenty thousand records through the engine: one commit of all of them, then sorted
// pages near its start, middle and end, each checked against plain SQL over the same file. The
// sanitizer build once ended the process well below this size, so every test build runs it.
#include <fmt/format.h>

#include "core/engine/engine_testing.hpp"
#include "core/protocol/catalogue/record_rows.hpp"

namespace velk::core::engine {
namespace large_table_test {

using testing::data_of;
using testing::EngineFixture;
namespace t = velk::core::testing;
namespace K = kinds;

constexpr int record_count = 20'000;

struct LargeTable : EngineFixture {
  const Connection& db() { return engine->database.connection; }

  // The ids plain SQL gives for one page of the people sorted by name, then salary descending.
  std::vector<std::int64_t> sql_page(std::uint64_t offset, std::uint32_t limit) {
    auto stmt = db().prepare(
        "SELECT \"_id\" FROM t_people ORDER BY name COLLATE velk_text, salary DESC, \"_id\" LIMIT ?1 OFFSET ?2");
    EXPECT_TRUE(stmt);
    std::vector<std::int64_t> out;
    if (!stmt) return out;
    stmt->bind_all(static_cast<std::int64_t>(limit), static_cast<std::int64_t>(offset));
    while (stmt->step().value_or(false)) out.push_back(stmt->column_int64(0));
    return out;
  }
};

TEST_F(LargeTable, OneCommitOfTwentyThousandAndDeepSortedPagesMatchPlainSql) {
  std::vector<RowEdit> edits;
  edits.reserve(record_count);
  for (int i = 0; i < record_count; ++i) {
    // Names repeat and fall out of insertion order, so the sort does real work and has ties.
    FieldValues v{{"name", Value::text(fmt::format("Name {:04}", (i * 7919) % 5000))},
                  {"salary", Value::integer(i % 97)}};
    edits.push_back(row_edit::Insert{std::move(v)});
  }
  const Answer committed = run(t::full_caller, Command::make<K::commit_edit>({"t_people", std::move(edits)}));
  ASSERT_TRUE(committed) << command_error_text(committed.error());
  EXPECT_EQ(db().first_int64("SELECT count(*) FROM t_people").value().value_or(-1), record_count + 2);

  for (const std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{10'000}, std::uint64_t{19'950}}) {
    SCOPED_TRACE(offset);
    const Answer a =
        run(t::full_caller,
            Command::make<K::query_rows>({"t_people", std::nullopt, {{"name", false}, {"salary", true}}, offset, 50}));
    ASSERT_TRUE(a) << command_error_text(a.error());
    const RowPage& page = data_of<ResponseKind::rows>(a.value());
    EXPECT_EQ(page.total, static_cast<std::uint64_t>(record_count + 2));
    std::vector<std::int64_t> ids;
    for (const Row& r : page.rows) ids.push_back(r.id);
    EXPECT_EQ(ids.size(), 50u);
    EXPECT_EQ(ids, sql_page(offset, 50));
  }
}

}  // namespace large_table_test
}  // namespace velk::core::engine
