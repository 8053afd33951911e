// The kept copies of a table's deleted records carried through the changes of its design, so that a
// record put back holds what it would hold had it never left: a field's new type converts the
// copies' values as it converts the table's, a dropped field leaves them, and a copy that cannot be
// brought up to the new design keeps the words that say why in place of coming back.
#pragma once

#include <optional>
#include <string_view>

#include "core/access/caller.hpp"
#include "core/data/writing/removed_record.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/expected.hpp"
#include "core/schema_change/retype_values.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/fields/field_type.hpp"

namespace velk::core::engine {

// What giving `field` the type `to` would do to the kept copies that hold it, counted by the
// table's own conversion of one value; nothing is changed.
velk::Expected<schema_change::RetypeTally, CoreError> tally_kept_copies(const Engine& engine, std::string_view table,
                                                                        const FieldDef& field, const FieldType& to);

// Carries a change of one field into the kept copies of the table (as it was), from the field as it was
// (`before`) to the field as it is now (`after`, none when it was dropped). Called inside the
// change's transaction: a value the new type cannot hold is emptied with a history entry, and the
// copy's version and stamps move as a record's do. A copy changes in memory only when everything
// written for it stood; the tally is of the values converted.
velk::Expected<schema_change::RetypeTally, CoreError> carry_field_change(Engine& engine, const TableDef& table,
                                                                         const FieldDef& before,
                                                                         const std::optional<FieldDef>& after,
                                                                         const Caller& author);

// The kept copies as they stood before a change of design: put back as they were unless the change
// and its commit stood, since the copies change with the table's records or not at all.
class CopiesUntilCommitted {
 public:
  explicit CopiesUntilCommitted(Engine& engine) : engine_(engine), before_(engine.recently_deleted) {}
  ~CopiesUntilCommitted() {
    if (!stood_) engine_.recently_deleted = std::move(before_);
  }
  CopiesUntilCommitted(const CopiesUntilCommitted&) = delete;
  CopiesUntilCommitted& operator=(const CopiesUntilCommitted&) = delete;
  void stood() { stood_ = true; }

 private:
  Engine& engine_;
  std::deque<DeletedRecord> before_;
  bool stood_ = false;
};

// Adds what the kept copies' conversion found to the table's: kept and lost, and examples while
// fewer than five were given.
void add_copies_tally(std::uint64_t& kept, std::uint64_t& lost, std::vector<std::string>& examples,
                      const schema_change::RetypeTally& copies);

// The refusal a copy answers in place of coming back when its table's stored columns no longer
// take it; none when every column it holds is still there.
std::optional<CommandError> design_left_copy(const TableDef& def, const RemovedRecord& copy);

}  // namespace velk::core::engine
