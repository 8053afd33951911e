// Whether a long run reads beside the engine's lock.
#include "core/engine/aside/run_aside.hpp"

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "core/db/sqlite/kept_statements.hpp"
#include "core/db/sqlite/quote.hpp"

namespace velk::core::engine {

bool run_goes_aside(Engine& engine, std::string_view table) {
  ReadMemo& memo = engine.read_memo;
  if (!memo.may_wait_aside()) return false;
  // Reading the largest id along the table's own key costs a step or two, whatever it holds.
  auto largest = first_int64_kept(engine.database.connection, &memo.statements(),
                                  fmt::format("SELECT max({}) FROM {}", quote_ident("_id"), quote_ident(table)));
  if (!largest) return false;
  const std::int64_t most = largest->value_or(0);
  return most >= 0 && static_cast<std::uint64_t>(most) >= memo.limits().run_aside_from;
}

}  // namespace velk::core::engine
