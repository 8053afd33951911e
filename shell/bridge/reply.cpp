// Writing answers for the page.
#include "shell/bridge/reply.hpp"

namespace velk::shell {

std::string page_json_text(const Json& value) { return core::json::tree_to_text(value); }

std::string reply_value_text(const Reply& reply) {
  return reply.text.empty() ? page_json_text(reply.value) : reply.text;
}

std::string reply_envelope_text(const Reply& reply) {
  // The envelope is put around the value's text, so an engine answer is never read again.
  return std::string(reply.ok ? R"({"ok":)" : R"({"error":)") + reply_value_text(reply) + "}";
}

}  // namespace velk::shell
