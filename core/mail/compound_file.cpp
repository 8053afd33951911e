// libgsf's compound-file reader over a memory input, with every GObject held by a handle.
#include "core/mail/compound_file.hpp"

#include <mutex>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

namespace velk::core::mail {
namespace {

struct Unref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
using Input = std::unique_ptr<GsfInput, Unref>;
using Infile = std::unique_ptr<GsfInfile, Unref>;

// libgsf registers its types once per process; after that every reader has objects of its own.
void ensure_init() {
  static std::once_flag once;
  std::call_once(once, [] { gsf_init(); });
}

// A child that is a storage lists its children (none may be there); a stream answers -1.
bool is_storage(GsfInput* input) { return GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0; }

// The entry at the path, walked one name at a time from the top-level storage.
Input child_at(GsfInfile* top, std::string_view path) {
  Input current(GSF_INPUT(g_object_ref(top)));
  while (!path.empty()) {
    if (path.front() != '/') return nullptr;
    path.remove_prefix(1);
    const std::size_t cut = path.find('/');
    const std::string name(path.substr(0, cut));
    path = cut == std::string_view::npos ? std::string_view() : path.substr(cut);
    if (name.empty() || !is_storage(current.get())) return nullptr;
    current.reset(gsf_infile_child_by_name(GSF_INFILE(current.get()), name.c_str()));
    if (!current) return nullptr;
  }
  return current;
}

}  // namespace

struct CompoundFile::Handles {
  Input memory;
  Infile top;
};

CompoundFile::CompoundFile(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
CompoundFile::CompoundFile(CompoundFile&&) noexcept = default;
CompoundFile& CompoundFile::operator=(CompoundFile&&) noexcept = default;
CompoundFile::~CompoundFile() = default;

std::optional<CompoundFile> CompoundFile::open(std::span<const std::uint8_t> bytes) {
  ensure_init();
  auto handles = std::make_unique<Handles>();
  handles->memory.reset(gsf_input_memory_new(bytes.data(), static_cast<gsf_off_t>(bytes.size()), FALSE));
  if (!handles->memory) return std::nullopt;
  GError* error = nullptr;
  handles->top.reset(gsf_infile_msole_new(handles->memory.get(), &error));
  if (error) g_error_free(error);
  if (!handles->top) return std::nullopt;
  return CompoundFile(std::move(handles));
}

std::optional<std::vector<CompoundEntry>> CompoundFile::entries(std::string_view storage_path) const {
  Input storage = child_at(handles_->top.get(), storage_path);
  if (!storage || !is_storage(storage.get())) return std::nullopt;
  GsfInfile* infile = GSF_INFILE(storage.get());
  const int count = gsf_infile_num_children(infile);
  std::vector<CompoundEntry> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* name = gsf_infile_name_by_index(infile, i);
    Input child(gsf_infile_child_by_index(infile, i));
    if (!name || !child) continue;
    const bool storage_child = is_storage(child.get());
    const gsf_off_t size = storage_child ? 0 : gsf_input_size(child.get());
    out.push_back({name, !storage_child, size > 0 ? static_cast<std::uint64_t>(size) : 0});
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> CompoundFile::read(std::string_view stream_path, std::uint64_t count) const {
  Input stream = child_at(handles_->top.get(), stream_path);
  if (!stream || is_storage(stream.get())) return std::nullopt;
  const gsf_off_t size = gsf_input_size(stream.get());
  const std::uint64_t length = std::min<std::uint64_t>(count, size > 0 ? static_cast<std::uint64_t>(size) : 0);
  std::vector<std::uint8_t> out(length);
  if (length > 0 && !gsf_input_read(stream.get(), length, out.data())) return std::nullopt;
  return out;
}

bool CompoundFile::is_stream(std::string_view path) const {
  Input entry = child_at(handles_->top.get(), path);
  return entry && !is_storage(entry.get());
}

}  // namespace velk::core::mail
