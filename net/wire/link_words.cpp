// The words of a failed link to another computer, by what failed.
#include "net/wire/link_words.hpp"

#include <fmt/format.h>

#include "core/value/said/said_build.hpp"

namespace velk::net {
namespace {

LinkWords worded(std::string text, std::string_view key, std::string_view peer) {
  return {std::move(text), core::value::said(key, {{"host", std::string(peer)}})};
}

LinkWords io_words(const net_error::Io& e, std::string_view peer) {
  switch (e.kind) {
    case net_error::IoKind::closed:
      // A host crowded with computers connecting turns some away unanswered; the desk has tried
      // again a few times by then (net/desk/turned_away.hpp).
      return worded(fmt::format("{} closed the connection before it answered. It may be busy with other computers "
                                "connecting, or it may have stopped sharing the database; try again in a moment.",
                                peer),
                    "net.hostClosed", peer);
    case net_error::IoKind::timed_out:
      return worded(fmt::format("{} did not answer in time. It may be busy, or the network between the two "
                                "computers may be down; try again in a moment.",
                                peer),
                    "net.hostSilent", peer);
    case net_error::IoKind::other: break;
  }
  return worded(fmt::format("This computer could not reach {}. Check that it is switched on, on the same network as "
                            "this one and still sharing the database, then try again.",
                            peer),
                "net.hostUnreachable", peer);
}

}  // namespace

LinkWords link_words(const NetError& error, std::string_view peer) {
  struct Words {
    std::string_view peer;
    LinkWords operator()(const net_error::Io& e) const { return io_words(e, peer); }
    LinkWords operator()(const net_error::Protocol&) const { return garbled(); }
    LinkWords operator()(const net_error::Json&) const { return garbled(); }
    LinkWords operator()(const net_error::ProtocolMismatch& e) const {
      return {fmt::format("{} runs a version of Velkora that cannot work with this one (its sharing speaks version "
                          "{}, this computer's {}). Update Velkora so that both computers run the same version.",
                          peer, e.theirs, e.ours),
              core::value::said("net.versionMismatch", {{"host", std::string(peer)},
                                                        {"theirs", std::to_string(e.theirs)},
                                                        {"ours", std::to_string(e.ours)}})};
    }
    LinkWords operator()(const net_error::Refused& e) const { return {e.message, e.said}; }
    LinkWords operator()(const net_error::Tls&) const {
      return worded(fmt::format("A secure connection to {} could not be set up. Check that it runs Velkora and is "
                                "still sharing the database, then try again.",
                                peer),
                    "net.notSecure", peer);
    }
    LinkWords garbled() const {
      return worded(fmt::format("{} answered in a way this computer could not follow. Check that both computers run "
                                "the same version of Velkora, then try again.",
                                peer),
                    "net.hostGarbled", peer);
    }
  };
  return std::visit(Words{peer}, error.variant);
}

core::value::CommandError link_refusal(const NetError& error, std::string_view peer) {
  LinkWords words = link_words(error, peer);
  core::value::CommandError reply = core::value::CommandError::invalid(std::move(words.text));
  if (words.said) reply.with_said(std::move(*words.said));
  return reply;
}

core::value::CommandError garbled_reply(std::string_view peer) {
  return core::value::CommandError::invalid(
             fmt::format("{} answered in a way this computer could not follow, so it cannot tell whether this was "
                         "done. Look again before you repeat it; if it happens again, check that both computers run "
                         "the same version of Velkora.",
                         peer))
      .with_said(core::value::said("net.replyGarbled", {{"host", std::string(peer)}}));
}

core::value::CommandError request_too_large(std::string_view peer, std::uint64_t limit) {
  const std::string most = fmt::format("{} MB", limit / (1024 * 1024));
  return core::value::CommandError::invalid(
             fmt::format("This is too much to send to {} at once: one request may carry at most {}. Do it in "
                         "smaller parts.",
                         peer, most))
      .with_said(core::value::said("net.requestTooLarge", {{"host", std::string(peer)}, {"most", most}}));
}

}  // namespace velk::net
