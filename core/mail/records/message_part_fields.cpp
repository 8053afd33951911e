// The fields of a table that can hold the parts of a filed message.
#include "core/mail/records/message_part_fields.hpp"

namespace velk::core::mail {

std::vector<FieldDef> other_stored_fields(std::span<const FieldDef> fields, std::string_view ident) {
  std::vector<FieldDef> kept;
  for (const FieldDef& f : fields) {
    if (f.ident != ident && !f.calculated && !f.summarises) kept.push_back(f);
  }
  return kept;
}

}  // namespace velk::core::mail
