// The texts of the window layer's errors.
#include "app/window_errors.hpp"

#include "core/json/path_text.hpp"

namespace velk::app {
namespace {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

namespace window_error {

MessageWithSaid no_database_at(const std::filesystem::path& path) {
  return said_refusal("there is no database at " + path.string(), "file.noDatabaseAt",
                      {{"path", core::json::path_text(path.native())}});
}

}  // namespace window_error

std::string window_error_text(const WindowError& error) {
  return std::visit(Overload{
                        [](const window_error::Database& e) { return e.text; },
                        [](const window_error::Backup& e) { return e.text; },
                        [](const window_error::Io& e) { return e.text; },
                        [](const window_error::NothingOpen&) { return std::string("no database is open"); },
                        [](const window_error::Message& e) { return e.message; },
                        [](const window_error::MessageWithSaid& e) { return e.message; },
                        [](const window_error::OpenInAnotherWindow&) {
                          return std::string("that database is open in another window");
                        },
                        [](const window_error::SharedHere& e) { return e.message; },
                    },
                    error);
}

const core::value::Said* window_error_said(const WindowError& error, core::value::Said& scratch) {
  if (std::holds_alternative<window_error::NothingOpen>(error)) {
    scratch = core::value::Said{"file.nothingOpen", {}};
    return &scratch;
  }
  if (std::holds_alternative<window_error::OpenInAnotherWindow>(error)) {
    scratch = core::value::Said{"file.openInAnotherWindow", {}};
    return &scratch;
  }
  if (const auto* e = std::get_if<window_error::MessageWithSaid>(&error)) return &e->said;
  if (const auto* e = std::get_if<window_error::SharedHere>(&error)) return &e->said;
  if (const auto* e = std::get_if<window_error::Backup>(&error); e && e->said) return &*e->said;
  return nullptr;
}

core::value::CommandError open_error_reply(const WindowError& error) {
  const auto* backup = std::get_if<window_error::Backup>(&error);
  if ((backup && !backup->said) || std::holds_alternative<window_error::Io>(error))
    return core::value::CommandError::internal(window_error_text(error));
  core::value::CommandError reply = core::value::CommandError::invalid(window_error_text(error));
  core::value::Said scratch;
  if (const core::value::Said* said = window_error_said(error, scratch)) reply.with_said(*said);
  return reply;
}

}  // namespace velk::app
