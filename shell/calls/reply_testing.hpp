// Test helpers: a call's arguments written as JSON text from a brace list, and a reply's text read
// back as a parsed value to look into.
#pragma once

#include <string>
#include <utility>

#include "core/json/parsed_testing.hpp"
#include "shell/calls/reply.hpp"

namespace velk::shell::testing {

using core::json::road_checks::Arg;
using core::json::road_checks::parsed;
using core::json::road_checks::Read;
using core::json::road_checks::settled;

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
