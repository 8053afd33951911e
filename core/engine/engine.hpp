// The engine entry: open an engine on a database and run requests on it, as records or as text.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/expected.hpp"
#include "core/protocol/command.hpp"
#include "core/schema_change/unfinished_import.hpp"

namespace velk::core::engine {

// Takes the database over; the history purge runs first (through the hook) and its failure is dropped.
std::unique_ptr<Engine> new_engine(Database db, EngineClock clock = {}, EngineHooks hooks = {});

// Settles the import runs that never finished (a new table they were filling is dropped), writes a
// journal line for each through the hook, and answers them for the person.
std::vector<UnfinishedImport> settle_imports_at_opening(Engine& engine);

// Takes the engine's lock, sweeps the cached answers that went stale, and runs the command.
Answer handle_request(Engine& engine, const Caller& caller, const Command& command);
// The same with the engine's lock already held (the sharing host gates a desk's request first).
Answer handle_request_locked(Engine& engine, const Caller& caller, const Command& command);

// The command as asked by one who writes its answer as text at once (the window's own road): a page
// of records may then come with its rows laid out already (RowPage::rows_text). None where nothing
// of it changes, so the command is asked as it stands.
std::optional<Command> written_at_once(const Command& command);

// The same from request text ({"command":...,"args":...}) to answer text: the Response, or
// the CommandError as {"error":...,"data":...}; text that cannot be read answers `invalid`.
std::string handle_request_text(Engine& engine, const Caller& caller, std::string_view request);

// Forgets what readings learnt and kept, on the engine's own connection and on every read lane not
// lent out at the moment, with the tables' totals: the next reading looks at the file as an engine
// just opened on it does (the read bench's "nothing kept" cases).
void forget_kept_readings(Engine& engine);

// Drops each cached answer that is older than 119 whole seconds or whose markers moved.
void sweep_cached_answers(Engine& engine);

// For a host whose last desk has gone: closes the read lanes beyond the first (the desks' readings
// side by side opened them), forgets what readings kept (forget_kept_readings), and gives back the
// pages of the file the engine's connection and its idle lane keep in memory, cached or mapped.
// The next readings learn again, read the pages from the file and open lanes as they need them.
void release_idle_memory(Engine& engine);

}  // namespace velk::core::engine
