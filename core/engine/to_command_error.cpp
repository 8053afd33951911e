// Core errors as the command errors callers see.
#include "core/engine/to_command_error.hpp"

#include "core/value/overload.hpp"
#include "core/value/said_build.hpp"

namespace velk::core {
namespace {

CommandError file_problem(const CoreError& e, std::string_view key) {
  return CommandError::invalid(e.text()).with_said(said(key));
}

}  // namespace

CommandError to_command_error(const CoreError& error) {
  return std::visit(
      Overload{
          [&](const errors::Sqlite&) { return CommandError::internal(error.text()); },
          [&](const errors::Json&) { return CommandError::internal(error.text()); },
          [&](const errors::NotOurFile&) { return file_problem(error, "file.notOurs"); },
          [&](const errors::CannotOpen&) { return file_problem(error, "file.cannotOpen"); },
          [&](const errors::TooNew&) { return file_problem(error, "file.tooNew"); },
          [&](const errors::TooOld&) { return file_problem(error, "file.tooOld"); },
          [&](const errors::BadPlace&) { return file_problem(error, "file.badPlace"); },
          [&](const errors::NeedsMigration&) { return file_problem(error, "file.needsMigration"); },
          [&](const errors::NoSuchTable& e) {
            return CommandError::not_found(error.text()).with_said(said("schema.noSuchTable", {{"table", e.table}}));
          },
          [&](const errors::TableTaken&) { return CommandError::conflict(error.text()); },
          [&](const errors::Conflict& e) { return CommandError::conflict(e.text); },
          [&](const errors::Stale& e) { return CommandError::stale(e.table, e.rows); },
          [&](const errors::Invalid& e) { return CommandError::invalid(e.text); },
          [&](const errors::Said& e) {
            CommandError inner = to_command_error(*e.source);
            if (std::holds_alternative<command_error::Internal>(inner.kind)) return inner;
            if (std::holds_alternative<command_error::Stale>(inner.kind)) return inner;
            return inner.with_said(e.said);
          },
          [&](const errors::At& e) { return to_command_error(*e.source).with_at(e.at); },
      },
      error.variant());
}

}  // namespace velk::core
