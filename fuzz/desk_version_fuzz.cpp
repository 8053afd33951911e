// Fuzz target for the version parser and the open_table placeholder reader: any text either reads
// as a version that writes back to a text reading the same, or does not read; the placeholder
// test of a formula never fails, and a note built from any table name is always recognised.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/compat/desk_version.hpp"
#include "core/compat/older_desk_texts.hpp"

namespace core = velk::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto version = core::compat::parse_desk_version(text)) {
    const std::string written = core::compat::format_desk_version(*version);
    auto back = core::compat::parse_desk_version(written);
    if (!back || *back != *version) std::abort();
  }
  (void)core::compat::older_texts::is_open_table_placeholder(text);
  const std::string note =
      core::compat::older_texts::open_table_note(text, std::nullopt, std::string(text), std::nullopt);
  if (!core::compat::older_texts::is_open_table_placeholder(core::compat::older_texts::formula_text_literal(note)))
    std::abort();
  return 0;
}
