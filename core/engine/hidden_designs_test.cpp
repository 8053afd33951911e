// The owner's designs that read a field or a record a role keeps from a clerk: worked-out fields,
// lists kept in a table, a list's check on a commit, a must-be-true rule and a join, each answered
// for the clerk in the clerk's sight and for everyone who sees everything as before.
#include <gtest/gtest.h>

#include "core/engine/sight/gates.hpp"
#include "core/engine/hidden_designs_testing.hpp"

namespace velk::core::engine {
namespace hidden_designs_test {

namespace t = velk::core::testing;

struct HiddenDesignRoads : LivedInFixture {
  HiddenDesigns designs;
  void SetUp() override {
    LivedInFixture::SetUp();
    designs = make_hidden_designs(*engine, lived);
    for (const std::string& failure : designs.failures) ADD_FAILURE() << failure;
  }
};

TEST_F(HiddenDesignRoads, TheClerkIsAnsweredInSightAndEveryoneWhoSeesAllAsBefore) {
  const Caller clerk{"Carl Desk", designs.clerk, false, false};
  const Caller full{"Fay Full", designs.full, false, false};
  const Caller boss{"Bea Boss", designs.boss, true, false};
  for (const HiddenRoad& road : designs.roads) {
    const std::string told = text(clerk, road.request);
    EXPECT_NE(told.find(road.clerk_has), std::string::npos) << road.what << ": " << told;
    for (const std::string& secret : road.clerk_lacks) {
      EXPECT_EQ(told.find(secret), std::string::npos) << road.what << " tells the clerk " << secret << ": " << told;
    }
    for (const Caller* who : {&t::full_caller, &boss, &full}) {
      const std::string seen = text(*who, road.request);
      EXPECT_NE(seen.find(road.owner_has), std::string::npos) << road.what << " for " << who->name << ": " << seen;
    }
  }
}

// Summary fields and worked-out fields are hidden by one rule: a worked-out field is hidden with
// every field it reads, and stays in sight while the fields it reads are.
TEST_F(HiddenDesignRoads, AWorkedOutFieldIsHiddenExactlyWhenAFieldItReadsIs) {
  const auto hidden_of = [&](std::int64_t user, std::string_view table) {
    auto sight = user_sight(engine->database.connection, user, table, sight_readers(engine->database.connection));
    EXPECT_TRUE(sight) << (sight ? "" : sight.error().text());
    return sight ? sight->hidden : std::set<std::string>{"(failed)"};
  };
  const std::set<std::string> people = hidden_of(designs.clerk, "t_people");
  EXPECT_TRUE(people.contains("salary"));
  EXPECT_EQ(people.size(), 3u) << "the salary and the two fields worked out from it";
  EXPECT_EQ(hidden_of(designs.full, "t_people"), std::set<std::string>{});
  // On the sales the clerk's role hides the price; Twice reads the quantity and stays.
  const std::set<std::string> sales = hidden_of(designs.clerk, lived.orders);
  EXPECT_EQ(sales, std::set<std::string>{lived.fields[4]});
  // Hiding the quantity takes Twice with it.
  ASSERT_EQ(text(t::full_caller,
                 fmt::format(R"({{"command":"grant","args":{{"role":"Clerk","table":"{}","permissions":{{"read":true,)"
                             R"("create":true,"update":true,"delete":false}},"filter":"Qty > 1","field_access":)"
                             R"({{"{}":"hidden","{}":"hidden"}}}}}})",
                             lived.orders, lived.fields[4], lived.fields[2])),
            R"({"response":"done"})");
  EXPECT_EQ(hidden_of(designs.clerk, lived.orders),
            (std::set<std::string>{lived.fields[2], lived.fields[4], lived.fields[11]}));
}

}  // namespace hidden_designs_test
}  // namespace velk::core::engine
