// CoreError: the engine's one error type, its fifteen variants and their English texts.
#include "core/value/errors/core_error.hpp"

#include <fmt/format.h>

#include "core/value/overload.hpp"

namespace velk::core::value {

std::string CoreError::text() const {
  return std::visit(
      Overload{
          [](const errors::Sqlite& e) {
            // A failure the person can act on is said in the program's words, without the prefix.
            if (auto plain = sqlite_plain_words(e.error)) return *plain;
            return "sqlite: " + sqlite_error_text(e.error);
          },
          [](const errors::Json& e) { return "json: " + e.text; },
          [](const errors::NotOurFile& e) { return fmt::format("{} is not a Velkora file", display_path(e.path)); },
          [](const errors::CannotOpen& e) {
            return fmt::format("{} cannot be opened as a database: {}", display_path(e.path), e.why);
          },
          [](const errors::TooNew& e) {
            return fmt::format(
                "{} was created by a newer version of Velkora (format {}, this build understands "
                "{}). Upgrade to open it.",
                display_path(e.path), e.found, e.supported);
          },
          [](const errors::TooOld& e) {
            return fmt::format("{} uses format {}, which this build no longer supports", display_path(e.path),
                               e.format);
          },
          [](const errors::BadPlace& e) { return display_path(e.path) + " " + place_text(e.place); },
          [](const errors::NeedsMigration& e) {
            return fmt::format("{} needs migrating from format {} to {}", display_path(e.path), e.from, e.to);
          },
          [](const errors::NoSuchTable& e) { return fmt::format("no table named '{}'", e.table); },
          [](const errors::TableTaken& e) { return fmt::format("a table named '{}' already exists", e.table); },
          [](const errors::Conflict& e) { return e.text; },
          [](const errors::Stale& e) {
            return fmt::format("{} row(s) in '{}' changed since you read them", e.rows.size(), e.table);
          },
          [](const errors::Invalid& e) { return e.text; },
          [](const errors::Said& e) { return e.source->text(); },
          [](const errors::At& e) { return e.source->text(); },
      },
      variant_);
}

CoreError with_said(CoreError source, Said said) {
  if (const auto* wrapped = source.as<errors::Said>()) {
    return errors::Said{std::move(said), wrapped->source};
  }
  if (const auto* at = source.as<errors::At>()) {
    return errors::At{std::make_shared<const CoreError>(with_said(*at->source, std::move(said))), at->at};
  }
  return errors::Said{std::move(said), std::make_shared<const CoreError>(std::move(source))};
}

CoreError with_position(CoreError source, std::uint64_t at) {
  return errors::At{std::make_shared<const CoreError>(std::move(source)), at};
}

}  // namespace velk::core::value
