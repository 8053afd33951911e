// The one translation of a core error into the command error the caller receives.
#include "core/value/errors/to_command_error.hpp"

#include <sqlite3.h>

#include "core/value/overload.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::value {

using namespace command_error;

CommandError command_error_with_said(CommandError error, Said said) {
  std::visit(Overload{
                 [&](NotFound& e) { e.said = std::move(said); },
                 [&](Conflict& e) { e.said = std::move(said); },
                 [&](Invalid& e) { e.said = std::move(said); },
                 [&](Denied& e) { e.said = std::move(said); },
                 [](Stale&) {},
                 [](Internal&) {},
             },
             error.kind);
  return error;
}

CommandError to_command_error(const CoreError& error) {
  const std::string text = error.text();
  return std::visit(
      Overload{
          [&](const errors::Sqlite& e) -> CommandError {
            // A full or failing disk, a file busy with another change or one that may not be
            // written is a refusal the person can act on, in the words written for it, not a
            // fault of ours.
            if (auto key = disk_fault_key(e.error)) return Invalid{text, said(*key), {}};
            switch (e.error.primary_code()) {
              case SQLITE_BUSY:
              case SQLITE_LOCKED: return Invalid{text, {}, {}};
              default: return Internal{text};
            }
          },
          [&](const errors::Json&) -> CommandError { return Internal{text}; },
          [&](const errors::NotOurFile& e) -> CommandError {
            return Invalid{text, said("file.notAnVlk", {{"path", display_path(e.path)}}), {}};
          },
          [&](const errors::CannotOpen& e) -> CommandError {
            return Invalid{text, said("file.cannotOpen", {{"path", display_path(e.path)}, {"why", e.why}}), {}};
          },
          [&](const errors::TooNew& e) -> CommandError {
            return Invalid{text,
                           said("file.tooNew", {{"path", display_path(e.path)},
                                                {"found", std::to_string(e.found)},
                                                {"supported", std::to_string(e.supported)}}),
                           {}};
          },
          [&](const errors::TooOld&) -> CommandError { return Internal{text}; },
          [&](const errors::BadPlace& e) -> CommandError { return Invalid{text, place_said(e.path, e.place), {}}; },
          [&](const errors::NeedsMigration&) -> CommandError { return Internal{text}; },
          [&](const errors::NoSuchTable& e) -> CommandError {
            return NotFound{"table '" + e.table + "'", said("schema.noSuchTable", {{"table", e.table}})};
          },
          [&](const errors::TableTaken& e) -> CommandError {
            return Conflict{"a table named '" + e.table + "' already exists",
                            said("schema.tableTaken", {{"table", e.table}}),
                            {},
                            {}};
          },
          [&](const errors::Conflict& e) -> CommandError { return Conflict{e.text, {}, {}, {}}; },
          [&](const errors::Stale& e) -> CommandError { return Stale{e.table, e.rows}; },
          [&](const errors::Invalid& e) -> CommandError { return Invalid{e.text, {}, {}}; },
          [&](const errors::Said& e) -> CommandError {
            return command_error_with_said(to_command_error(*e.source), e.said);
          },
          [&](const errors::At& e) -> CommandError {
            CommandError inner = to_command_error(*e.source);
            if (auto* c = std::get_if<Conflict>(&inner.kind)) c->at = e.at;
            if (auto* i = std::get_if<Invalid>(&inner.kind)) i->at = e.at;
            return inner;
          },
      },
      error.variant());
}

}  // namespace velk::core::value
