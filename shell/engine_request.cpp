// Reading the outline of an engine request.
#include "shell/engine_request.hpp"

namespace velk::shell {

std::expected<EngineRequest, std::string> read_engine_request(const Json& command) {
  if (!command.is_object()) return std::unexpected(std::string("expected an engine request object"));
  auto name = command.find("command");
  if (name == command.end()) return std::unexpected(std::string("missing field `command`"));
  if (!name->is_string()) return std::unexpected(std::string("field `command` is not text"));
  EngineRequest request{name->get<std::string>(), std::nullopt};
  if (request.name.empty()) return std::unexpected(std::string("unknown request ``"));
  auto args = command.find("args");
  if (args != command.end() && !args->is_object()) return std::unexpected(std::string("field `args` is not an object"));
  if (request.name == "export_csv") {
    if (args == command.end()) return std::unexpected(std::string("missing field `args`"));
    auto path = args->find("path");
    if (path == args->end()) return std::unexpected(std::string("missing field `path`"));
    if (!path->is_string()) return std::unexpected(std::string("field `path` is not text"));
    request.export_path = path->get<std::string>();
  }
  return request;
}

}  // namespace velk::shell
