// Fuzz target for identifiers made from names: whatever bytes a name holds, the identifier is at
// most 63 characters of letters, digits and "_", never begins with a digit or "_", and the plain
// identifier is never empty, never an SQL keyword and no longer.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/schema/names/make_ident.hpp"

namespace core = velk::core;

namespace {

// Aborts unless the text is valid UTF-8 of allowed characters; gives the count of characters.
int checked_characters(const std::string& ident) {
  int count = 0;
  std::int32_t at = 0;
  const auto length = static_cast<std::int32_t>(ident.size());
  while (at < length) {
    UChar32 c = 0;
    U8_NEXT(ident.data(), at, length, c);
    if (c < 0) std::abort();
    if (c != '_' && !u_hasBinaryProperty(c, UCHAR_ALPHABETIC) &&
        u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) == U_NT_NONE)
      std::abort();
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const std::string ident = core::schema::ident_from_name(name);
  if (checked_characters(ident) > 63) std::abort();
  if (!ident.empty() && ident.front() == '_') std::abort();
  if (!ident.empty() && ident.front() >= '0' && ident.front() <= '9') std::abort();
  const std::string plain = core::schema::make_plain_ident(name, "");
  if (plain.empty() || core::schema::is_sql_keyword(plain) || checked_characters(plain) > 63) std::abort();
  return 0;
}
