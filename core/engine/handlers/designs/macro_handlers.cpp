// The macro commands. The frame has let the caller read the table (listing, usage) or change it
// (saving, deleting) before these run.
#include "core/engine/handlers/designs/macro_handlers.hpp"

#include "core/design/forms_of_table.hpp"
#include "core/design_store/save_macro.hpp"
#include "core/engine/basics/answer_with.hpp"
#include "core/engine/sight/design_sight.hpp"
#include "core/engine/sight/hidden_design_hold.hpp"
#include "core/engine/sight/own_field_sight.hpp"
#include "core/engine/basics/small_routines.hpp"
#include "core/macro/macros_of_table.hpp"
#include "core/protocol/catalogue/macro_rows.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::engine {
namespace {

velk::Expected<MacroUsage, CoreError> macro_usage_of(const Connection& db, std::string_view table,
                                                     std::string_view asked) {
  const std::string name(trim_white_space(asked));
  auto forms = forms_of_table(db, table);
  if (!forms) return std::unexpected(forms.error());
  std::vector<Form> plain;
  for (SavedForm& saved : *forms) plain.push_back(std::move(saved.form));
  auto macros = macros_of_table(db, table);
  if (!macros) return std::unexpected(macros.error());
  std::vector<Macro> stored;
  for (SavedMacro& saved : *macros) stored.push_back(std::move(saved.macro));
  return MacroUsage{forms_running_macro(plain, name), macros_running_macro(stored, name)};
}

}  // namespace

Answer handle_list_macros(Engine& engine, const Caller&, const Command& c) {
  return answer_with(
      macros_of_table(engine.database.connection, c.args<kinds::list_macros>().table),
      [](std::vector<SavedMacro> list) { return Response::make<ResponseKind::macros>(std::move(list)); });
}

Answer handle_save_macro(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::save_macro>();
  for (const std::string* name : {&args.macro.name, args.rename_from ? &*args.rename_from : nullptr}) {
    if (name == nullptr) continue;
    if (auto ok = check_macro_kept(engine, caller, args.table, *name); !ok) return std::unexpected(ok.error());
  }
  // A caller without full rights may not use a macro to reach what their role cannot see; steps
  // already in the stored macro pass, so a macro someone else made can be saved again.
  if (!caller.full_rights) {
    const std::string stored_name(trim_white_space(args.rename_from ? *args.rename_from : args.macro.name));
    auto saved = macros_of_table(engine.database.connection, args.table);
    if (!saved) return std::unexpected(to_command_error(saved.error()));
    std::vector<Step> stored;
    for (const SavedMacro& s : *saved) {
      if (s.macro.name == stored_name) {
        stored = s.macro.steps;
        break;
      }
    }
    const StepList lists[] = {{args.macro.name, args.macro.steps}};
    if (auto ok = check_design_steps(engine, caller.user_id, args.table, lists, stored); !ok) {
      return std::unexpected(ok.error());
    }
    if (auto ok = check_steps_own_fields(engine, caller, args.table, args.macro.steps, stored); !ok) {
      return std::unexpected(ok.error());
    }
  }
  return answer_with(save_macro(engine.database.connection, args.table, args.macro, args.rename_from),
                     [](Macro m) { return Response::make<ResponseKind::macro>(std::move(m)); });
}

Answer handle_delete_macro(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::delete_macro>();
  if (auto ok = check_macro_kept(engine, caller, args.table, args.name); !ok) return std::unexpected(ok.error());
  if (auto done = delete_saved_macro(engine.database.connection, args.table, args.name); !done) {
    return std::unexpected(to_command_error(done.error()));
  }
  return Response::make<ResponseKind::done>();
}

Answer handle_macro_usage(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::macro_usage>();
  return answer_with(macro_usage_of(engine.database.connection, args.table, args.name),
                     [](MacroUsage u) { return Response::make<ResponseKind::macro_usage>(std::move(u)); });
}

}  // namespace velk::core::engine
