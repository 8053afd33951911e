// Fuzz target for role record filters: any text is refused with a message, or compiles to a
// condition on its table alone with every literal quoted and no parameter left open.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/formula_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static velk::core::fuzz::FormulaSqlCheck check;
  if (!check.ready()) std::abort();
  const std::string_view filter(reinterpret_cast<const char*>(data), size);
  const std::string bad = check.check_filter(filter);
  if (!bad.empty()) {
    std::fprintf(stderr, "record filter output %s\n", bad.c_str());
    std::abort();
  }
  return 0;
}
