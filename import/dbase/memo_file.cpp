// Finding and reading memo files; every offset and length is bounded by the file's own size.
#include "import/dbase/memo_file.hpp"

#include <algorithm>

#include "core/value/text/utf8.hpp"

namespace velk::import {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t most_memo = 16 * 1024 * 1024;

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool has_memo_field(const DbfTable& table) {
  return std::any_of(table.header.fields.begin(), table.header.fields.end(),
                     [](const DbfField& f) { return f.kind == 'M'; });
}

std::uint64_t be(std::string_view b, std::size_t at, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}
std::uint64_t le(std::string_view b, std::size_t at, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

}  // namespace

bool is_plain_file_in_folder(const fs::path& entry, const fs::path& folder) {
  std::error_code ec;
  const fs::file_status own = fs::symlink_status(entry, ec);
  if (ec) return false;
  if (!fs::is_symlink(own)) return !fs::is_directory(own);
  const fs::path target = fs::canonical(entry, ec);
  if (ec || !fs::is_regular_file(target, ec) || ec) return false;
  const fs::path home = fs::canonical(folder, ec);
  return !ec && target.parent_path() == home;
}

std::optional<fs::path> find_memo_file(const DbfTable& table) {
  if (!has_memo_field(table)) return std::nullopt;
  const std::string stem = lower(core::value::lossy_utf8(table.path.stem().native()));
  const fs::path folder = table.path.has_parent_path() ? table.path.parent_path() : fs::path(".");
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::optional<fs::path> fpt;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = lower(core::value::lossy_utf8(it->path().filename().native()));
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.substr(0, dot) != stem) continue;
    if (!is_plain_file_in_folder(it->path(), folder)) continue;
    const std::string ext = name.substr(dot + 1);
    if (ext == "dbt") return it->path();
    if (ext == "fpt") fpt = it->path();
  }
  return fpt;
}

std::optional<MemoFile> MemoFile::open(const DbfTable& table) {
  auto path = find_memo_file(table);
  if (!path) return std::nullopt;
  MemoFile memo;
  memo.path_ = *path;
  memo.file_.reset(std::fopen(path->c_str(), "rb"));
  if (!memo.file_) return std::nullopt;
  std::error_code ec;
  memo.length_ = fs::file_size(*path, ec);
  if (ec) return std::nullopt;
  char head[22];
  const std::size_t got = std::fread(head, 1, sizeof head, memo.file_.get());
  const std::string_view bytes(head, got);
  memo.foxpro_ = lower(core::value::lossy_utf8(path->extension().native())) == ".fpt";
  if (memo.foxpro_) {
    memo.block_size_ = got >= 8 ? be(bytes, 6, 2) : 0;
    if (memo.block_size_ == 0) memo.block_size_ = 64;
  } else if ((table.header.version | 0x40) == 0xCB) {
    memo.block_size_ = got >= 22 ? le(bytes, 20, 2) : 0;
    if (memo.block_size_ == 0) memo.block_size_ = 512;
  }
  return memo;
}

bool MemoFile::holds(std::uint64_t number) const {
  return number <= (UINT64_MAX / block_size_) && number * block_size_ < length_;
}

std::optional<std::string> MemoFile::block(std::uint64_t number) const {
  if (!holds(number)) return std::nullopt;
  const std::uint64_t offset = number * block_size_;
  if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
      std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0)
    return std::nullopt;
  char head[8];
  const std::size_t got = std::fread(head, 1, sizeof head, file_.get());
  const std::string_view h(head, got);
  const std::uint64_t rest = length_ - offset >= 8 ? length_ - offset - 8 : 0;
  std::string data;
  const auto read_n = [&](std::uint64_t n) {
    n = std::min({n, rest, most_memo});
    data.resize(n);
    data.resize(std::fread(data.data(), 1, n, file_.get()));
  };
  if (foxpro_) {
    if (got < 8) return std::nullopt;
    read_n(be(h, 4, 4));
  } else if (got == 8 && h.substr(0, 4) == std::string_view("\xFF\xFF\x08\x00", 4)) {
    const std::uint64_t length = le(h, 4, 4);
    read_n(length >= 8 ? length - 8 : 0);
  } else {
    // A dBASE III block runs to its end mark; the file's end and 16 MiB bound it.
    if (std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0) return std::nullopt;
    char piece[4096];
    for (;;) {
      const std::size_t n = std::fread(piece, 1, sizeof piece, file_.get());
      const std::string_view p(piece, n);
      const std::size_t end = p.find('\x1A');
      data.append(p.substr(0, end));
      if (end != std::string_view::npos || n < sizeof piece || data.size() > most_memo - 1) break;
    }
  }
  if (std::ferror(file_.get())) return std::nullopt;
  const std::size_t cut = data.find_first_of(std::string_view("\x1A\x1F", 2));
  if (cut != std::string::npos) data.resize(cut);
  while (!data.empty() && data.back() == '\0') data.pop_back();
  return data;
}

MemoRef parse_memo_ref(std::string_view bytes) {
  if (bytes.size() == 4) {
    const std::uint64_t n = le(bytes, 0, 4);
    if (n == 0) return NoMemo{};
    return n;
  }
  std::size_t first = 0, last = bytes.size();
  while (first < last && (bytes[first] == ' ' || bytes[first] == '\0')) ++first;
  while (last > first && (bytes[last - 1] == ' ' || bytes[last - 1] == '\0')) --last;
  std::string_view t = bytes.substr(first, last - first);
  if (t.empty()) return NoMemo{};
  if (t == "+" || t == "-") return BadMemo{};
  if (t.front() == '+') t.remove_prefix(1);
  std::uint64_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return BadMemo{};
    if (n > (UINT64_MAX - static_cast<std::uint64_t>(c - '0')) / 10) return BadMemo{};
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (n == 0) return NoMemo{};
  return n;
}

std::string fix_soft_returns(std::string b, bool sure) {
  if (b.size() < 2) return b;
  bool pair = false;
  bool every_lf_after_return = true;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (b[i] != '\x0A') continue;
    const bool after_soft = i > 0 && b[i - 1] == '\x8D';
    pair = pair || after_soft;
    if (i == 0 || (b[i - 1] != '\x0D' && !after_soft)) every_lf_after_return = false;
  }
  if (!pair || (!sure && !every_lf_after_return)) return b;
  for (std::size_t i = 0; i + 1 < b.size(); ++i) {
    if (b[i] != '\x8D' || b[i + 1] != '\x0A') continue;
    if (!sure && i + 2 == b.size()) continue;  // a pair that ends the text is left as it is
    b[i] = '\x0D';
  }
  return b;
}

std::string mend_soft_returns(std::string bytes, const TextEncoding& encoding) {
  const std::string& n = encoding.name;
  if (n.starts_with("IBM") && n != "IBM866") return fix_soft_returns(std::move(bytes), false);
  static constexpr std::string_view multi[] = {"UTF-8", "UTF-16LE", "UTF-16BE",  "GBK",   "gb18030",
                                               "Big5",  "EUC-JP",   "Shift_JIS", "EUC-KR"};
  if (std::find(std::begin(multi), std::end(multi), n) != std::end(multi)) return bytes;
  static constexpr std::string_view sure[] = {"windows-874",  "windows-1252", "windows-1253",
                                              "windows-1254", "windows-1255", "windows-1257"};
  return fix_soft_returns(std::move(bytes), std::find(std::begin(sure), std::end(sure), n) != std::end(sure));
}

}  // namespace velk::import
