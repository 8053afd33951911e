// A 100 MB copy sent to the local S3 test server in parts, as the backups send it, against
// curl's own single signed PUT of the same file to the same server: the ratio is the figure.
// A second baseline sends the same parts unsigned, so nothing is hashed: the test server writes
// the parts and then joins them into the object, twice the disk work of a single PUT, and that
// run shows what the server's part of the time is whatever the client does.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_main.hpp"
#include "cloud/http_client.hpp"
#include "cloud/s3_store.hpp"
#include "cloud/s3_server_testing.hpp"
#include "cloud/s3_xml.hpp"
#include "core/db/temp_folder_testing.hpp"

namespace upload_bench {

using namespace velk;

struct Upload {
  core::testing::TestFolder folder;
  std::filesystem::path file = folder / "copy.vlk";
  cloud::testing::S3TestServer server{true};
  explicit Upload(std::uint64_t bytes) {
    std::ofstream out(file, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::uint64_t written = 0; written < bytes; written += block.size()) {
      for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((written + i * 131) & 0xFF);
      out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), bytes - written)));
    }
  }
};

Upload* upload = nullptr;

void BM_UploadInParts(benchmark::State& state) {
  if (!upload->server.port()) {
    state.SkipWithError("the S3 test server did not start: run tools/setup");
    return;
  }
  cloud::StoreSizes sizes;
  // The small run still goes up in parts.
  if (std::filesystem::file_size(upload->file) < sizes.single_put_limit) sizes.single_put_limit = 1;
  auto store = cloud::new_s3_store(upload->server.settings(), {}, sizes);
  for (auto _ : state) {
    if (auto sent = store->upload("bench/parts.vlk", upload->file, core::backup::CopyTags{"id", std::nullopt}); !sent) {
      state.SkipWithError(sent.error().c_str());
      return;
    }
  }
}

// The requests of the store's upload in parts, with the same part length, over one kept
// connection, each with the payload hash "UNSIGNED-PAYLOAD".
velk::Expected<void, std::string> send_unsigned_parts(const cloud::HttpAgent& agent,
                                                      const cloud::RemoteSettings& settings,
                                                      const std::filesystem::path& file, const std::string& key) {
  const cloud::Credentials credentials{settings.access_key_id, settings.secret_access_key, std::nullopt};
  const std::string host = cloud::s3_host(settings.s3);
  const std::string path = "/" + settings.s3.bucket + "/" + key;
  const auto send =
      [&](const std::string& method, const cloud::Pairs& query,
          const std::function<void(cloud::HttpRequest&)>& fill) -> velk::Expected<cloud::HttpReply, std::string> {
    const std::string unsigned_payload = "UNSIGNED-PAYLOAD";
    const cloud::RequestToSign to_sign{
        method, path, query, {{"x-amz-content-sha256", unsigned_payload}}, unsigned_payload};
    const cloud::SigningScope scope{host, settings.s3.region, "s3", cloud::amz_date(std::time(nullptr))};
    cloud::HttpRequest request;
    request.method = method;
    request.url = "http://" + host + cloud::canonical_uri(path) + "?" + cloud::query_text(query);
    request.headers = cloud::sign_request(to_sign, credentials, scope).headers;
    if (fill) fill(request);
    auto reply = agent.send(request);
    if (!reply) return reply;
    if (reply->status != 200) return std::unexpected(method + " answered " + std::to_string(reply->status));
    return reply;
  };
  auto started = send("POST", {{"uploads", ""}}, {});
  if (!started) return std::unexpected(started.error());
  auto id = cloud::read_upload_id(started->body);
  if (!id) return std::unexpected(id.error());
  const std::uint64_t size = std::filesystem::file_size(file);
  const std::uint64_t part_length =
      std::max({std::uint64_t{5242880}, cloud::StoreSizes{}.part_size, (size + 9999) / 10000});
  std::vector<cloud::UploadedPart> parts;
  for (std::uint64_t offset = 0; offset < size; offset += part_length) {
    const auto number = static_cast<std::uint32_t>(parts.size()) + 1;
    const std::uint64_t length = std::min(part_length, size - offset);
    auto stored = send("PUT", {{"partNumber", std::to_string(number)}, {"uploadId", *id}},
                       [&](cloud::HttpRequest& r) { r.file_body = cloud::FileRegion{file, offset, length}; });
    if (!stored) return std::unexpected(stored.error());
    parts.push_back({number, stored->headers["etag"]});
  }
  const std::string document = cloud::completion_document(parts);
  auto completed = send("POST", {{"uploadId", *id}}, [&](cloud::HttpRequest& r) {
    r.headers.emplace_back("content-type", "application/xml");
    r.text_body = document;
  });
  if (!completed) return std::unexpected(completed.error());
  return {};
}

void BM_UnsignedParts(benchmark::State& state) {
  if (!upload->server.port()) {
    state.SkipWithError("the S3 test server did not start: run tools/setup");
    return;
  }
  const cloud::HttpAgent agent;
  for (auto _ : state) {
    if (auto sent = send_unsigned_parts(agent, upload->server.settings(), upload->file, "bench/unsigned.vlk"); !sent) {
      state.SkipWithError(sent.error().c_str());
      return;
    }
  }
}

void BM_CurlSinglePut(benchmark::State& state) {
  if (!upload->server.port()) {
    state.SkipWithError("the S3 test server did not start: run tools/setup");
    return;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(*upload->server.port()) + "/backups/bench/plain.vlk";
  const std::string file = upload->file.string();
  // The server wants the payload's hash header; curl signs it as sent and streams the file once.
  const char* argv[] = {"curl",
                        "-sS",
                        "-f",
                        "-o",
                        "/dev/null",
                        "-T",
                        file.c_str(),
                        "--aws-sigv4",
                        "aws:amz:us-east-1:s3",
                        "--user",
                        "S3RVER:S3RVER",
                        "-H",
                        "x-amz-content-sha256: UNSIGNED-PAYLOAD",
                        url.c_str(),
                        nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("curl could not be started");
      return;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("curl's PUT failed");
      return;
    }
  }
}

int run(int argc, char** argv) {
  std::uint64_t bytes = 100'000'000;
  if (velk::bench::take_small_flag(argc, argv)) bytes = 2'000'000;
  Upload u(bytes);
  upload = &u;
  benchmark::RegisterBenchmark("backup/upload_in_parts", BM_UploadInParts)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("baseline/curl_single_put", BM_CurlSinglePut)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("baseline/unsigned_parts", BM_UnsignedParts)->Unit(benchmark::kMillisecond);
  return velk::bench::run_registered(argc, argv);
}

}  // namespace upload_bench
