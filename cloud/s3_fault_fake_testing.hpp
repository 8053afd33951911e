// The loopback fault fake of tools/s3-fault-fake: scripted replies, and every request's signature
// checked by botocore, a signer written apart from ours (tests only).
#pragma once

#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "cloud/offsite_settings.hpp"
#include "cloud/child_server_testing.hpp"
#include "core/db/temp_folder_testing.hpp"

namespace velk::cloud::testing {

// One request as the fake saw it.
struct SeenRequest {
  std::string method;
  std::string query;
  std::string signature;  // "ok", or why botocore reckons it otherwise
  std::string payload;    // "ok" when the body has the SHA-256 it was signed with
  std::string peer;       // the client's port: one per connection
};

class S3FaultFake {
 public:
  // `replies`: the JSON list of replies, taken one per request.
  explicit S3FaultFake(const std::string& replies)
      : script_(write(folder_ / "script.json", replies)),
        child_({"/usr/bin/python3", source_file("tools/s3-fault-fake/fault_fake.py"), script_,
                (folder_ / "log.jsonl").string(), "AKIDFAULTFAKE", "fault fake secret", "eu-west-2"}) {}

  std::optional<int> port() const { return child_.port(); }

  RemoteSettings settings() const {
    RemoteSettings s;
    s.s3 = S3Config{"backups", "eu-west-2", "127.0.0.1:" + std::to_string(port().value_or(0)), true, true};
    s.access_key_id = "AKIDFAULTFAKE";
    s.secret_access_key = "fault fake secret";
    return s;
  }

  // The requests so far, in order.
  std::vector<SeenRequest> seen() const {
    std::vector<SeenRequest> out;
    std::ifstream in(folder_ / "log.jsonl");
    const auto member = [](const std::string& line, const std::string& name) {
      std::smatch m;
      const std::regex pattern("\"" + name + "\": \"([^\"]*)\"");
      return std::regex_search(line, m, pattern) ? m[1].str() : std::string();
    };
    for (std::string line; std::getline(in, line);) {
      out.push_back({member(line, "method"), member(line, "query"), member(line, "signature"), member(line, "payload"),
                     member(line, "peer")});
    }
    return out;
  }

 private:
  static std::string write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file) << text;
    return file.string();
  }

  core::testing::TestFolder folder_;
  std::string script_;
  PortedChild child_;
};

}  // namespace velk::cloud::testing
