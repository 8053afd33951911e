// Writing a reply, with the frame limit kept.
#include "net/host/reply_text.hpp"

#include <fmt/core.h>

#include "core/value/said/said_build.hpp"
#include "net/wire/frame.hpp"

namespace velk::net {

std::string reply_text(const core::protocol::Reply& reply) {
  std::string text = core::json::to_text(reply);
  if (text.size() <= frame_limit) return text;
  auto too_large = core::value::CommandError{core::value::command_error::Invalid{
      fmt::format("the answer is {} bytes, more than the {} bytes one answer may carry — ask for less at a time",
                  text.size(), frame_limit),
      core::value::said("net.answerTooLarge"), std::nullopt}};
  return core::json::to_text(core::protocol::Reply{reply.id, core::protocol::ReplyResult{std::move(too_large)}});
}

}  // namespace velk::net
