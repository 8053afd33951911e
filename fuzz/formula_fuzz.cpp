// Fuzz target for the formula compiler: any text either fails with a formula message or
// compiles to exactly one SQLite expression over its table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/formula_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static velk::core::fuzz::FormulaSqlCheck check;
  if (!check.ready()) std::abort();
  const std::string_view formula(reinterpret_cast<const char*>(data), size);
  const std::string bad = check.check(formula);
  if (!bad.empty()) {
    std::fprintf(stderr, "formula output %s\n", bad.c_str());
    std::abort();
  }
  return 0;
}
