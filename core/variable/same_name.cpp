// Whether two names are the same name to a person.
#include "core/variable/same_name.hpp"

#include "core/db/sqlite/text_collation.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::variable {

bool same_name(std::string_view a, std::string_view b) {
  return lower_text(trim_white_space(a)) == lower_text(trim_white_space(b));
}

}  // namespace velk::core::variable
