// Test helpers: a call's arguments written as JSON text from a brace list, and a reply's text read
// back as a parsed value to look into.
#pragma once

#include <string>
#include <utility>

#include "core/json/parsed_for_tests.hpp"
#include "shell/bridge/reply.hpp"

namespace velk::shell::testing {

using core::json::testing::Arg;
using core::json::testing::parsed;
using core::json::testing::Read;
using core::json::testing::settled;

// A reply with its value read back; `text` is what the page got.
struct ReadReply {
  bool ok = true;
  Read value;
  std::string text;
};

inline ReadReply read_reply(Reply reply) {
  Read value = parsed(reply.text);
  return {reply.ok, std::move(value), std::move(reply.text)};
}

}  // namespace velk::shell::testing
