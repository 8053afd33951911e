// Checks shared by the tests of Command and Response, each of which holds one record of many kinds
// in a room of its own: copied, assigned, moved and built from a move, across kinds, each ends
// holding what it was given, and one assigned to itself keeps what it held.
#pragma once

#include <gtest/gtest.h>

#include <utility>

namespace velk::core::testing {

template <class Held>
void expect_copies_and_moves_hold(const Held& into, const Held& from) {
  Held copied = into;
  copied = from;
  EXPECT_EQ(copied, from);
  EXPECT_EQ(copied.kind(), from.kind());

  Held moved_into = into;
  Held source = from;
  moved_into = std::move(source);
  EXPECT_EQ(moved_into, from);

  Held built(std::move(moved_into));
  EXPECT_EQ(built, from);
}

template <class Held>
void expect_assigned_to_itself_keeps(Held held) {
  const Held before = held;
  Held& same = held;
  held = same;
  EXPECT_EQ(held, before);
  held = std::move(same);
  EXPECT_EQ(held, before);
}

}  // namespace velk::core::testing
