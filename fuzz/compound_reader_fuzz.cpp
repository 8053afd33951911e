// Fuzz target for the compound-file reader program's own work: libgsf over any bytes, asked for
// every stream, answers an answer that the parent's reader takes whole (or a refusal), and the
// program itself neither crashes nor overruns. libgsf leaks on some damaged files; in the program,
// which ends after one file, a leak is harmless, so this target runs with leak detection off and
// reports every other fault. What matters to the parent is that the program answers within its
// limits, which the parent enforces in any case.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "core/mail/compound/compound_answer.hpp"
#include "core/mail/compound/compound_reader.hpp"

extern "C" int __lsan_is_turned_off() { return 1; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velk::core::mail;
  const std::span<const std::uint8_t> bytes(data, size);
  const std::string answer = compound_answer_for(bytes, {size, size, {every_stream}});
  // What the program says is always an answer the parent can read.
  if (!read_compound_answer(answer, size)) std::abort();
  return 0;
}
