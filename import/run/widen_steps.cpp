// Each widening is sent as check_field_type first: a change that is blocked or would lose values
// already in the field is refused before anything is changed.
#include "import/run/widen_steps.hpp"

#include "core/protocol/catalogue/field_rows.hpp"
#include "import/words/update_words.hpp"

namespace velk::import {
namespace {

std::optional<core::value::CommandError> refusal_of(CommandTarget& target, const core::access::Caller& caller,
                                                    const core::schema::FieldTypeChangeArgs& args,
                                                    const Widening& widening) {
  auto checked =
      target.run_command(caller, core::protocol::Command::make<core::protocol::kinds::check_field_type>(args));
  if (!checked) return std::move(checked.error());
  const auto* change = checked->data_if<core::protocol::ResponseKind::conversion>();
  if (!change) return core::value::CommandError::internal("unexpected response");
  if (change->blocked) {
    core::value::CommandError blocked = core::value::CommandError::invalid(*change->blocked);
    if (change->blocked_said) blocked.with_said(*change->blocked_said);
    return blocked;
  }
  if (change->lost > 0) {
    return core::value::CommandError::invalid(std::to_string(change->lost) +
                                              (change->lost == 1 ? " value" : " values") + " already in '" +
                                              widening.display_name + "' would be left empty");
  }
  auto changed =
      target.run_command(caller, core::protocol::Command::make<core::protocol::kinds::change_field_type>(args));
  if (!changed) return std::move(changed.error());
  return std::nullopt;
}

}  // namespace

ImportResult<std::vector<std::string>> apply_widening_steps(CommandTarget& target, const core::access::Caller& caller,
                                                            const TablePlan& plan,
                                                            const std::vector<Widening>& widenings, Wrapper wrapper) {
  std::vector<std::string> done;
  for (const auto& widening : widenings) {
    core::schema::FieldTypeChangeArgs args;
    args.table = plan.table.ident;
    args.field = widening.field;
    args.field_type = widening.to;
    if (auto refused = refusal_of(target, caller, args, widening)) {
      const core::value::CommandError cause = words::widen_refused(widening.display_name, widening.to, *refused);
      return std::unexpected(failure_wrapper(wrapper, plan.table.display_name, cause, {}, done));
    }
    done.push_back(widening.display_name);
  }
  return done;
}

}  // namespace velk::import
