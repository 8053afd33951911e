// The texts of the window's sharing errors, and the page's error made from one.
#include <variant>

#include "app/sharing/sharing_records.hpp"

namespace velk::app {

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
  };
  return std::visit(Show{}, error);
}

core::value::CommandError sharing_error_reply(const SharingError& error) {
  core::value::CommandError reply = core::value::CommandError::invalid(sharing_error_text(error));
  if (std::holds_alternative<sharing_error::NoDatabase>(error)) {
    reply.with_said(core::value::Said{"file.nothingOpen", {}});
  } else if (std::holds_alternative<sharing_error::OpenElsewhere>(error)) {
    reply.with_said(core::value::Said{"file.openInAnotherWindow", {}});
  } else if (const auto* net = std::get_if<sharing_error::Net>(&error)) {
    // A refusal the host answered keeps its words, so the page can say it in the person's language.
    if (const auto* refusal = net->error.as<net::net_error::Refused>()) {
      reply = core::value::CommandError::invalid(refusal->message);
      if (refusal->said) reply.with_said(*refusal->said);
    }
  }
  return reply;
}

}  // namespace velk::app
