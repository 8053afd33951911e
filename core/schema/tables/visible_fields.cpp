// Taking out of a definition the fields a sight hides, and marking those it keeps read-only.
#include "core/schema/tables/visible_fields.hpp"

#include <algorithm>

namespace velk::core::schema {

TableDef remove_hidden_fields(TableDef def, const Sight& sight) {
  std::erase_if(def.fields, [&](const FieldDef& f) { return sight.hidden.contains(f.ident); });
  for (FieldDef& f : def.fields) f.read_only = sight.read_only.contains(f.ident);
  return def;
}

std::vector<FieldDef> fields_not_among(const std::vector<FieldDef>& all, const std::vector<FieldDef>& kept) {
  std::vector<FieldDef> out;
  for (const FieldDef& f : all) {
    if (std::none_of(kept.begin(), kept.end(), [&](const FieldDef& k) { return k.ident == f.ident; })) {
      out.push_back(f);
    }
  }
  return out;
}

}  // namespace velk::core::schema
