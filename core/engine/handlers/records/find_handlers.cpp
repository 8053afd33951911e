// Saved-find handlers. The frame's gate has let the caller read or change the table; saving
// checks the find against the table's full definition, since a saved find serves every caller.
#include "core/engine/handlers/records/find_handlers.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/design_store/find_in_designs.hpp"
#include "core/engine/basics/answer_with.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/engine/sight/hidden_design_hold.hpp"
#include "core/engine/sight/visible_designs.hpp"
#include "core/find/find_sql.hpp"
#include "core/find/kept_find.hpp"
#include "core/find/saved_finds.hpp"
#include "core/json/json.hpp"
#include "core/protocol/catalogue/find_rows.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/value/errors/command_failure.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/to_command_error.hpp"
#include "core/value/errors/unique_violation.hpp"
#include "core/value/text/utf8.hpp"
#include "core/variable/read_variables.hpp"
#include "core/variable/variable.hpp"

namespace velk::core::engine {
namespace {

CoreError find_taken(std::string_view name, std::string_view table) {
  return refusal(fmt::format("'{}' already has a saved find called '{}' — choose another name", table, name),
                 said("design.findTaken", {{"name", std::string(name)}, {"table", std::string(table)}}));
}

// A second engine on the file may have saved the name between our check and our write.
CoreError taken_if_unique(CoreError e, std::string_view name, std::string_view table) {
  return is_unique_violation(e) ? find_taken(name, table) : e;
}

// Steps 3 and 4 of saving: the copy in its stored form, each variable criterion checked.
velk::Expected<Find, CoreError> stored_form(const Connection& db, const TableDef& def, const Find& find) {
  if (!uses_variables(find)) return find;
  Find out = unmask_variable_criteria(find);
  auto variables = read_variables(db, def.ident);
  if (!variables) return std::unexpected(variables.error());
  for (FindRequest& request : out.requests) {
    for (Criterion& c : request.criteria) {
      if (!c.variable) continue;
      auto v =
          std::find_if(variables->begin(), variables->end(), [&](const Variable& x) { return x.ident == *c.variable; });
      if (v == variables->end()) {
        std::string bare = c.variable->starts_with("_var_") ? c.variable->substr(5) : *c.variable;
        return std::unexpected(refusal(
            fmt::format("'{}' has no variable '{}' any more. Somebody may have deleted it.", def.display_name, bare),
            said("variable.noSuch", {{"name", bare}, {"table", def.display_name}})));
      }
      const FieldDef* field = field_by_ident(def, c.field);
      if (field == nullptr) return std::unexpected(no_such_field(c.field, def.display_name));
      if (!variable_test_allowed(c, field->field_type, v->field_type)) {
        return std::unexpected(refusal(
            fmt::format(
                "A find can't compare '{}' with the variable '{}' that way. Compare it as one value of the same "
                "kind: is, is not, more than, less than, or, for text, contains or starts with.",
                field->display_name, v->name),
            said("variable.findTest", {{"field", field->display_name}, {"name", v->name}})));
      }
      mask_variable_criterion(c, fmt::format("(the variable “{}”: needs Velkora 1.7.4)", v->name));
    }
  }
  return out;
}

velk::Expected<void, CoreError> save_find(const Connection& db, const SaveFindArgs& args) {
  const std::string name(trim_white_space(args.name));
  if (name.empty()) return std::unexpected(refusal("a find needs a name", said("design.findNeedsName")));
  auto exists = table_exists(db, args.table);
  if (!exists) return std::unexpected(exists.error());
  if (!*exists) return std::unexpected(CoreError(errors::NoSuchTable{args.table}));
  auto def = load_table_def(db, args.table);
  if (!def) return std::unexpected(def.error());
  auto stored = stored_form(db, *def, args.find);
  if (!stored) return std::unexpected(stored.error());
  const Find plain = drop_variable_criteria(*stored);
  if (auto keepable = check_find_keepable(plain); !keepable) return keepable;
  if (auto sql = find_to_sql(plain, *def, {}); !sql) return std::unexpected(sql.error());
  add_variable_placeholders(*stored);
  const std::string definition = json::to_text(*stored);

  const ChangeSettings settings;
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  const std::string old_name(args.rename_from ? trim_white_space(*args.rename_from) : std::string_view{});
  if (old_name.empty()) {
    auto taken = saved_find_exists(db, args.table, name);
    if (!taken) return std::unexpected(taken.error());
    if (*taken) return std::unexpected(find_taken(name, def->display_name));
    if (auto done = insert_saved_find(db, args.table, name, definition); !done) {
      return std::unexpected(taken_if_unique(done.error(), name, def->display_name));
    }
  } else {
    auto kept = saved_find_exists(db, args.table, old_name);
    if (!kept) return std::unexpected(kept.error());
    if (!*kept) {
      return std::unexpected(
          refusal(fmt::format("there is no saved find called '{}' on '{}' to keep", old_name, def->display_name),
                  said("design.noFindKept", {{"name", old_name}, {"table", def->display_name}})));
    }
    if (old_name != name) {
      auto taken = saved_find_exists(db, args.table, name);
      if (!taken) return std::unexpected(taken.error());
      if (*taken) return std::unexpected(find_taken(name, def->display_name));
    }
    if (auto done = rename_saved_find_row(db, args.table, old_name, name, definition); !done) {
      return std::unexpected(taken_if_unique(done.error(), name, def->display_name));
    }
    if (old_name != name) {
      if (auto done = rename_find_in_designs(*run, args.table, old_name, name); !done) return done;
    }
  }
  return run->commit();
}

}  // namespace

Answer handle_list_finds(Engine& engine, const Caller& caller, const Command& c) {
  const std::string& table = c.args<kinds::list_finds>().table;
  auto hidden = hidden_fields_for(engine, caller.user_id, caller.full_rights, table);
  if (!hidden) return std::unexpected(hidden.error());
  auto finds = read_saved_finds(engine.database.connection, table);
  if (!finds) return failed(finds.error());
  std::erase_if(*finds, [&](const SavedFind& f) { return find_tests_hidden(f.find, *hidden); });
  return Response::make<ResponseKind::finds>(std::move(*finds));
}

Answer handle_save_find(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::save_find>();
  if (auto ok = check_find_kept(engine, caller, args.table, args.name, &args.find); !ok)
    return std::unexpected(ok.error());
  if (args.rename_from) {
    if (auto ok = check_find_kept(engine, caller, args.table, *args.rename_from, nullptr); !ok) {
      return std::unexpected(ok.error());
    }
  }
  if (auto done = save_find(engine.database.connection, args); !done) {
    return failed(done.error());
  }
  return Response::make<ResponseKind::done>();
}

Answer handle_delete_find(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::delete_find>();
  if (auto ok = check_find_kept(engine, caller, args.table, args.name, nullptr); !ok)
    return std::unexpected(ok.error());
  if (auto done = delete_saved_find(engine.database.connection, args.table, args.name); !done) {
    return failed(done.error());
  }
  return Response::make<ResponseKind::done>();
}

Answer handle_find_usage(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::find_usage>();
  auto readable = readable_tables(engine, caller.user_id, caller.full_rights);
  if (!readable) return std::unexpected(readable.error());
  return answer_with(find_usage_of(engine.database.connection, args.table, args.name, *readable),
                     [](FindUsage usage) { return Response::make<ResponseKind::find_usage>(std::move(usage)); });
}

}  // namespace velk::core::engine
