// CoreError: the engine's one error type, its fifteen variants and their English texts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/value/errors/file_place.hpp"
#include "core/value/said/said.hpp"
#include "core/value/errors/sqlite_error.hpp"

namespace velk::core::value {

class CoreError;

// The variants, in their declaration order.
namespace errors {

struct Sqlite {
  SqliteError error;
};
// A failure of the JSON reader or writer, as its text (with line and column when it has them).
struct Json {
  std::string text;
};
struct NotOurFile {
  std::filesystem::path path;
};
struct CannotOpen {
  std::filesystem::path path;
  std::string why;
};
struct TooNew {
  std::filesystem::path path;
  std::int32_t found;
  std::int32_t supported;
};
struct TooOld {
  std::filesystem::path path;
  std::int32_t format;
};
struct BadPlace {
  std::filesystem::path path;
  FilePlace place;
};
struct NeedsMigration {
  std::filesystem::path path;
  std::int32_t from;
  std::int32_t to;
};
struct NoSuchTable {
  std::string table;
};
struct TableTaken {
  std::string table;
};
struct Conflict {
  std::string text;
};
struct Stale {
  std::string table;
  std::vector<std::int64_t> rows;
};
struct Invalid {
  std::string text;
};
// Wraps another error with the message the person should see.
struct Said {
  core::value::Said said;
  std::shared_ptr<const CoreError> source;  // never null; shared because it is never changed
};
// Wraps another error with the position, in the caller's request, of the item that caused it.
struct At {
  std::shared_ptr<const CoreError> source;  // never null
  std::uint64_t at;
};

}  // namespace errors

class CoreError {
 public:
  using Variant =
      std::variant<errors::Sqlite, errors::Json, errors::NotOurFile, errors::CannotOpen, errors::TooNew, errors::TooOld,
                   errors::BadPlace, errors::NeedsMigration, errors::NoSuchTable, errors::TableTaken, errors::Conflict,
                   errors::Stale, errors::Invalid, errors::Said, errors::At>;

  template <class T>
    requires std::is_constructible_v<Variant, T&&>
  CoreError(T&& variant) : variant_(std::forward<T>(variant)) {}                // NOLINT: implicit on purpose
  CoreError(SqliteError error) : variant_(errors::Sqlite{std::move(error)}) {}  // NOLINT

  static CoreError invalid(std::string text) { return errors::Invalid{std::move(text)}; }
  static CoreError conflict(std::string text) { return errors::Conflict{std::move(text)}; }

  const Variant& variant() const { return variant_; }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&variant_);
  }

  // The English text (the error's display form).
  std::string text() const;

 private:
  Variant variant_;
};

// Wraps `source` with the message the person should see: a Said error gets the new message in
// place of its old one, an At error passes it to the error it wraps, any other becomes Said.
CoreError with_said(CoreError source, Said said);

// Wraps `source` with the position of the item of the request that caused it.
CoreError with_position(CoreError source, std::uint64_t at);

}  // namespace velk::core::value
