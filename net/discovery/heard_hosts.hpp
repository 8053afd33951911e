// What one browse has heard: the records of every instance of the service, turned into hosts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "net/discovery/discovery.hpp"
#include "net/discovery/dns_message.hpp"

namespace velk::net {

class HeardHosts {
 public:
  // A record of a response; a TTL of 0 is a goodbye and takes the instance out.
  void take(const dns::Record& record);
  // The instances still announced that have their service record, sorted by instance in byte order.
  std::vector<DiscoveredHost> hosts() const;

 private:
  // By the names as announced: one responder writes its names the same way every time.
  std::map<std::string, bool> instances_;  // full name -> still announced
  std::map<std::string, dns::Record> srv_;
  std::map<std::string, dns::Record> txt_;
  std::map<std::string, std::vector<std::string>> addresses_;  // host name -> addresses in the order heard
};

// "proto" as a number: decimal digits with an optional "+"; anything else, or past 32 bits, is 0.
std::uint32_t protocol_of(std::string_view text);

}  // namespace velk::net
