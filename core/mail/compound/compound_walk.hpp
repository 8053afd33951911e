// The walk over a compound file's raw allocation tables and directory that runs before any
// storage is listed or stream is read: tables that point outside the file, loop, a directory
// whose entries point at each other, or a root with siblings are refused here, never handed to
// the compound-file reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/namespaces.hpp"

namespace velk::core::mail {

// Bounds beyond which a directory is no message's: 1,000 recipients, 1,000 attachments and the
// message's own properties fit in one storage many times over.
inline constexpr std::size_t most_storage_children = 4'096;
inline constexpr std::size_t most_compound_entries = 65'536;

// The depth of the deepest sibling tree of any storage (a storage whose children form one chain
// of n entries gives n); none when the file's structure is broken or beyond the bounds above.
std::optional<std::uint32_t> compound_tree_depth(std::span<const std::uint8_t> bytes);

// Where a stream's entry gives a size past the whole file (which the compound-file reader takes
// for no stream at all), the size its chain of sectors can hold instead, never below the
// mini-stream cutoff so that it is still read from the regular sectors its chain is made of: the
// place of each such size field in the bytes and the size to put there. Empty for a file whose
// entries all fit, or whose tables cannot be read (which compound_tree_depth refuses).
struct SettledSize {
  std::uint64_t at = 0;
  std::uint32_t size = 0;
};
std::vector<SettledSize> settled_stream_sizes(std::span<const std::uint8_t> bytes);

}  // namespace velk::core::mail
