// ImportError: the failure of every import step, its text and the engine error a command answers for it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "core/expected.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::import {

// Which reader a reader's error comes from; its text is prefixed with the reader's name, but for a
// workbook's, whose words name the workbook themselves.
enum class Reader : std::uint8_t { io, dbase, csv, spreadsheet, access, database };

struct ReaderError {
  Reader reader = Reader::io;
  std::string text;
  bool not_found = false;  // an io error for a file that is not there
  // A library's own words on the fault, for the journal only: `text` says it in the import's.
  std::string detail;
};

struct PlainError {
  std::string text;
};

struct EngineError {
  core::value::CommandError error;
};

using ImportError = std::variant<ReaderError, PlainError, EngineError>;

template <class T>
using ImportResult = velk::Expected<T, ImportError>;

inline ImportError plain_error(std::string text) { return PlainError{std::move(text)}; }
inline ImportError reader_error(Reader reader, std::string text) {
  return ReaderError{reader, std::move(text), false, {}};
}
inline ImportError reader_error(Reader reader, std::string text, std::string detail) {
  return ReaderError{reader, std::move(text), false, std::move(detail)};
}

// The library's words behind an error, for the journal; empty when the error is in our own.
inline std::string import_error_detail(const ImportError& error) {
  const auto* reader = std::get_if<ReaderError>(&error);
  return reader != nullptr ? reader->detail : std::string();
}

// "csv: " and the reader's text, the plain text itself, or the engine error's words.
std::string import_error_text(const ImportError& error);

// An engine error as it is; every other kind as invalid with its text and nothing more.
core::value::CommandError import_error_reply(const ImportError& error);

}  // namespace velk::import
