// Writing answers for the page.
#include "shell/bridge/reply.hpp"

namespace velk::shell {

std::string page_json_text(const Json& value) { return core::json::tree_to_text(value); }

std::string reply_envelope_text(const Reply& reply) {
  return page_json_text(Json{{reply.ok ? "ok" : "error", reply.value}});
}

}  // namespace velk::shell
