// The S3-compatible server from npm, started by a test on 127.0.0.1 (tests only).
#pragma once

#include <optional>
#include <string>

#include "cloud/offsite_settings.hpp"
#include "cloud/child_server_testing.hpp"
#include "core/db/temp_folder_testing.hpp"

namespace velk::cloud::testing {

class S3TestServer {
 public:
  // `loose` lets through requests whose signature the server reckons differently (listings).
  explicit S3TestServer(bool loose)
      : child_({"node", source_file("tools/s3-test-server/start.js"), (folder_ / "objects").string(), "backups",
                loose ? "loose" : "strict"}) {}

  std::optional<int> port() const { return child_.port(); }

  RemoteSettings settings(std::string secret = "S3RVER") const {
    RemoteSettings s;
    s.s3 = S3Config{"backups", "us-east-1", "127.0.0.1:" + std::to_string(port().value_or(0)), true, true};
    s.access_key_id = "S3RVER";
    s.secret_access_key = std::move(secret);
    return s;
  }

 private:
  core::testing::TestFolder folder_;
  PortedChild child_;
};

}  // namespace velk::cloud::testing
