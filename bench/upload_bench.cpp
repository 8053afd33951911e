// A 100 MB copy sent to the local S3 test server in parts, as the backups send it, against
// curl's own single signed PUT of the same file to the same server: the ratio is the figure.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_main.hpp"
#include "cloud/s3_store.hpp"
#include "cloud/s3_test_server.hpp"
#include "core/db/test_folder.hpp"

namespace {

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
    if (auto sent = store->upload("bench/parts.vlk", upload->file, "id"); !sent) {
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
  const char* argv[] = {"curl", "-sS", "-f", "-o", "/dev/null", "-T", file.c_str(), "--aws-sigv4", "aws:amz:us-east-1:s3",
                        "--user", "S3RVER:S3RVER", "-H", "x-amz-content-sha256: UNSIGNED-PAYLOAD", url.c_str(), nullptr};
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

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t bytes = 100'000'000;
  if (velk::bench::take_small_flag(argc, argv)) bytes = 2'000'000;
  Upload u(bytes);
  upload = &u;
  benchmark::RegisterBenchmark("backup/upload_in_parts", BM_UploadInParts)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("baseline/curl_single_put", BM_CurlSinglePut)->Unit(benchmark::kMillisecond);
  return velk::bench::run_registered(argc, argv);
}
