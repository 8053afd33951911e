// A savepoint around one people operation: everything it wrote goes, unless it is released.
#pragma once

#include "core/expected.hpp"

#include "core/db/sqlite/connection.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::people {

// A savepoint rather than BEGIN, so the operation also nests inside the engine's own savepoint.
class PeopleSavepoint {
 public:
  static velk::Expected<PeopleSavepoint, CoreError> begin(const Connection& db) {
    if (auto begun = db.exec("SAVEPOINT velk_people"); !begun) return std::unexpected(CoreError(begun.error()));
    return PeopleSavepoint(db);
  }
  PeopleSavepoint(PeopleSavepoint&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  PeopleSavepoint(const PeopleSavepoint&) = delete;
  PeopleSavepoint& operator=(const PeopleSavepoint&) = delete;
  PeopleSavepoint& operator=(PeopleSavepoint&&) = delete;
  ~PeopleSavepoint() {
    if (db_)
      velk::ignore(db_->exec("ROLLBACK TO velk_people; RELEASE velk_people"),
                   "already failing; SQLite rolls back the rest as the connection closes");
  }

  velk::Expected<void, CoreError> release() {
    auto done = db_->exec("RELEASE velk_people");
    if (!done) return std::unexpected(CoreError(done.error()));
    db_ = nullptr;
    return {};
  }

 private:
  explicit PeopleSavepoint(const Connection& db) : db_(&db) {}
  const Connection* db_;
};

}  // namespace velk::core::people
