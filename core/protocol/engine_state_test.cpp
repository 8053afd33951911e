// The engine state records and notices: their written forms and what their readers accept.
#include "core/protocol/engine_state.hpp"

#include <gtest/gtest.h>

#include "core/access/record_rights.hpp"
#include "core/report/report_enums.hpp"

namespace velk::core::protocol {
namespace engine_state_test {

template <class T>
std::string outcome(std::string_view text) {
  auto r = json::from_text<T>(text);
  if (r) return "read";
  return r.error().text();
}

TEST(EngineState, WrittenForms) {
  EXPECT_EQ(json::to_text(Lock{false, "Office"}), R"({"yours":false,"holder":"Office"})");
  News news{42, false, {notice::RowChanged{"books", 7}}};
  EXPECT_EQ(json::to_text(news),
            R"({"high":42,"start_over":false,"notices":[{"notice":"row_changed","table":"books","id":7}]})");
  EXPECT_EQ(json::to_text(News{3, true, {}}), R"({"high":3,"start_over":true,"notices":[]})");
  EXPECT_EQ(json::to_text(MaintenanceState{false, std::nullopt, {"Office", "Sales"}}),
            R"({"on":false,"holder":null,"blocking":["Office","Sales"]})");
  EXPECT_EQ(json::to_text(RecordRights{true, true, false, true}),
            R"({"create":true,"update":true,"delete":false,"narrowed":true})");
  EXPECT_EQ(json::to_text(RecordRights{true, false, false, std::nullopt}),
            R"({"create":true,"update":false,"delete":false})");
  DatabaseInfo info{"Books", 2, 6, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt};
  EXPECT_EQ(json::to_text(info),
            R"({"display_name":"Books","format_version":2,"table_count":6,"maintenance":null,"database_id":null})");
  info.share_on_open = true;
  EXPECT_EQ(
      json::to_text(info),
      R"({"display_name":"Books","format_version":2,"table_count":6,"maintenance":null,"database_id":null,"share_on_open":true})");
  // A restore waiting at the host and one done at the last opening are written only when there is one.
  info.restore_waiting = "2026-03-02 09:30:00";
  info.restored_to = "";
  EXPECT_EQ(json::to_text(info),
            R"({"display_name":"Books","format_version":2,"table_count":6,"maintenance":null,"database_id":null,)"
            R"("share_on_open":true,"restore_waiting":"2026-03-02 09:30:00","restored_to":""})");
  EXPECT_EQ(json::to_text(Shade::grey), R"("grey")");
  for (const auto& n : {Notice{notice::SchemaChanged{}}, Notice{notice::RecordBusy{"t", -3, "Ann"}},
                        Notice{notice::DatabaseRenamed{"Shop"}}, Notice{notice::RestoreWaiting{"2026-03-02 09:30:00"}},
                        Notice{notice::RestoreWithdrawn{}}}) {
    auto text = json::to_text(n);
    EXPECT_EQ(json::byte_count(n), text.size());
    auto back = json::from_text<Notice>(text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_TRUE(static_cast<const Notice::variant&>(*back) == static_cast<const Notice::variant&>(n)) << text;
  }
  EXPECT_EQ(json::to_text(Notice{notice::SchemaChanged{}}), R"({"notice":"schema_changed"})");
}

TEST(EngineState, Readers) {
  struct Case {
    std::string (*read)(std::string_view);
    const char* text;
    const char* outcome;
  };
  const Case cases[] = {
      {outcome<Lock>, R"({"holder":"Office","yours":true})", "read"},
      {outcome<Lock>, R"({"yours":true})", "missing field `holder` at line 1 column 14"},
      {outcome<News>, R"({"high":1,"start_over":false})", "missing field `notices` at line 1 column 29"},
      {outcome<News>, R"({"high":-1,"start_over":false,"notices":[]})",
       "invalid value: integer `-1`, expected u64 at line 1 column 10"},
      {outcome<News>, R"([1,false])", "invalid length 2, expected struct News with 3 elements at line 1 column 9"},
      {outcome<MaintenanceState>, R"({"on":true,"blocking":[]})", "read"},
      {outcome<MaintenanceState>, R"([true,[]])", "invalid type: sequence, expected a string at line 1 column 6"},
      {outcome<MaintenanceState>, R"([true,null,[]])", "read"},
      {outcome<RecordRights>, R"({"create":true,"update":false,"delete":false})", "read"},
      {outcome<RecordRights>, R"([true,true,false])", "read"},
      {outcome<RecordRights>, R"([true,true])",
       "invalid length 2, expected struct RecordRights with 4 elements at line 1 column 11"},
      {outcome<DatabaseInfo>, R"({"display_name":"x","format_version":2,"table_count":0})", "read"},
      {outcome<DatabaseInfo>, R"({"display_name":"x","format_version":2147483648,"table_count":0})",
       "invalid value: integer `2147483648`, expected i32 at line 1 column 47"},
      {outcome<DatabaseInfo>, R"({"display_name":"x","format_version":2,"table_count":-1})",
       "invalid value: integer `-1`, expected usize at line 1 column 55"},
      {outcome<DatabaseInfo>, R"({"display_name":"x","format_version":2.5,"table_count":0})",
       "invalid type: floating point `2.5`, expected i32 at line 1 column 40"},
      {outcome<Shade>, R"("grey")", "read"},
      {outcome<Shade>, R"("gray")",
       "unknown variant `gray`, expected one of `yellow`, `green`, `blue`, `grey` at line 1 column 6"},
      {outcome<Shade>, R"("Yellow")",
       "unknown variant `Yellow`, expected one of `yellow`, `green`, `blue`, `grey` at line 1 column 8"},
      {outcome<Notice>, R"({"notice":"schema_changed","table":"books"})", "read"},
      {outcome<Notice>, R"({"id":7,"table":"books","notice":"row_changed"})", "read"},
      {outcome<Notice>, R"(["record_busy","t",1,"Ann"])", "read"},
      {outcome<Notice>, R"({"notice":"record_busy"})", "missing field `table` at line 1 column 24"},
      {outcome<Notice>, R"({"table":"t"})", "missing field `notice` at line 1 column 13"},
      {outcome<Notice>, R"([])", "missing field `notice` at line 1 column 2"},
      {outcome<Notice>, R"({"notice":"schema_changed","notice":"x"})", "duplicate field `notice` at line 1 column 35"},
      {outcome<Notice>, R"({"notice":3})",
       "invalid type: integer `3`, expected variant identifier at line 1 column 11"},
      {outcome<Notice>, R"("schema_changed")",
       "invalid type: string \"schema_changed\", expected internally tagged enum Notice at line 1 column 16"},
      {outcome<Notice>, R"({"notice":"nope"})",
       "unknown variant `nope`, expected one of `row_changed`, `row_deleted`, `schema_changed`, `record_busy`, "
       "`record_freed`, `maintenance_on`, `maintenance_off`, `people_changed`, `database_renamed`, `restore_waiting`, `restore_withdrawn` at line 1 column 16"},
      // With the tag after the members, they are held first and judged where the notice ends.
      {outcome<Notice>, R"({"table":"t","id":1.5,"notice":"row_changed"})",
       "invalid type: floating point `1.5`, expected i64 at line 1 column 45"},
      {outcome<Notice>, "{\"notice\":\"schema_changed\",\"x\":\"\xff\"}",
       "invalid unicode code point at line 1 column 34"},
      {outcome<Notice>, "{\"x\":\"\xff\",\"notice\":\"schema_changed\"}",
       "invalid unicode code point at line 1 column 8"},
      {outcome<Notice>, R"({"notice":"row_changed","table":"t","id":1.5})",
       "invalid type: floating point `1.5`, expected i64 at line 1 column 45"},
      {outcome<Notice>, R"({"notice":"row_changed","table":"t","table":"u","id":1})",
       "duplicate field `table` at line 1 column 55"},
      {outcome<Notice>, R"(["row_changed","t"])",
       "invalid length 1, expected struct variant Notice::RowChanged with 2 elements at line 1 column 19"},
      {outcome<Notice>, R"(["row_changed","t",1,2])",
       "invalid length 3, expected 2 elements in sequence at line 1 column 23"},
      {outcome<Notice>, R"(["maintenance_on"])",
       "invalid length 0, expected struct variant Notice::MaintenanceOn with 1 element at line 1 column 18"},
      {outcome<Notice>, R"(["schema_changed",1])",
       "invalid length 1, expected 0 elements in sequence at line 1 column 20"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.outcome) << c.text;
}

TEST(EngineState, NoticesThroughBufferedContent) {
  auto c = json::content_from_text(R"([{"notice":0,"table":"t","id":1},{"notice":"people_changed"}])");
  ASSERT_TRUE(c);
  auto list = notice_list_from_buffered(*c);
  ASSERT_TRUE(list) << list.error().text();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ(list->at(0).index(), 0u);
  auto bad = json::content_from_text(R"({"notice":11})");
  EXPECT_EQ(notice_from_buffered(*bad).error().text(),
            "invalid value: integer `11`, expected variant index 0 <= i < 11");
  EXPECT_EQ(notice_list_from_buffered(json::Content{true}).error().text(),
            "invalid type: boolean `true`, expected a sequence");
  EXPECT_EQ(*notice_kind_from_name("people_changed"), 7u);
  EXPECT_FALSE(notice_kind_from_name("People_changed"));
}

}  // namespace engine_state_test
}  // namespace velk::core::protocol
