// Writing answers and refusals for the page.
#include "shell/calls/reply.hpp"

#include "core/value/errors/command_error_json.hpp"

namespace velk::shell {

Reply Reply::reject(std::string_view message) { return reject_text(core::json::to_text(std::string(message))); }

Reply Reply::refuse(const core::value::CommandError& error) { return reject_text(core::json::to_text(error)); }

std::string reply_envelope_text(const Reply& reply) {
  // The envelope is put around the value's text, so an answer is never read again.
  return std::string(reply.ok ? R"({"ok":)" : R"({"error":)") + reply.text + "}";
}

}  // namespace velk::shell
