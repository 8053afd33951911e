// Beginning and ending the read transaction of a reading request through kept statements.
#include "core/data/reading/read_snapshot.hpp"

#include "core/expected.hpp"

namespace velk::core::data {

ReadSnapshot::ReadSnapshot(const Connection& db, ReadMemo& memo) : db_(db), memo_(memo) {
  if (db.in_transaction()) return;
  auto begin = memo.statements().lend(db, "BEGIN");
  if (!begin) return;
  auto done = (*begin)->step();
  began_ = done.has_value() && db.in_transaction();
  if (began_) memo.hold_snapshot(this);
}

void ReadSnapshot::end() {
  if (!began_) return;
  began_ = false;
  memo_.hold_snapshot(nullptr);
  // A transaction that only read ends without anything to write; should ending it fail, it is
  // rolled back, so the connection never stays inside it.
  bool ended = false;
  if (auto commit = memo_.statements().lend(db_, "COMMIT")) ended = (*commit)->step().has_value();
  if (!ended || db_.in_transaction())
    velk::ignore(db_.exec("ROLLBACK"), "a read that cannot end now ends with its connection");
}

}  // namespace velk::core::data
