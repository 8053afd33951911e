// Fuzz target for what an opening reads beside a database before SQLite does: the mark in the lock
// file and the notes of logs set aside after it, and the write-ahead log it judges by that mark or,
// without one, by the log's own frames. The log's bytes are anyone's (a copy, a
// crash, a file put there by hand): the judgment stays within the file's bounds and answers.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/files/create_database.hpp"
#include "core/db/files/file_still_here.hpp"
#include "core/db/files/log_owner.hpp"

namespace db = velk::core::db;
namespace fs = std::filesystem;

namespace {

struct Place {
  fs::path folder;
  fs::path database;
  db::FileSeen::Header header{};
};

const Place& place() {
  static const Place made = [] {
    Place p;
    std::string pattern = (fs::temp_directory_path() / "velk-side-log-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    p.folder = pattern;
    p.database = p.folder / "Fuzz.vlk";
    if (!db::create_database_file(p.database, "Fuzz")) std::abort();
    const auto header = db::database_header_at(p.database);
    if (!header) std::abort();
    p.header = *header;
    return p;
  }();
  return made;
}

std::uint32_t word(const unsigned char* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}
void put_word(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// Gives a log header SQLite would take, so the fuzzer reaches the frames behind it.
void make_header_valid(std::string& log) {
  auto* bytes = reinterpret_cast<unsigned char*>(log.data());
  put_word(bytes, 0x377f0683);
  put_word(bytes + 4, 3007000);
  put_word(bytes + 8, 512u << (bytes[8] % 8));
  std::uint32_t s1 = 0;
  std::uint32_t s2 = 0;
  for (int at = 0; at < 24; at += 8) {
    s1 += word(bytes + at) + s2;
    s2 += word(bytes + at + 4) + s1;
  }
  put_word(bytes + 24, s1);
  put_word(bytes + 28, s2);
}

// Gives every whole frame after the header the header's salt and the checksum that follows on from
// the one before, so the fuzzer reaches the judgment of the frames themselves.
void make_frames_valid(std::string& log) {
  auto* bytes = reinterpret_cast<unsigned char*>(log.data());
  const std::uint32_t page_size = word(bytes + 8);
  std::uint32_t s1 = word(bytes + 24);
  std::uint32_t s2 = word(bytes + 28);
  const std::size_t step = 24 + std::size_t{page_size};
  for (std::size_t at = 32; at + step <= log.size(); at += step) {
    unsigned char* frame = bytes + at;
    std::memcpy(frame + 8, bytes + 16, 8);
    const auto add = [&](const unsigned char* from, std::size_t n) {
      for (std::size_t i = 0; i + 8 <= n; i += 8) {
        s1 += word(from + i) + s2;
        s2 += word(from + i + 4) + s1;
      }
    };
    add(frame, 8);
    add(frame + 24, page_size);
    put_word(frame + 16, s1);
    put_word(frame + 20, s2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto mark = db::read_log_mark(text)) {
    auto again = db::read_log_mark(db::log_mark_text(*mark));
    if (!again || !(*again == *mark)) std::abort();
  }
  if (auto notes = db::read_set_aside_notes(text)) {
    if (notes->from > text.size()) std::abort();
    std::vector<fs::path> names;
    for (const std::string& name : notes->names) {
      if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") std::abort();
      names.emplace_back(name);
    }
    auto again = db::read_set_aside_notes(db::set_aside_note_text(names));
    if (names.empty() ? again.has_value() : (!again || again->from != 0 || again->names != notes->names)) std::abort();
  }
  if (size < 1) return 0;
  const Place& p = place();
  std::string log(text.substr(1));
  const std::uint8_t how = data[0];
  if ((how & 1) != 0 && log.size() >= 32) {
    make_header_valid(log);
    if ((how & 16) != 0) make_frames_valid(log);
  }
  {
    std::ofstream out(p.database.string() + "-wal", std::ios::binary | std::ios::trunc);
    out.write(log.data(), static_cast<std::streamsize>(log.size()));
  }
  std::optional<db::LogMark> mark;
  if ((how & 2) != 0 && log.size() >= 24) {
    db::LogMark m;
    std::memcpy(m.salt.data(), log.data() + 16, m.salt.size());
    m.round_start = p.header;
    m.last = p.header;
    m.last[24] ^= 1;
    if ((how & 4) != 0) m.round_start = m.last;
    if ((how & 8) != 0) m.database_id = "another";
    mark = m;
  }
  const db::LogOwner owner = db::log_owner(p.database, mark);
  if (owner != db::LogOwner::none && owner != db::LogOwner::this_file && owner != db::LogOwner::unproven &&
      owner != db::LogOwner::another)
    std::abort();
  return 0;
}
