// The texts of import errors and the engine errors the import commands answer for them.
#include "import/words/import_error.hpp"

#include <array>
#include <string_view>

#include "core/value/overload.hpp"
#include "import/words/import_words.hpp"

namespace velk::import {

std::string import_error_text(const ImportError& error) {
  // A workbook's words say by themselves that they are about a workbook.
  static constexpr std::array<std::string_view, 6> prefixes{"io: ", "dbase: ", "csv: ", "", "access: ", "database: "};
  return std::visit(core::value::Overload{
                        [](const ReaderError& e) { return std::string(prefixes[static_cast<int>(e.reader)]) + e.text; },
                        [](const PlainError& e) { return e.text; },
                        [](const EngineError& e) { return engine_error_words(e.error).text; },
                    },
                    error);
}

core::value::CommandError import_error_reply(const ImportError& error) {
  if (const auto* engine = std::get_if<EngineError>(&error)) return engine->error;
  return core::value::CommandError::invalid(import_error_text(error));
}

}  // namespace velk::import
