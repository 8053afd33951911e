// Fuzz target for the Access wrapper over libmdb: a database opened from bytes lists its catalog
// and reads each table it names, or refuses; values read become import cells.
#include <cstdint>
#include <string>

#include "import/access/access_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velk::import;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  auto file = AccessFile::open_bytes(bytes);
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
