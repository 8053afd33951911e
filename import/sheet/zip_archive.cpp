// libzip behind a small read-only interface. A member's announced size is checked against the cap
// before anything is inflated, and the inflated bytes are counted again while reading, since the
// announced size comes from the file.
#include "import/sheet/zip_archive.hpp"

#include <zip.h>

#include <algorithm>

#include "import/sheet/workbook_reader.hpp"

namespace velk::import {

void ZipArchive::Close::operator()(zip* archive) const { zip_discard(archive); }

ImportResult<ZipArchive> ZipArchive::open(const std::filesystem::path& path) {
  int error = 0;
  zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) {
    zip_error_t why;
    zip_error_init_with_code(&why, error);
    std::string library = std::string("libzip: ") + zip_error_strerror(&why);
    zip_error_fini(&why);
    auto refused = not_a_workbook();
    std::get<ReaderError>(refused).detail = std::move(library);
    return std::unexpected(std::move(refused));
  }
  return ZipArchive(archive);
}

bool ZipArchive::has(std::string_view name) const {
  return zip_name_locate(archive_.get(), std::string(name).c_str(), 0) >= 0;
}

void ZipMemberReader::Close::operator()(zip_file_t* file) const { zip_fclose(file); }

ImportResult<ZipMemberReader> ZipArchive::open_member(std::string_view name, std::uint64_t cap) const {
  const std::string member(name);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive_.get(), member.c_str(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
    return std::unexpected(
        reader_error(Reader::spreadsheet, "the file is not a workbook, or it is damaged: it has no part " + member +
                                              "; " + std::string(save_workbook_again)));
  if (stat.size > cap)
    return std::unexpected(
        reader_error(Reader::spreadsheet, "the part " + member + " is larger than a workbook part may be"));
  zip_file_t* file = zip_fopen(archive_.get(), member.c_str(), 0);
  if (!file) {
    return std::unexpected(
        damaged_part(member, "it cannot be opened", std::string("libzip: ") + zip_strerror(archive_.get())));
  }
  return ZipMemberReader(file, member, stat.size);
}

std::int64_t ZipMemberReader::read(char* into, std::size_t size) {
  if (failure_) return -1;
  // One byte past the announced size is asked for, so a member that inflates to more is caught.
  const std::uint64_t room = size_ - read_ + 1;
  const zip_int64_t got = zip_fread(file_.get(), into, std::min<std::uint64_t>(size, room));
  if (got < 0) {
    failure_ = damaged_part(name_, "it cannot be unpacked", std::string("libzip: ") + zip_file_strerror(file_.get()));
    return -1;
  }
  read_ += static_cast<std::uint64_t>(got);
  if (read_ > size_ || (got == 0 && read_ != size_)) {
    failure_ = damaged_part(name_, "it is not the size the archive says", "unpacked size differs");
    return -1;
  }
  return got;
}

ImportResult<std::string> ZipArchive::read(std::string_view name, std::uint64_t cap) const {
  auto member = open_member(name, cap);
  if (!member) return std::unexpected(std::move(member.error()));
  // One byte to spare, where the reader sees a member that inflates to more than it says.
  std::string bytes(static_cast<std::size_t>(member->size()) + 1, '\0');
  std::size_t filled = 0;
  while (true) {
    const std::int64_t got = member->read(bytes.data() + filled, bytes.size() - filled);
    if (got < 0) return std::unexpected(*member->failure());
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace velk::import
