// What a role hides, on the write roads of a database that has lived: a clash on a unique value, a
// rule over a hidden field, a field named that the role hides, the putting back of a deleted
// record and the news of one deleted tell the clerk nothing of what the role keeps from them. The
// owner, an administrator and a role that sees everything are answered as before.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/engine/lived_in_testing.hpp"

namespace velk::core::engine {
namespace sight_writes_test {

using testing::admin_caller;
using testing::full_caller;

// In the orders, the clerk Dora sees the records of Qty over 1 (not record 3, Bread) and not the
// Price; here she may delete too. Rita's role sees and may do everything.
struct SightWrites : LivedInFixture {
  Caller dora{"Dora Desk", 0, false, false};
  const Caller& moe = testing::reader_caller;
  std::string t, item, qty, price, due;

  void SetUp() override {
    LivedInFixture::SetUp();
    t = lived.orders;
    item = lived.fields[0];
    qty = lived.fields[2];
    price = lived.fields[4];
    due = lived.fields[6];
    owner(fmt::format(
        R"({{"command":"grant","args":{{"role":"Clerk","table":"{}","permissions":{{"read":true,"create":true,)"
        R"("update":true,"delete":true}},"filter":"Qty > 1","field_access":{{"{}":"hidden"}}}}}})",
        t, price));
    owner(fmt::format(
        R"({{"command":"grant","args":{{"role":"Reader","table":"{}","permissions":{{"read":true,"create":true,)"
        R"("update":true,"delete":true}},"filter":null,"field_access":{{}}}}}})",
        t));
    dora.user_id = user("dora");
  }
  std::int64_t user(std::string_view login) {
    auto id = engine->database.connection.first_int64("SELECT id FROM _sys_users WHERE login = ?1", login);
    EXPECT_TRUE(id && *id) << login;
    return id && *id ? **id : 0;
  }
  std::string as(const Caller& who, const std::string& request) { return text(who, request); }
  void owner(const std::string& request) {
    const std::string answer = as(full_caller, request);
    ASSERT_FALSE(refused(answer)) << request << " -> " << answer;
  }
  static bool said(const std::string& answer, std::string_view key) {
    return answer.find(fmt::format(R"("key":"{}")", key)) != std::string::npos;
  }
  static bool refused(const std::string& answer) { return answer.starts_with(R"({"error")"); }
  std::int64_t version_of(int id) {
    auto version = engine->database.connection.first_int64(
        fmt::format("SELECT \"_version\" FROM {} WHERE \"_id\" = ?1", quote_ident(t)), id);
    return version && *version ? **version : -1;
  }
  std::string commit(const std::string& edits, bool rehearse = false) const {
    return fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","rehearse":{},"edits":[{}]}}}})", t, rehearse,
                       edits);
  }
  std::string insert(std::string_view what, std::string_view when) const {
    return fmt::format(R"({{"edit":"insert","values":{{"{}":{{"type":"text","value":"{}"}},)"
                       R"("{}":{{"type":"integer","value":4}},"{}":{{"type":"date","value":"{}"}}}}}})",
                       item, what, qty, due, when);
  }
  std::string update(int id, const std::string& values) {
    return fmt::format(R"({{"edit":"update","id":{},"version":{},"values":{{{}}}}})", id, version_of(id), values);
  }
  std::string remove(int id) { return fmt::format(R"({{"edit":"delete","id":{},"version":{}}})", id, version_of(id)); }
  std::string restore(int id) const {
    return fmt::format(R"({{"command":"restore_deleted","args":{{"table":"{}","ids":[{}]}}}})", t, id);
  }
  std::string price_default(std::string_view amount) const {
    return fmt::format(R"({{"command":"set_field_default","args":{{"table":"{}","field":"{}",)"
                       R"("default_value":{{"default":"value","value":{{"type":"decimal","value":"{}"}}}},)"
                       R"("counts":null}}}})",
                       t, price, amount);
  }
  std::string rule_on(const std::string& field, std::string_view formula) const {
    return fmt::format(R"({{"command":"set_field_rules","args":{{"table":"{}","field":"{}","rules":[)"
                       R"({{"rule":"must_be_true","formula":"{}"}}]}}}})",
                       t, field, formula);
  }
  std::int64_t records() {
    return engine->database.connection.first_int64(fmt::format("SELECT count(*) FROM {}", quote_ident(t)))
        .value()
        .value_or(-1);
  }
  // An answer with every mention of `from` told as `to`.
  static std::string told_as(std::string answer, std::string_view from, std::string_view to) {
    for (auto at = answer.find(from); at != std::string::npos; at = answer.find(from, at + to.size()))
      answer.replace(at, from.size(), to);
    return answer;
  }
  // The caller's own mark of the news: each is numbered on the news they may hear.
  std::uint64_t news_high(const Caller& who) {
    const std::string caught_up = as(who, R"({"command":"catch_up","args":{"seen":0}})");
    const auto at = caught_up.find(R"("high":)");
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? 0 : std::stoull(caught_up.substr(at + 7));
  }
};

// A unique pair over a field the clerk's role hides, and one whose other record is out of the
// clerk's sight: a rehearsal is judged from the clerk's own view, and answers alike whether or not
// the hidden value clashes; a commit that does clash is refused without naming a field, a record or
// a value, and the file keeps the pair unique. A clash the clerk sees is told as before.
TEST_F(SightWrites, AUniqueClashOverWhatTheRoleHidesTellsNothingOfIt) {
  // Record 3 (Bread, out of the clerk's sight) is moved off the default price; record 2 is Cake at
  // 13.50 and record 1 Tea at 12.30, both in sight.
  owner(commit(update(3, fmt::format(R"("{}":{{"type":"decimal","value":"20.00"}})", price))));
  owner(fmt::format(R"({{"command":"add_unique_together","args":{{"table":"{}","fields":["{}","{}"]}}}})", t, item,
                    price));
  owner(price_default("13.50"));
  struct Road {
    std::string what;
    std::string clashing;  // the clerk's rehearsal clashes only through what the role hides
    std::string free;      // the same rehearsal clashing with nothing
  };
  const Road roads[] = {
      {"the hidden default price", insert("Cake", "2026-04-01"), insert("Tea", "2026-04-01")},
      {"a record out of sight", insert("Bread", "2026-03-03"), insert("Bread", "2026-03-09")},
  };
  for (const Road& road : roads) {
    const std::string clashing = as(dora, commit(road.clashing, true));
    const std::string free = as(dora, commit(road.free, true));
    EXPECT_FALSE(refused(clashing)) << road.what << ": " << clashing;
    EXPECT_EQ(clashing, free) << road.what;
    const std::int64_t before = records();
    const std::string real = as(dora, commit(road.clashing));
    EXPECT_TRUE(said(real, "sight.uniqueHidden")) << road.what << ": " << real;
    for (std::string_view named : {std::string_view(price), std::string_view("Price"), std::string_view("13.5"),
                                   std::string_view("Bread"), std::string_view("\"id\"")}) {
      EXPECT_EQ(real.find(named), std::string::npos) << road.what << " names " << named << ": " << real;
    }
    EXPECT_EQ(records(), before) << road.what << ": the file keeps the pair unique";
    // The owner, an administrator and the manager are told the clash as before.
    for (const Caller* who : std::initializer_list<const Caller*>{&full_caller, &admin_caller, &moe}) {
      const std::string theirs = as(*who, commit(road.clashing, true));
      EXPECT_TRUE(said(theirs, "unique.clash")) << road.what << ": " << theirs;
    }
  }
  // A clash with a record and fields the clerk sees is theirs to be told.
  const std::string seen = as(dora, commit(insert("Tea", "2026-03-01"), true));
  EXPECT_TRUE(said(seen, "unique.clash")) << seen;
  // The free ones commit.
  EXPECT_FALSE(refused(as(dora, commit(roads[0].free)))) << as(dora, commit(roads[0].free, true));
}

// A rehearsed change of a field the role hides is answered as one of a field the table lacks,
// a rule reading the field or not; a field the clerk sees, which no such rule reads, is changed.
TEST_F(SightWrites, AHiddenFieldNamedInAChangeIsAFieldThatIsNotThere) {
  owner(rule_on(price, "Price < 1000"));
  const auto change = [&](std::string_view field) {
    return commit(update(1, fmt::format(R"("{}":{{"type":"decimal","value":"5.00"}})", field)), true);
  };
  const std::string hidden = as(dora, change(price));
  const std::string missing = as(dora, change("no_such_field"));
  EXPECT_TRUE(said(hidden, "schema.noSuchField")) << hidden;
  EXPECT_EQ(hidden, told_as(missing, "no_such_field", price));
  EXPECT_FALSE(refused(as(dora, commit(update(1, fmt::format(R"("{}":{{"type":"integer","value":6}})", qty)), true))));
  for (const Caller* who : std::initializer_list<const Caller*>{&full_caller, &admin_caller, &moe}) {
    const std::string theirs = as(*who, change(price));
    EXPECT_FALSE(refused(theirs)) << theirs;
  }
}

// A rule over the hidden price added while the clerk's deleted record lay in the bin: the clerk's
// putting back is judged as the clerk's change of such a field is, alike whatever the price; the
// owner is told the rule the record breaks, and puts back one that keeps it.
TEST_F(SightWrites, PuttingBackUnderARuleOverAHiddenFieldIsJudgedAsTheClerksChange) {
  owner(commit(update(3, fmt::format(R"("{}":{{"type":"decimal","value":"20.00"}})", price))));
  // Record 1 is Tea at 12.30, record 2 Cake at 13.50: both in the clerk's sight.
  ASSERT_FALSE(refused(as(dora, commit(remove(1)))));
  struct Office {
    std::string_view formula;
    bool keeps;  // whether the deleted record keeps the rule
  };
  std::vector<std::string> clerk;
  for (const Office office : {Office{"Price > 13 or Qty > 100", false}, Office{"Price > 12 or Qty > 100", true}}) {
    owner(rule_on(qty, office.formula));
    const std::string answer = as(dora, restore(1));
    EXPECT_TRUE(said(answer, "sight.ruleReadsHidden")) << answer;
    EXPECT_EQ(answer.find("Price"), std::string::npos) << answer;
    clerk.push_back(answer);
    const std::string theirs = as(full_caller, restore(1));
    EXPECT_EQ(refused(theirs), !office.keeps) << theirs;
    if (office.keeps) {
      ASSERT_FALSE(refused(as(full_caller, commit(remove(1)))));
    } else {
      EXPECT_TRUE(said(theirs, "rule.mustBeTrue")) << theirs;
      EXPECT_NE(theirs.find("Price > 13"), std::string::npos) << "the owner is told the rule: " << theirs;
    }
  }
  EXPECT_EQ(clerk[0], clerk[1]);
  // Taken off, the clerk's record comes back to her.
  owner(fmt::format(R"({{"command":"set_field_rules","args":{{"table":"{}","field":"{}","rules":[]}}}})", t, qty));
  const std::string back = as(dora, restore(1));
  EXPECT_FALSE(refused(back)) << back;
}

// A deleted record out of the clerk's sight is answered as one never deleted; in sight it comes
// back. Those who see it put it back.
TEST_F(SightWrites, PuttingBackARecordOutOfSightIsToldAsOneNeverDeleted) {
  owner(commit(remove(3)));
  const std::string outside = as(dora, restore(3));
  const std::string never = as(dora, restore(99));
  EXPECT_TRUE(said(outside, "undelete.gone")) << outside;
  EXPECT_EQ(outside, told_as(never, "99", "3"));
  for (const Caller* who : std::initializer_list<const Caller*>{&admin_caller, &moe, &full_caller}) {
    const std::string theirs = as(*who, restore(3));
    EXPECT_FALSE(refused(theirs)) << theirs;
    if (who != &full_caller) ASSERT_FALSE(refused(as(full_caller, commit(remove(3)))));
  }
  // Record 4, deleted for good as the database was made, is in the clerk's sight.
  const std::string four = as(dora, restore(4));
  EXPECT_FALSE(refused(four)) << four;
}

// A deleted record whose unique pair over the hidden price another record took since is refused to
// the clerk naming neither the price nor the record; the owner is told the fields of the clash.
TEST_F(SightWrites, PuttingBackARecordWhoseHiddenPairAnotherTookNamesNoField) {
  owner(commit(update(3, fmt::format(R"("{}":{{"type":"decimal","value":"20.00"}})", price))));
  owner(fmt::format(R"({{"command":"add_unique_together","args":{{"table":"{}","fields":["{}","{}"]}}}})", t, item,
                    price));
  ASSERT_FALSE(refused(as(dora, commit(remove(1)))));
  owner(
      commit(update(2, fmt::format(R"("{}":{{"type":"text","value":"Tea"}},"{}":{{"type":"decimal","value":"12.30"}})",
                                   item, price))));
  const std::string clerk = as(dora, restore(1));
  EXPECT_TRUE(said(clerk, "sight.uniqueHidden")) << clerk;
  EXPECT_EQ(clerk.find("Price"), std::string::npos) << clerk;
  const std::string theirs = as(full_caller, restore(1));
  EXPECT_TRUE(said(theirs, "unique.clash")) << theirs;
  EXPECT_NE(theirs.find("Price"), std::string::npos) << theirs;
  owner(commit(update(2, fmt::format(R"("{}":{{"type":"decimal","value":"14.00"}})", price))));
  EXPECT_FALSE(refused(as(dora, restore(1))));
}

// A deletion whose own commit gives the deleted record's unique pair to another record is news to
// each desk that saw the record.
TEST_F(SightWrites, ADeletionWhoseValueAnotherRecordTakesIsNewsToThoseWhoSawIt) {
  const std::initializer_list<const Caller*> everyone{&dora, &full_caller, &admin_caller, &moe};
  std::map<const Caller*, std::uint64_t> seen;
  for (const Caller* who : everyone) seen[who] = news_high(*who);
  owner(commit(fmt::format(R"({},{})", remove(1),
                           update(2, fmt::format(R"("{}":{{"type":"text","value":"Tea"}},)"
                                                 R"("{}":{{"type":"date","value":"2026-03-01"}})",
                                                 item, due)))));
  const std::string deleted = R"("notice":"row_deleted","table":")" + t + R"(","id":1})";
  for (const Caller* who : everyone) {
    const std::string heard = as(*who, fmt::format(R"({{"command":"catch_up","args":{{"seen":{}}}}})", seen[who]));
    EXPECT_NE(heard.find(deleted), std::string::npos) << who->name << ": " << heard;
  }
}

}  // namespace sight_writes_test
}  // namespace velk::core::engine
