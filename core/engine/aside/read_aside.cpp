// A reading request on a read lane: its snapshot, the gates at it, the reading, the refusal's words.
#include "core/engine/aside/read_aside.hpp"

#include <exception>

#include <fmt/format.h>

#include "core/data/found_orders/largest_id.hpp"
#include "core/data/found_orders/table_totals.hpp"
#include "core/data/reading/read_snapshot.hpp"
#include "core/db/files/file_still_here.hpp"
#include "core/db/sqlite/mapped_reads.hpp"
#include "core/engine/rows/command_gates.hpp"
#include "core/engine/desks/desk_request_checks.hpp"
#include "core/engine/commits/file_gone_words.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/find/find_sql.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {
namespace {

// The table's largest id (core/data/found_orders/largest_id.hpp) through the lane's kept statements; none when
// it cannot be read so (no table of that name), which the lock then answers as it always does.
std::optional<std::uint64_t> largest_id(ReadPlace place, const std::string& table) {
  auto largest = data::largest_id(place.db, &place.memo.statements(), table);
  return largest ? *largest : std::nullopt;
}

// Whether the table is small enough to be read whole on a lane: its largest id, read along its own
// key at once, under the point past which the engine counts its records beside its lock. A table
// that cannot be read so (none of that name) goes to the lock, which answers as it always does.
// The lane's memo keeps the answer for the state of the file it was read at.
bool small_for_lane(ReadPlace place, const std::string& table) {
  const bool trusted = place.memo.refresh(place.db);
  // The unit separator cannot occur in an ident, so the key meets no other fact's.
  const std::string key = "small for a lane\x1f" + table;
  if (trusted) {
    if (auto kept = place.memo.fact(key)) return *kept;
  }
  const std::optional<std::uint64_t> most = largest_id(place, table);
  const bool small = most && *most < place.memo.limits().count_aside_from;
  if (trusted && most) place.memo.keep_fact(key, small);
  return small;
}

// Whether the request is a page of the whole table in id order, which kept places may serve on a
// lane however large the table.
bool page_in_id_order(const Command& command) {
  if (command.kind() != kinds::query_rows) return false;
  const auto& args = command.args<kinds::query_rows>();
  return !args.find && args.sort.empty();
}

// How a page in id order of a large table stands on a lane: its places are kept for the state the
// lane reads, or can be read there (MemoLimits::id_places_read_below), and then the page steps over
// a few hundred records however large the table, so it is read on a lane even when the table is
// too large to be read whole there.
enum class LanePlaces {
  served,     // by places kept for the state it reads, or read there
  read_anew,  // none kept for its state, but for another: a state read a moment later may have them
  to_lock,    // by the engine's lock
};

LanePlaces page_kept_for_lane(ReadPlace place, const Command& command, const std::string& table, bool anew) {
  const TableTotals* totals = place.memo.totals();
  if (!page_in_id_order(command) || totals == nullptr) return LanePlaces::to_lock;
  // Where the log names no state (nobody wrote to the file since it was opened), the lane's memo
  // keeps the places itself, and reads them as it would for a state.
  if (const std::optional<FileState> state = file_state(place.db)) {
    auto kept = [&] { return totals->total(*state, table) && totals->places(*state, table) != nullptr; };
    if (kept()) return LanePlaces::served;
    // The lane may read the state a commit made a moment ago, whose carry is still coming.
    totals->await_carry();
    if (kept()) return LanePlaces::served;
    // A commit that starts the log over names the state before it anew while it writes, and no
    // carry reaches that name: a lane that began reading then would step over every id of the
    // table, and count it, for a state that lasts a moment. Once the commit's carry has come, the
    // state after it has them.
    if (!anew && totals->places_kept(table)) return LanePlaces::read_anew;
  }
  const std::optional<std::uint64_t> most = largest_id(place, table);
  return most && *most < place.memo.limits().id_places_read_below ? LanePlaces::served : LanePlaces::to_lock;
}

// execute_command's frame for a reading: the role gate, the refusal of a find with a variable,
// and the handler, whose failure is journalled (under the engine's lock, the journal's own).
Answer read_on_lane(Engine& engine, ReadPlace place, const Caller& caller, const Command& command,
                    const CommandClass& cls) {
  if (auto gate = check_role_gate(place, caller.user_id, caller.full_rights, cls); !gate) {
    return std::unexpected(gate.error());
  }
  if (carries_variable_find(command)) return std::unexpected(to_command_error(find_sent_error()));
  auto failed = [&](const std::string& text) -> Answer {
    if (engine.hooks.journal) {
      std::scoped_lock hold(engine.mutex());
      engine.hooks.journal(text);
    }
    return std::unexpected(CommandError::internal(text));
  };
  try {
    return lane_reader(command.kind())(place, caller, command);
  } catch (const std::exception& e) {
    return failed(fmt::format("the command {} failed inside the engine: {}", command.name(), e.what()));
  } catch (...) {
    return failed(fmt::format("the command {} failed inside the engine", command.name()));
  }
}

// A reading that met a page the file lost under the lane's mapping (read as zeros) read a file
// that got shorter, which this program never makes it; one that failed read a file cut short if
// the file now says so. Either is answered with the cut, as a commit is.
Answer named_if_cut(const Engine& engine, const Connection& db, std::uint64_t lost_before, Answer answer) {
  const bool lost = mapped_pages_lost() != lost_before;
  if (answer && !lost) return answer;
  if (!lost && file_left_its_path(db, engine.file_seen) != FileGone::cut_short) return answer;
  return std::unexpected(file_gone_refusal(engine.database.path, FileGone::cut_short));
}

// Runs `read` on a lane inside a read snapshot whose state is fixed first; none when the command
// goes to the lock.
template <class Read>
std::optional<Answer> on_lane(Engine& engine, const Command& command, Read&& read) {
  if (!served_aside(command.kind())) return std::nullopt;
  const CommandClass cls = classify_command(command);
  // A reading of a table a lane found too large since the engine last changed anything goes to
  // the lock at once, without opening a snapshot only to find that again; unless it is a page in
  // id order, which places kept for the lane's state may serve there.
  LaneMisses& misses = engine.read_lanes.misses;
  const bool by_places = page_in_id_order(command);
  if (!by_places && misses.known(cls.table)) return std::nullopt;
  const std::uint64_t changes = misses.changes();
  // The memo's limits are set before the engine serves anyone and never change after.
  std::optional<LaneLease> lease = engine.read_lanes.take(engine.read_memo.limits());
  if (!lease) return std::nullopt;
  const std::uint64_t lost_before = mapped_pages_lost();
  ReadLane& lane = lease->lane();
  const ReadPlace place{lane.connection, lane.memo};
  std::optional<ReadSnapshot> snapshot(std::in_place, place.db, place.memo);
  if (!place.db.in_transaction()) return std::nullopt;
  // The first reading fixes the state every later one of the request sees.
  if (!small_for_lane(place, cls.table)) {
    if (!by_places) {
      misses.note(cls.table, changes);
      return std::nullopt;
    }
    LanePlaces places = page_kept_for_lane(place, command, cls.table, false);
    if (places == LanePlaces::read_anew) {
      // Nothing of the request was read yet but the table's size: it reads the newest state.
      snapshot.reset();
      snapshot.emplace(place.db, place.memo);
      if (!place.db.in_transaction()) return std::nullopt;
      places = page_kept_for_lane(place, command, cls.table, true);
    }
    if (places != LanePlaces::served) return std::nullopt;
  }
  if (engine.read_lanes.in_snapshot) engine.read_lanes.in_snapshot();
  std::optional<Answer> answer = read(place, cls);
  if (!answer) return answer;
  return named_if_cut(engine, place.db, lost_before, std::move(*answer));
}

}  // namespace

bool served_aside(CommandKind kind) { return lane_reader(kind) != nullptr; }

std::optional<Answer> answer_aside(Engine& engine, const Caller& caller, const Command& command) {
  return on_lane(engine, command, [&](ReadPlace place, const CommandClass& cls) -> std::optional<Answer> {
    return read_on_lane(engine, place, caller, command, cls);
  });
}

std::optional<Answer> answer_desk_aside(Engine& engine, const Caller& caller, std::int64_t device_id,
                                        const std::optional<std::string>& created_at, DeskVersion version,
                                        const Command& command) {
  // An older desk has its answers reworded under the lock.
  if (version < versions::v1_7_4) return std::nullopt;
  return on_lane(engine, command, [&](ReadPlace place, const CommandClass& cls) -> std::optional<Answer> {
    if (desk_standing(place, device_id, caller.user_id, created_at) != DeskStanding::holds) return std::nullopt;
    Answer answer = read_on_lane(engine, place, caller, command, cls);
    if (!answer) prepare_error_for_desk(place, command, version, answer.error());
    return answer;
  });
}

}  // namespace velk::core::engine
