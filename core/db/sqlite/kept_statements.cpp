// Lending kept statements: a busy one is never handed out twice, and each goes back reset.
#include "core/db/sqlite/kept_statements.hpp"

#include <utility>

namespace velk::core::db {

LentStatement::LentStatement(LentStatement&& other) noexcept
    : owned_(std::move(other.owned_)), stmt_(owned_ ? &*owned_ : other.stmt_), lent_(other.lent_) {
  other.owned_.reset();
  other.stmt_ = nullptr;
  other.lent_ = nullptr;
}

LentStatement::~LentStatement() {
  if (lent_ == nullptr) return;
  stmt_->reset();
  *lent_ = false;
}

void KeptStatements::clear() {
  std::erase_if(kept_, [](const auto& entry) { return !entry.second.lent; });
}

void KeptStatements::make_room() {
  while (kept_.size() >= most_kept) {
    auto oldest = kept_.end();
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (!it->second.lent && (oldest == kept_.end() || it->second.last_lent < oldest->second.last_lent)) oldest = it;
    }
    // Every one lent out (readings nested that deep): the new one is kept beside them.
    if (oldest == kept_.end()) return;
    kept_.erase(oldest);
  }
}

velk::Expected<LentStatement, SqliteError> KeptStatements::lend(const Connection& db, std::string_view sql) {
  ++lendings_;
  auto it = kept_.find(sql);
  if (it != kept_.end()) {
    if (!it->second.lent) {
      it->second.last_lent = lendings_;
      return LentStatement(&it->second.stmt, &it->second.lent);
    }
    auto fresh = db.prepare(sql);
    if (!fresh) return std::unexpected(fresh.error());
    return LentStatement(std::move(*fresh));
  }
  auto made = db.prepare(sql);
  if (!made) return std::unexpected(made.error());
  make_room();
  auto [place, _] = kept_.emplace(std::string(sql), Kept{std::move(*made), false, lendings_});
  return LentStatement(&place->second.stmt, &place->second.lent);
}

velk::Expected<LentStatement, SqliteError> prepare_kept(const Connection& db, std::string_view sql,
                                                        KeptStatements* kept) {
  if (kept != nullptr) return kept->lend(db, sql);
  auto made = db.prepare(sql);
  if (!made) return std::unexpected(made.error());
  return LentStatement(std::move(*made));
}

velk::Expected<void, SqliteError> run_kept(const Connection& db, std::string_view sql, KeptStatements* kept) {
  auto stmt = prepare_kept(db, sql, kept);
  if (!stmt) return std::unexpected(stmt.error());
  return (*stmt)->run();
}

}  // namespace velk::core::db
