// Debug texts of answers and errors, built from the records' descriptors (a command's are in
// core/protocol/command_debug_text.cpp).
#include "core/protocol/protocol_debug_text.hpp"

#include "core/json/debug_text.hpp"
#include "core/value/errors/command_error_json.hpp"
#include "core/protocol/response_json.hpp"
#include "core/protocol/value_debug_text.hpp"

namespace velk::core::protocol {

std::string debug_text(const Response& r) {
  std::string out = "Response::";
  out += response_variant_names[static_cast<std::size_t>(r.kind())];
  std::visit(
      [&](const auto& data) {
        using D = std::remove_cvref_t<decltype(data)>;
        if constexpr (!std::is_same_v<D, NoData>) {
          out += '(';
          json::debug_append(out, data);
          out += ')';
        }
      },
      r.all_data());
  return out;
}

std::string debug_text(const CommandError& e) {
  std::string out = "CommandError::";
  std::visit(
      [&](const auto& payload) {
        using P = std::remove_cvref_t<decltype(payload)>;
        json::debug_members(out, command_error_variant_names[e.kind.index()], payload, json::desc_of<P>.members);
      },
      e.kind);
  return out;
}

}  // namespace velk::core::protocol
