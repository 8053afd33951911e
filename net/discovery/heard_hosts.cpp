// Gathering the answers of a browse into one host per instance.
#include "net/discovery/heard_hosts.hpp"

#include <arpa/inet.h>

#include <algorithm>

namespace velk::net {
namespace {

std::optional<std::string> txt_value(const std::vector<std::string>& strings, std::string_view key) {
  for (const auto& s : strings) {
    const auto eq = s.find('=');
    if (eq == std::string::npos) continue;
    if (dns::same_name(std::string_view(s).substr(0, eq), key)) return s.substr(eq + 1);
  }
  return std::nullopt;
}

std::string address_text(const std::string& bytes) {
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(bytes.size() == 4 ? AF_INET : AF_INET6, bytes.data(), text, sizeof text);
  return text;
}

bool reads_as_ip(const std::string& text) {
  unsigned char scratch[16];
  return inet_pton(AF_INET, text.c_str(), scratch) == 1 || inet_pton(AF_INET6, text.c_str(), scratch) == 1;
}

}  // namespace

std::uint32_t protocol_of(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.size() > 10) return 0;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return v > 0xffffffffu ? 0 : static_cast<std::uint32_t>(v);
}

void HeardHosts::take(const dns::Record& r) {
  if (r.type == dns::ptr && dns::same_name(r.name, service_type)) {
    instances_[r.target] = r.ttl != 0;
  } else if (r.type == dns::srv) {
    srv_[r.name] = r;
    if (r.ttl == 0) instances_[r.name] = false;
  } else if (r.type == dns::txt) {
    txt_[r.name] = r;
  } else if ((r.type == dns::a || r.type == dns::aaaa) && r.ttl != 0) {
    auto& list = addresses_[r.name];
    const std::string text = address_text(r.address);
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
  }
}

std::vector<DiscoveredHost> HeardHosts::hosts() const {
  std::vector<DiscoveredHost> out;
  for (const auto& [name, live] : instances_) {
    if (!live) continue;
    auto s = srv_.find(name);
    if (s == srv_.end() || s->second.ttl == 0) continue;
    DiscoveredHost h;
    h.instance = name.substr(0, name.find('.'));
    h.port = s->second.port;
    if (auto found = addresses_.find(s->second.target); found != addresses_.end()) h.addresses = found->second;
    if (auto t = txt_.find(name); t != txt_.end()) {
      const auto& strings = t->second.strings;
      h.database = txt_value(strings, "db").value_or("");
      h.server = txt_value(strings, "srv").value_or("");
      h.fingerprint = txt_value(strings, "fp").value_or("");
      h.protocol = protocol_of(txt_value(strings, "proto").value_or(""));
      const std::string addr = txt_value(strings, "addr").value_or("");
      if (reads_as_ip(addr) && std::find(h.addresses.begin(), h.addresses.end(), addr) == h.addresses.end())
        h.addresses.push_back(addr);
    }
    out.push_back(std::move(h));
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.instance < b.instance; });
  return out;
}

}  // namespace velk::net
