// Writing and reading the DNS messages of multicast DNS service discovery.
#include "net/discovery/dns_message.hpp"

#include <optional>

namespace velk::net::dns {
namespace {

void put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xff));
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v >> 16));
  put16(out, static_cast<std::uint16_t>(v & 0xffff));
}

bool put_name(std::string& out, std::string_view name) {
  std::size_t total = 1;
  while (!name.empty()) {
    const std::size_t dot = name.find('.');
    const std::string_view label = name.substr(0, dot);
    if (label.empty() || label.size() > 63) return false;
    total += label.size() + 1;
    out.push_back(static_cast<char>(label.size()));
    out.append(label);
    name = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  }
  out.push_back('\0');
  return total <= 255;
}

velk::Expected<void, std::string> put_record(std::string& out, const Record& r) {
  if (!put_name(out, r.name)) return std::unexpected("a record's name is too long: " + r.name);
  put16(out, r.type);
  put16(out, static_cast<std::uint16_t>(class_in | (r.flush ? 0x8000 : 0)));
  put32(out, r.ttl);
  std::string data;
  switch (r.type) {
    case ptr:
      if (!put_name(data, r.target)) return std::unexpected("a target name is too long: " + r.target);
      break;
    case srv:
      put16(data, 0);
      put16(data, 0);
      put16(data, r.port);
      if (!put_name(data, r.target)) return std::unexpected("a target name is too long: " + r.target);
      break;
    case txt:
      for (const auto& s : r.strings) {
        if (s.size() > 255) return std::unexpected("a TXT string is longer than 255 bytes");
        data.push_back(static_cast<char>(s.size()));
        data.append(s);
      }
      if (r.strings.empty()) data.push_back('\0');
      break;
    case a:
    case aaaa: data = r.address; break;
    default: break;
  }
  if (data.size() > 0xffff) return std::unexpected("a record's data is too long");
  put16(out, static_cast<std::uint16_t>(data.size()));
  out.append(data);
  return {};
}

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> packet) : p_(packet) {}

  std::optional<std::uint16_t> u16() {
    if (at_ + 2 > p_.size()) return std::nullopt;
    const std::uint16_t v = static_cast<std::uint16_t>(p_[at_] << 8 | p_[at_ + 1]);
    at_ += 2;
    return v;
  }
  std::optional<std::uint32_t> u32() {
    auto hi = u16();
    auto lo = u16();
    if (!hi || !lo) return std::nullopt;
    return std::uint32_t{*hi} << 16 | *lo;
  }
  // A name at the current position, following pointers backwards only.
  std::optional<std::string> name() { return name_at(at_, true); }
  std::size_t at() const { return at_; }
  void skip(std::size_t n) { at_ += n; }
  bool has(std::size_t n) const { return at_ + n <= p_.size(); }
  std::span<const std::uint8_t> bytes(std::size_t n) const { return p_.subspan(at_, n); }

  std::optional<std::string> name_at(std::size_t& pos, bool advance) {
    std::string out;
    std::size_t here = pos;
    std::size_t bound = pos;  // every jump must land before the last one
    bool jumped = false;
    std::size_t total = 0;
    for (;;) {
      if (here >= p_.size()) return std::nullopt;
      const std::uint8_t len = p_[here];
      if (len == 0) {
        if (!jumped && advance) pos = here + 1;
        if (out.empty()) out = ".";
        return out;
      }
      if ((len & 0xc0) == 0xc0) {
        if (here + 1 >= p_.size()) return std::nullopt;
        const std::size_t target = static_cast<std::size_t>((len & 0x3f) << 8 | p_[here + 1]);
        // Each jump lands before the one before it, so the walk ends and no loop can form.
        if (target >= bound || target >= here) return std::nullopt;
        if (!jumped && advance) pos = here + 2;
        jumped = true;
        here = bound = target;
        continue;
      }
      if ((len & 0xc0) != 0) return std::nullopt;
      if (here + 1 + len > p_.size()) return std::nullopt;
      total += len + 1u;
      if (total > 255) return std::nullopt;
      out.append(reinterpret_cast<const char*>(p_.data() + here + 1), len);
      out.push_back('.');
      here += 1u + len;
    }
  }

 private:
  std::span<const std::uint8_t> p_;
  std::size_t at_ = 0;
};

std::optional<Record> read_record(Reader& rd) {
  Record r;
  auto name = rd.name();
  auto type = rd.u16();
  auto klass = rd.u16();
  auto ttl = rd.u32();
  auto length = rd.u16();
  if (!name || !type || !klass || !ttl || !length || !rd.has(*length)) return std::nullopt;
  r.name = std::move(*name);
  r.type = *type;
  r.flush = (*klass & 0x8000) != 0;
  r.ttl = *ttl;
  const std::size_t start = rd.at();
  const std::size_t end = start + *length;
  auto data = rd.bytes(*length);
  switch (r.type) {
    case ptr: {
      std::size_t pos = start;
      auto target = rd.name_at(pos, true);
      if (!target || pos > end) return std::nullopt;
      r.target = std::move(*target);
      break;
    }
    case srv: {
      if (*length < 7) return std::nullopt;
      r.port = static_cast<std::uint16_t>(data[4] << 8 | data[5]);
      std::size_t pos = start + 6;
      auto target = rd.name_at(pos, true);
      if (!target || pos > end) return std::nullopt;
      r.target = std::move(*target);
      break;
    }
    case txt: {
      std::size_t i = 0;
      while (i < data.size()) {
        const std::size_t n = data[i];
        if (i + 1 + n > data.size()) return std::nullopt;
        if (n > 0) r.strings.emplace_back(reinterpret_cast<const char*>(data.data() + i + 1), n);
        i += 1 + n;
      }
      break;
    }
    case a:
    case aaaa:
      if (data.size() != (r.type == a ? 4u : 16u)) return std::nullopt;
      r.address.assign(reinterpret_cast<const char*>(data.data()), data.size());
      break;
    default: break;
  }
  rd.skip(*length);
  return r;
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

velk::Expected<std::string, std::string> encode(const Message& m) {
  std::string out;
  put16(out, m.id);
  put16(out, m.response ? 0x8400 : 0);  // a response is authoritative
  put16(out, static_cast<std::uint16_t>(m.questions.size()));
  put16(out, static_cast<std::uint16_t>(m.answers.size()));
  put16(out, 0);
  put16(out, static_cast<std::uint16_t>(m.additional.size()));
  for (const auto& q : m.questions) {
    if (!put_name(out, q.name)) return std::unexpected("a question's name is too long: " + q.name);
    put16(out, q.type);
    put16(out, class_in);
  }
  for (const auto* section : {&m.answers, &m.additional}) {
    for (const auto& r : *section) {
      if (auto put = put_record(out, r); !put) return std::unexpected(put.error());
    }
  }
  return out;
}

velk::Expected<Message, std::string> parse(std::span<const std::uint8_t> packet) {
  Reader rd(packet);
  Message m;
  auto id = rd.u16();
  auto flags = rd.u16();
  auto qd = rd.u16();
  auto an = rd.u16();
  auto ns = rd.u16();
  auto ar = rd.u16();
  if (!id || !flags || !qd || !an || !ns || !ar) return std::unexpected("the header is cut short");
  m.id = *id;
  m.response = (*flags & 0x8000) != 0;
  for (unsigned i = 0; i < *qd; ++i) {
    auto name = rd.name();
    auto type = rd.u16();
    auto klass = rd.u16();
    if (!name || !type || !klass) return std::unexpected("a question does not read");
    m.questions.push_back({std::move(*name), *type});
  }
  const unsigned counts[] = {*an, *ns, *ar};
  for (int section = 0; section < 3; ++section) {
    for (unsigned i = 0; i < counts[section]; ++i) {
      auto r = read_record(rd);
      if (!r) return std::unexpected("a record does not read");
      if (section == 0) m.answers.push_back(std::move(*r));
      if (section == 2) m.additional.push_back(std::move(*r));
    }
  }
  return m;
}

}  // namespace velk::net::dns
