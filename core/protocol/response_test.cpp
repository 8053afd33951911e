// A Response's own members across kinds: a copy assigned is a copy made and then moved in, so an
// answer that changes kind lets the old record go and holds the new one whole, and an answer
// assigned to itself keeps its data.
#include "core/protocol/response.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/people/account_records.hpp"
#include "core/protocol/kind_holder_testing.hpp"

namespace velk::core::protocol {
namespace response_test {

// Enough ids that the vector lives on the heap, so a record copied or freed twice shows.
Response ids(std::int64_t first) {
  std::vector<std::int64_t> some;
  for (std::int64_t id = first; id < first + 40; ++id) some.push_back(id);
  return Response::make<ResponseKind::ids>(std::move(some));
}

Response users_named(const std::string& name) {
  User user;
  user.login = name + std::string(40, 'y');
  return Response::make<ResponseKind::users>({user});
}

TEST(Response, CopiesAndMovesAcrossKinds) {
  struct Case {
    const char* what;
    Response into;
    Response from;
  };
  const Case cases[] = {
      {"a record over a unit", Response::make<ResponseKind::done>(), ids(1)},
      {"a unit over a record", ids(1), Response::make<ResponseKind::done>()},
      {"a record over another kind's record", users_named("Ann"), ids(7)},
      {"a record over the same kind", ids(1), ids(100)},
      {"a number over a record", users_named("Bo"), Response::make<ResponseKind::user_id>(42)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::expect_copies_and_moves_hold(c.into, c.from);
  }
}

TEST(Response, AssignedToItselfKeepsItsData) { testing::expect_assigned_to_itself_keeps(users_named("Cy")); }

TEST(Response, KindsAndDataCompare) {
  EXPECT_EQ(ids(1), ids(1));
  EXPECT_NE(ids(1), ids(2));
  EXPECT_NE(Response::make<ResponseKind::user_id>(1), Response::make<ResponseKind::user_id>(2));
  EXPECT_NE(Response::make<ResponseKind::done>(), ids(1));
  EXPECT_EQ(Response(), Response::make<ResponseKind::done>());
}

}  // namespace response_test
}  // namespace velk::core::protocol
