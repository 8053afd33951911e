// A compound file written here byte by byte for the tests of its readers: storages and streams
// in a tree, 512-byte sectors, one FAT, no mini stream (a stream shorter than the mini-stream
// cutoff is padded with NULs up to it, which the .msg reader's strings drop and its property
// streams read as empty entries).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velk::core::testing {

struct CompoundNode {
  std::string name;
  std::string bytes;                   // a stream's
  std::vector<CompoundNode> children;  // a storage's
  bool storage = false;
  std::optional<std::uint32_t> claimed_size;  // the size a stream's entry gives, where not its own
};

inline CompoundNode compound_stream(std::string name, std::string bytes) {
  return CompoundNode{std::move(name), std::move(bytes), {}, false, std::nullopt};
}
inline CompoundNode compound_storage(std::string name, std::vector<CompoundNode> children) {
  return CompoundNode{std::move(name), {}, std::move(children), true, std::nullopt};
}

inline std::string compound_le(std::uint64_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
  return out;
}

// The bytes of a version-3 compound file whose root storage holds `top`.
inline std::string compound_file_bytes(const std::vector<CompoundNode>& top) {
  constexpr std::uint32_t end_of_chain = 0xFFFFFFFE, free_sector = 0xFFFFFFFF, fat_mark = 0xFFFFFFFD;
  constexpr std::size_t sector = 512, cutoff = 4096;
  struct Flat {
    const CompoundNode* node;
    std::uint32_t child = free_sector, right = free_sector;
    std::string data;  // padded
  };
  std::vector<Flat> flat{Flat{nullptr, free_sector, free_sector, {}}};
  // Each storage's children in a chain of right siblings, the storage pointing at the first.
  const auto add = [&](auto& self, const std::vector<CompoundNode>& children, std::size_t parent) -> void {
    std::size_t previous = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
      const std::size_t at = flat.size();
      flat.push_back(Flat{&children[i], free_sector, free_sector, {}});
      if (i == 0) {
        flat[parent].child = static_cast<std::uint32_t>(at);
      } else {
        flat[previous].right = static_cast<std::uint32_t>(at);
      }
      previous = at;
      if (children[i].storage) self(self, children[i].children, at);
    }
  };
  add(add, top, 0);
  const std::size_t dir_sectors = (flat.size() + 3) / 4;
  std::size_t data_sectors = 0;
  for (Flat& f : flat) {
    if (!f.node || f.node->storage) continue;
    f.data = f.node->bytes;
    if (f.data.size() < cutoff) f.data.resize(cutoff, '\0');
    f.data.resize((f.data.size() + sector - 1) / sector * sector, '\0');
    data_sectors += f.data.size() / sector;
  }
  std::size_t fat_sectors = 1;
  while (fat_sectors * 128 < fat_sectors + dir_sectors + data_sectors) ++fat_sectors;

  std::vector<std::uint32_t> fat(fat_sectors * 128, free_sector);
  for (std::size_t i = 0; i < fat_sectors; ++i) fat[i] = fat_mark;
  std::uint32_t next = static_cast<std::uint32_t>(fat_sectors);
  const auto chain = [&](std::size_t count) {
    const std::uint32_t start = next;
    for (std::size_t i = 0; i < count; ++i, ++next) fat[next] = i + 1 < count ? next + 1 : end_of_chain;
    return start;
  };
  const std::uint32_t dir_start = chain(dir_sectors);

  std::string directory;
  std::string data;
  for (std::size_t i = 0; i < flat.size(); ++i) {
    const Flat& f = flat[i];
    const std::string name = f.node ? f.node->name : "Root Entry";
    std::string utf16;
    for (const char c : name) utf16 += std::string{c, '\0'};
    utf16 += std::string(2, '\0');
    const std::uint8_t type = !f.node ? 5 : f.node->storage ? 1 : 2;
    std::uint32_t start = end_of_chain;
    std::uint32_t size = 0;
    if (type == 2) {
      size = f.node->claimed_size.value_or(static_cast<std::uint32_t>(std::max(f.node->bytes.size(), cutoff)));
      start = chain(f.data.size() / sector);
      data += f.data;
    }
    directory += utf16 + std::string(64 - utf16.size(), '\0') + compound_le(utf16.size(), 2) + compound_le(type, 1) +
                 compound_le(1, 1) + compound_le(free_sector, 4) + compound_le(f.right, 4) + compound_le(f.child, 4) +
                 std::string(16 + 4 + 8 + 8, '\0') + compound_le(start, 4) + compound_le(size, 4) + compound_le(0, 4);
  }
  while (directory.size() < dir_sectors * sector) {
    directory += std::string(64 + 2 + 2, '\0') + compound_le(free_sector, 4) + compound_le(free_sector, 4) +
                 compound_le(free_sector, 4) + std::string(16 + 4 + 8 + 8 + 4 + 4 + 4, '\0');
  }
  std::string header = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(16, '\0') +
                       compound_le(0x003E, 2) + compound_le(0x0003, 2) + compound_le(0xFFFE, 2) + compound_le(9, 2) +
                       compound_le(6, 2) + std::string(6, '\0') + compound_le(0, 4) + compound_le(fat_sectors, 4) +
                       compound_le(dir_start, 4) + compound_le(0, 4) + compound_le(cutoff, 4) +
                       compound_le(end_of_chain, 4) + compound_le(0, 4) + compound_le(end_of_chain, 4) +
                       compound_le(0, 4);
  for (std::size_t i = 0; i < 109; ++i) header += compound_le(i < fat_sectors ? i : free_sector, 4);
  std::string fat_bytes;
  for (const std::uint32_t v : fat) fat_bytes += compound_le(v, 4);
  return header + fat_bytes + directory + data;
}

}  // namespace velk::core::testing
