// Multicast DNS service discovery over IPv4: a responder thread per announcement that answers the
// questions for its service and says goodbye when it ends, and a browser that asks and listens.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

#include "net/discovery/discovery.hpp"
#include "net/discovery/dns_message.hpp"
#include "net/discovery/heard_hosts.hpp"
#include "core/expected.hpp"

namespace velk::net {
namespace {

constexpr std::uint16_t mdns_port = 5353;
constexpr const char* mdns_group = "224.0.0.251";
constexpr std::uint32_t record_ttl = 120;

NetError failed(std::string_view prefix, std::string_view why) {
  return NetError::protocol(std::string(prefix) + std::string(why));
}

sockaddr_in group_address() {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(mdns_port);
  inet_pton(AF_INET, mdns_group, &to.sin_addr);
  return to;
}

// A socket on port 5353 in the group, shared with every other responder and browser of the computer.
velk::Expected<Socket, std::string> open_mdns_socket() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  Socket socket(fd);
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(mdns_port);
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0)
    return std::unexpected("port 5353: " + std::string(std::strerror(errno)));
  ip_mreq join{};
  inet_pton(AF_INET, mdns_group, &join.imr_multiaddr);
  join.imr_interface.s_addr = htonl(INADDR_ANY);
  if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0)
    return std::unexpected("joining 224.0.0.251: " + std::string(std::strerror(errno)));
  const unsigned char ttl = 255;
  const unsigned char loop = 1;
  ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
  ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
  return socket;
}

bool send_message(const Socket& socket, const dns::Message& message, const sockaddr_in& to) {
  auto bytes = dns::encode(message);
  if (!bytes) return false;
  return ::sendto(socket.fd(), bytes->data(), bytes->size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) >= 0;
}

// One datagram within `wait`, with its sender; none when nothing came.
std::optional<std::pair<std::vector<std::uint8_t>, sockaddr_in>> receive(const Socket& socket,
                                                                         std::chrono::milliseconds wait) {
  pollfd p{socket.fd(), POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(std::max<long long>(0, wait.count()))) <= 0) return std::nullopt;
  std::vector<std::uint8_t> buffer(9000);
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const ssize_t n =
      ::recvfrom(socket.fd(), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
  if (n <= 0) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(n));
  return std::pair{std::move(buffer), from};
}

// The addresses of the interfaces multicast goes out on: the responder fills them in itself.
std::vector<dns::Record> interface_addresses(const std::string& host_name) {
  std::vector<dns::Record> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || (i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_MULTICAST) == 0) continue;
    dns::Record r;
    r.name = host_name;
    r.flush = true;
    r.ttl = record_ttl;
    if (i->ifa_addr->sa_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
      r.type = dns::a;
      r.address.assign(reinterpret_cast<const char*>(&in->sin_addr), 4);
    } else if (i->ifa_addr->sa_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
      r.type = dns::aaaa;
      r.address.assign(reinterpret_cast<const char*>(&in6->sin6_addr), 16);
    } else {
      continue;
    }
    if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(std::move(r));
  }
  ::freeifaddrs(list);
  return out;
}

class MdnsAnnouncement final : public Announcement {
 public:
  MdnsAnnouncement(Socket socket, std::vector<dns::Record> records, std::string full_name, std::string host_name)
      : socket_(std::move(socket)),
        records_(std::move(records)),
        full_name_(std::move(full_name)),
        host_name_(std::move(host_name)) {
    announce(record_ttl);
    thread_ = std::thread([this] { answer_questions(); });
  }
  MdnsAnnouncement(const MdnsAnnouncement&) = delete;
  MdnsAnnouncement& operator=(const MdnsAnnouncement&) = delete;
  ~MdnsAnnouncement() override {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    announce(0);  // goodbye: a TTL of 0 takes the records out of every cache that heard them
  }
  const std::string& full_name() const override { return full_name_; }

 private:
  std::vector<dns::Record> with_ttl(std::uint32_t ttl) const {
    std::vector<dns::Record> out = records_;
    for (auto& r : out) r.ttl = ttl;
    auto addresses = interface_addresses(host_name_);
    for (auto& r : addresses) r.ttl = ttl;
    out.insert(out.end(), addresses.begin(), addresses.end());
    return out;
  }

  void announce(std::uint32_t ttl) {
    dns::Message m;
    m.response = true;
    m.answers = with_ttl(ttl);
    velk::ignore(send_message(socket_, m, group_address()),
                 "a lost announcement or answer is sent again at the next question");
  }

  bool asks_for_us(const dns::Question& q) const {
    auto is = [&](std::string_view name, std::initializer_list<std::uint16_t> types) {
      return dns::same_name(q.name, name) &&
             (q.type == dns::any || std::find(types.begin(), types.end(), q.type) != types.end());
    };
    return is(service_type, {dns::ptr}) || is(full_name_, {dns::srv, dns::txt}) || is(host_name_, {dns::a, dns::aaaa});
  }

  void answer_questions() {
    // A second announcement a second after the first, as multicast DNS asks.
    const auto again = std::chrono::steady_clock::now() + std::chrono::seconds{1};
    bool repeated = false;
    while (!stop_.load()) {
      if (!repeated && std::chrono::steady_clock::now() >= again) {
        announce(record_ttl);
        repeated = true;
      }
      auto got = receive(socket_, std::chrono::milliseconds{200});
      if (!got) continue;
      auto message = dns::parse(got->first);
      if (!message || message->response) continue;
      if (std::none_of(message->questions.begin(), message->questions.end(),
                       [&](const dns::Question& q) { return asks_for_us(q); }))
        continue;
      dns::Message reply;
      reply.response = true;
      reply.answers = with_ttl(record_ttl);
      // A question from a port other than 5353 is a one-shot asker that waits on that port.
      if (ntohs(got->second.sin_port) != mdns_port) {
        reply.id = message->id;
        reply.questions = message->questions;
        velk::ignore(send_message(socket_, reply, got->second),
                     "a lost announcement or answer is sent again at the next question");
      } else {
        velk::ignore(send_message(socket_, reply, group_address()),
                     "a lost announcement or answer is sent again at the next question");
      }
    }
  }

  Socket socket_;
  std::vector<dns::Record> records_;
  std::string full_name_;
  std::string host_name_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class MulticastDiscovery final : public Discovery {
 public:
  velk::Expected<std::unique_ptr<Announcement>, NetError> publish(const ServiceAnnouncement& service) override {
    auto socket = open_mdns_socket();
    if (!socket) return std::unexpected(failed("could not start mDNS: ", socket.error()));
    const std::string label = host_label(service.instance);
    const std::string full_name = label + "." + std::string(service_type);
    const std::string host_name = label + ".local.";
    std::vector<std::string> strings = {"db=" + service.database, "srv=" + service.server, "fp=" + service.fingerprint,
                                        "proto=1"};
    if (auto addr = outbound_ipv4()) strings.push_back("addr=" + *addr);
    for (const auto& s : strings) {
      if (s.size() > 255) {
        return std::unexpected(failed("could not describe the service: ",
                                      "the property " + s.substr(0, s.find('=')) + " is longer than 255 bytes"));
      }
    }
    std::vector<dns::Record> records;
    records.push_back({std::string(service_type), dns::ptr, false, record_ttl, full_name, 0, {}, {}});
    records.push_back({full_name, dns::srv, true, record_ttl, host_name, service.port, {}, {}});
    records.push_back({full_name, dns::txt, true, record_ttl, {}, 0, std::move(strings), {}});
    dns::Message probe;
    probe.response = true;
    probe.answers = records;
    if (auto encoded = dns::encode(probe); !encoded)
      return std::unexpected(failed("could not describe the service: ", encoded.error()));
    return std::make_unique<MdnsAnnouncement>(std::move(*socket), std::move(records), full_name, host_name);
  }

  velk::Expected<std::vector<DiscoveredHost>, NetError> browse(std::chrono::milliseconds wait) override {
    auto socket = open_mdns_socket();
    if (!socket) return std::unexpected(failed("could not start mDNS: ", socket.error()));
    dns::Message question;
    question.questions.push_back({std::string(service_type), dns::ptr});
    if (!send_message(*socket, question, group_address()))
      return std::unexpected(failed("could not browse: ", std::strerror(errno)));
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + wait;
    // Asked again twice, so an answer lost on a busy network is asked for once more.
    std::vector<std::chrono::steady_clock::time_point> asks = {start + wait / 3, start + 2 * wait / 3};
    HeardHosts heard;
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) break;
      if (!asks.empty() && now >= asks.front()) {
        velk::ignore(send_message(*socket, question, group_address()),
                     "a lost announcement or answer is sent again at the next question");
        asks.erase(asks.begin());
      }
      auto next = asks.empty() ? deadline : std::min(deadline, asks.front());
      auto got = receive(
          *socket, std::chrono::duration_cast<std::chrono::milliseconds>(next - now) + std::chrono::milliseconds{1});
      if (!got) continue;
      auto message = dns::parse(got->first);
      if (!message || !message->response) continue;
      for (const auto& r : message->answers) heard.take(r);
      for (const auto& r : message->additional) heard.take(r);
    }
    return heard.hosts();
  }
};

}  // namespace

std::shared_ptr<Discovery> multicast_discovery() { return std::make_shared<MulticastDiscovery>(); }

std::string host_label(std::string_view name) {
  std::vector<std::string> characters;
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(name.size());
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(name.data(), i, length, c);
    const std::int8_t category = c >= 0 ? u_charType(c) : static_cast<std::int8_t>(U_UNASSIGNED);
    const bool numeric =
        category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
    if (c >= 0 && (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || numeric)) {
      characters.emplace_back(name.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    } else {
      characters.emplace_back("-");
    }
  }
  std::size_t first = 0, last = characters.size();
  while (first < last && characters[first] == "-") ++first;
  while (last > first && characters[last - 1] == "-") --last;
  if (first == last) return "velk-host";
  std::string out;
  for (std::size_t k = first; k < last && k - first < 63; ++k) out += characters[k];
  return out;
}

std::vector<SocketAddress> dial_addresses(const DiscoveredHost& host) {
  std::vector<SocketAddress> v4, v6;
  for (const auto& text : host.addresses) {
    const bool six = text.find(':') != std::string::npos;
    auto a = parse_socket_address(six ? "[" + text + "]:" + std::to_string(host.port)
                                      : text + ":" + std::to_string(host.port));
    if (!a) continue;
    if (!six) {
      v4.push_back(*a);
      continue;
    }
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&a->storage);
    const bool link_local = in6->sin6_addr.s6_addr[0] == 0xfe && (in6->sin6_addr.s6_addr[1] & 0xc0) == 0x80;
    if (!link_local) v6.push_back(*a);
  }
  v4.insert(v4.end(), v6.begin(), v6.end());
  return v4;
}

std::optional<SocketAddress> first_dial_address(const DiscoveredHost& host) {
  auto all = dial_addresses(host);
  if (all.empty()) return std::nullopt;
  return all.front();
}

std::optional<std::string> outbound_ipv4() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  Socket probe(fd);
  // Connecting a UDP socket sends nothing; it only picks the interface a packet would leave by.
  auto connects = [&](const char* ip, std::uint16_t port) {
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    inet_pton(AF_INET, ip, &out.sin_addr);
    return ::connect(probe.fd(), reinterpret_cast<sockaddr*>(&out), sizeof out) == 0;
  };
  if (!connects("192.0.2.1", 80) && !connects(mdns_group, mdns_port)) return std::nullopt;
  auto local = local_of(probe);
  if (!local) return std::nullopt;
  std::string ip = local->ip_text();
  if (ip.empty() || ip == "0.0.0.0") return std::nullopt;
  return ip;
}

}  // namespace velk::net
