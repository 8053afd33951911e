// The header, FAT, DIFAT and directory of a compound file, read little-endian from the bytes.
#include "core/mail/compound/compound_walk.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace velk::core::mail {
namespace {

constexpr std::uint32_t highest_regular_sector = 0xFFFFFFFA;
constexpr std::uint32_t end_of_chain = 0xFFFFFFFE;
constexpr std::uint32_t no_entry = 0xFFFFFFFF;
constexpr std::size_t header_fat_entries = 109;
constexpr std::size_t directory_entry_size = 128;

class Layout {
 public:
  explicit Layout(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<std::uint32_t> u32(std::uint64_t at) const {
    if (at > bytes_.size() || bytes_.size() - at < 4) return std::nullopt;
    return static_cast<std::uint32_t>(bytes_[at]) | static_cast<std::uint32_t>(bytes_[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes_[at + 2]) << 16 | static_cast<std::uint32_t>(bytes_[at + 3]) << 24;
  }
  std::optional<std::uint16_t> u16(std::uint64_t at) const {
    if (at > bytes_.size() || bytes_.size() - at < 2) return std::nullopt;
    return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
  }

  bool set_sector_shift() {
    const auto shift = u16(30);
    if (!shift || (*shift != 9 && *shift != 12)) return false;
    sector_size_ = std::uint64_t{1} << *shift;
    sectors_ = bytes_.size() >> *shift;
    return true;
  }
  std::uint64_t sector_size() const { return sector_size_; }
  std::uint64_t sectors() const { return sectors_; }
  // Sector n starts behind the header, which takes the place of one sector.
  std::uint64_t sector_start(std::uint32_t n) const { return (std::uint64_t{n} + 1) * sector_size_; }
  bool sector_inside(std::uint32_t n) const {
    const std::uint64_t start = sector_start(n);
    return start <= bytes_.size() && bytes_.size() - start >= sector_size_;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t sector_size_ = 0;
  std::uint64_t sectors_ = 0;
};

// The FAT sectors named by the header and the DIFAT chain, at most as many as the header wants.
std::optional<std::vector<std::uint32_t>> fat_sectors(const Layout& file) {
  const auto wanted = file.u32(44);
  if (!wanted) return std::nullopt;
  std::vector<std::uint32_t> taken;
  const auto take = [&](std::uint32_t entry) {
    if (entry <= highest_regular_sector && taken.size() < *wanted) taken.push_back(entry);
  };
  for (std::size_t i = 0; i < header_fat_entries; ++i) {
    const auto entry = file.u32(76 + i * 4);
    if (!entry) return std::nullopt;
    take(*entry);
  }
  auto next = file.u32(68);
  if (!next) return std::nullopt;
  const std::uint64_t per_sector = file.sector_size() / 4;
  std::uint64_t followed = 0;
  while (*next <= highest_regular_sector && taken.size() < *wanted) {
    if (!file.sector_inside(*next) || ++followed > file.sectors()) return std::nullopt;
    const std::uint64_t start = file.sector_start(*next);
    for (std::uint64_t i = 0; i + 1 < per_sector; ++i) take(*file.u32(start + i * 4));
    next = file.u32(start + (per_sector - 1) * 4);
  }
  return taken;
}

std::optional<std::uint32_t> next_fat_sector(const Layout& file, const std::vector<std::uint32_t>& fat,
                                             std::uint32_t sector) {
  const std::uint64_t per_sector = file.sector_size() / 4;
  const std::uint64_t index = sector / per_sector;
  if (index >= fat.size()) return std::nullopt;
  return file.u32(file.sector_start(fat[index]) + (sector % per_sector) * 4);
}

struct Links {
  std::uint32_t left = no_entry;
  std::uint32_t right = no_entry;
  std::uint32_t child = no_entry;
};

std::optional<std::vector<Links>> directory_links(const Layout& file, const std::vector<std::uint32_t>& fat) {
  auto sector = file.u32(48);
  if (!sector) return std::nullopt;
  std::vector<Links> entries;
  std::uint64_t followed = 0;
  while (*sector != end_of_chain) {
    if (!file.sector_inside(*sector) || ++followed > file.sectors()) return std::nullopt;
    const std::uint64_t start = file.sector_start(*sector);
    for (std::uint64_t at = start; at < start + file.sector_size(); at += directory_entry_size) {
      entries.push_back({*file.u32(at + 68), *file.u32(at + 72), *file.u32(at + 76)});
    }
    sector = next_fat_sector(file, fat, *sector);
    if (!sector) return std::nullopt;
  }
  return entries;
}

// Every entry reached from the root at most once; the deepest sibling level found. The compound-
// file reader sorts each storage's children as it opens the file, at a cost that grows with the
// square of their number, so a storage with more children than any message has, or a directory
// of more entries than any message has, is refused here.
std::optional<std::uint32_t> deepest_level(const std::vector<Links>& entries) {
  if (entries.empty()) return std::nullopt;
  // The root has no siblings. The compound-file reader reads siblings of the root as more roots and
  // never frees them, so such a file is refused before it gets there.
  if (entries[0].left != no_entry || entries[0].right != no_entry) return std::nullopt;
  std::vector<bool> visited(entries.size(), false);
  visited[0] = true;
  struct Pending {
    std::uint32_t entry;
    std::uint32_t level;
    std::size_t storage;  // which storage's children the entry is among
  };
  std::vector<std::size_t> children;  // per storage met
  std::vector<Pending> stack;
  const auto push_children = [&](std::uint32_t child) {
    if (child == no_entry) return;
    stack.push_back({child, 1, children.size()});
    children.push_back(0);
  };
  push_children(entries[0].child);
  std::uint32_t deepest = 0;
  std::size_t reached = 0;
  while (!stack.empty()) {
    const Pending next = stack.back();
    stack.pop_back();
    if (next.entry >= entries.size() || visited[next.entry]) return std::nullopt;
    visited[next.entry] = true;
    if (++reached > most_compound_entries || ++children[next.storage] > most_storage_children) return std::nullopt;
    deepest = std::max(deepest, next.level);
    const Links& links = entries[next.entry];
    if (links.left != no_entry) stack.push_back({links.left, next.level + 1, next.storage});
    if (links.right != no_entry) stack.push_back({links.right, next.level + 1, next.storage});
    push_children(links.child);
  }
  return deepest;
}

// The offsets of the directory's entries, in the order of its chain.
std::optional<std::vector<std::uint64_t>> directory_offsets(const Layout& file, const std::vector<std::uint32_t>& fat) {
  auto sector = file.u32(48);
  if (!sector) return std::nullopt;
  std::vector<std::uint64_t> out;
  std::uint64_t followed = 0;
  while (*sector != end_of_chain) {
    if (!file.sector_inside(*sector) || ++followed > file.sectors()) return std::nullopt;
    const std::uint64_t start = file.sector_start(*sector);
    for (std::uint64_t at = start; at < start + file.sector_size(); at += directory_entry_size) out.push_back(at);
    sector = next_fat_sector(file, fat, *sector);
    if (!sector) return std::nullopt;
  }
  return out;
}

// The sectors of the chain from `first` that lie in the file, up to its end, the first that does
// not, or as many as the file has (a loop goes no further).
// Each step is paid from `budget`, which the chains of one file share.
std::uint64_t chain_sectors(const Layout& file, const std::vector<std::uint32_t>& fat, std::uint32_t first,
                            std::uint64_t& budget) {
  std::uint64_t count = 0;
  std::optional<std::uint32_t> sector = first;
  while (sector && *sector <= highest_regular_sector && file.sector_inside(*sector) && count < file.sectors() &&
         budget > 0) {
    ++count;
    --budget;
    sector = next_fat_sector(file, fat, *sector);
  }
  return count;
}

}  // namespace

std::vector<SettledSize> settled_stream_sizes(std::span<const std::uint8_t> bytes) {
  constexpr std::uint8_t stream_entry = 2;
  Layout file(bytes);
  if (!file.set_sector_shift()) return {};
  const auto fat = fat_sectors(file);
  const auto cutoff = file.u32(56);
  if (!fat || !cutoff) return {};
  const auto offsets = directory_offsets(file, *fat);
  if (!offsets) return {};
  std::vector<SettledSize> out;
  // Streams share no sector in a sound file: their chains together are no longer than the file,
  // and a file whose chains run over one another is settled no further.
  std::uint64_t budget = file.sectors();
  for (const std::uint64_t at : *offsets) {
    const auto size = file.u32(at + 120);
    const auto start = file.u32(at + 116);
    if (!size || !start || bytes[at + 66] != stream_entry || *size <= bytes.size()) continue;
    const std::uint64_t held = chain_sectors(file, *fat, *start, budget) * file.sector_size();
    const std::uint64_t settled = std::max<std::uint64_t>(std::min<std::uint64_t>(*size, held), *cutoff);
    // A file too small for a stream of regular sectors at all: the stream stays left out.
    if (settled > bytes.size()) continue;
    out.push_back({at + 120, static_cast<std::uint32_t>(std::min<std::uint64_t>(settled, *size))});
  }
  return out;
}

std::optional<std::uint32_t> compound_tree_depth(std::span<const std::uint8_t> bytes) {
  Layout file(bytes);
  if (!file.set_sector_shift()) return std::nullopt;
  const auto fat = fat_sectors(file);
  if (!fat) return std::nullopt;
  const auto entries = directory_links(file, *fat);
  if (!entries) return std::nullopt;
  return deepest_level(*entries);
}

}  // namespace velk::core::mail
