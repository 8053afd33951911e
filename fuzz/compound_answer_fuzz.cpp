// Fuzz target for the reader of the compound-file reader program's answers: the program runs
// libgsf on a hostile file, so its answers are hostile bytes too, read within their bounds or
// refused; what is read lists only entries it holds and gives no stream longer than listed.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/mail/compound/compound_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velk::core::mail;
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  auto file = CompoundFile::from_answer(answer, size);
  if (!file) return 0;
  // Walks the tree from the top as its readers do, a bounded number of storages deep.
  std::vector<std::string> storages{""};
  for (std::size_t i = 0; i < storages.size() && i < 256; ++i) {
    auto entries = file->entries(storages[i]);
    if (!entries) std::abort();
    for (const CompoundEntry& entry : *entries) {
      const std::string path = storages[i] + "/" + entry.name;
      if (!entry.stream) {
        storages.push_back(path);
        continue;
      }
      if (!file->is_stream(path)) std::abort();
      if (auto bytes = file->read(path, entry.size); bytes && bytes->size() > entry.size) std::abort();
    }
  }
  return 0;
}
