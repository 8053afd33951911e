// The texts of the window's sharing errors, and the page's error made from one.
#include <variant>

#include "app/sharing/sharing_records.hpp"
#include "core/value/said/said_build.hpp"
#include "net/wire/link_words.hpp"

namespace velk::app {
namespace {

std::string_view step_name(sharing_error::Local::Step step) {
  using Step = sharing_error::Local::Step;
  switch (step) {
    case Step::identity: return "the sharing identity";
    case Step::listening: return "listening";
    case Step::random_code: return "a random code";
    case Step::looking: return "looking for hosts";
  }
  return "sharing";
}

core::value::CommandError local_reply(sharing_error::Local::Step step) {
  using Step = sharing_error::Local::Step;
  auto told = [](std::string text, std::string_view key) {
    return core::value::CommandError::invalid(std::move(text)).with_said(core::value::said(key));
  };
  switch (step) {
    case Step::identity:
      return told(
          "This database could not be shared: the identity kept beside it for sharing could not be read or made. "
          "Check that the folder holding the database can be written to, then try again.",
          "net.identityUnusable");
    case Step::listening:
      return told(
          "This database could not be shared: this computer did not let Velkora listen for other computers. Check "
          "that no firewall or security setting stops it, then try again.",
          "net.cannotListen");
    case Step::random_code:
      return told(
          "This computer could not make a random number, so this was not done. Try again; if it keeps happening, "
          "restart the computer.",
          "net.noRandomCode");
    case Step::looking:
      return told(
          "This computer could not look for databases shared on the network. Check that it is connected to a "
          "network, then try again.",
          "net.cannotLook");
  }
  return core::value::CommandError::invalid("sharing failed");
}

}  // namespace

std::string sharing_error_text(const SharingError& error) {
  struct Show {
    std::string operator()(const sharing_error::NoDatabase&) const { return "no database is open"; }
    std::string operator()(const sharing_error::NotShared&) const { return "the database is not being shared"; }
    std::string operator()(const sharing_error::NoReachableAddress&) const {
      return "that computer advertised no address this one can reach — check that both computers are on the same "
             "network";
    }
    std::string operator()(const sharing_error::NotPaired&) const {
      return "this computer has not paired with that one — pair it first, with the code its screen shows";
    }
    std::string operator()(const sharing_error::WorkingElsewhere& e) const {
      return "this window is working in a database " + e.server +
             " is sharing — sharing it on again is that machine's job";
    }
    std::string operator()(const sharing_error::OpenElsewhere&) const {
      return "that database is open in another window";
    }
    std::string operator()(const sharing_error::Net& e) const { return e.error.text(); }
    std::string operator()(const sharing_error::Local& e) const {
      return std::string(step_name(e.step)) + " failed: " + e.error.text();
    }
  };
  return std::visit(Show{}, error);
}

core::value::CommandError sharing_error_reply(const SharingError& error) {
  if (const auto* net = std::get_if<sharing_error::Net>(&error)) return net::link_refusal(net->error, net->peer);
  if (const auto* local = std::get_if<sharing_error::Local>(&error)) return local_reply(local->step);
  core::value::CommandError reply = core::value::CommandError::invalid(sharing_error_text(error));
  if (std::holds_alternative<sharing_error::NoDatabase>(error)) {
    reply.with_said(core::value::Said{"file.nothingOpen", {}});
  } else if (std::holds_alternative<sharing_error::OpenElsewhere>(error)) {
    reply.with_said(core::value::Said{"file.openInAnotherWindow", {}});
  }
  return reply;
}

}  // namespace velk::app
