// Fuzz target for the Access wrapper over libmdb: a database opened from bytes lists its catalog
// and reads each table it names, or refuses. libmdb runs in the reader program (velk-read-access,
// built beside this target) for each question, so what is fuzzed here is that whatever the reader
// does, crash and hang included, the parent answers or refuses; the answers' reader has a target of
// its own (access_answer_fuzz).
#include <cstdint>
#include <string>

#include "import/access/access_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velk::import;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  IsolatedLimits limits;
  limits.time = std::chrono::seconds(5);  // well inside the fuzzer's own timeout
  limits.memory_bytes = 512ull << 20;
  auto file = AccessFile::open_bytes(bytes, limits);
  if (!file) return 0;
  (void)file->stores_utf16();
  auto catalog = file->catalog();
  if (!catalog) return 0;
  int tables = 0;
  for (const auto& entry : *catalog) {
    if (entry.type != 1 || ++tables > 4) continue;
    (void)file->read_table(entry.name);
  }
  return 0;
}
