// A sign-in check of a login and password against a direct Argon2id verification of the same
// stored string: the check should cost little beyond the one hashing it must do. The check runs as
// a host makes it, hashing in a buffer of the pool the host keeps, and as a check without one,
// which maps its hashing memory afresh.
#include <benchmark/benchmark.h>

#include <argon2.h>

#include <chrono>
#include <string>

#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"
#include "core/people/accounts.hpp"
#include "core/people/password_hash.hpp"
#include "core/people/sign_in_check.hpp"

namespace sign_in_bench {

using namespace velk::core::engine;

struct Bench : velk::bench::BenchEngine {
  std::string phc;
  Bench() : BenchEngine("sign-in", "") {
    const Connection& db = engine->database.connection;
    if (!add_user(db, "clerk", "Clerk", PasswordText("right password"), "User")) std::abort();
    auto stored = db.first_text("SELECT password_hash FROM _sys_users WHERE login = 'clerk'");
    if (!stored || !*stored) std::abort();
    phc = **stored;
  }
};

Bench* bench = nullptr;
const PasswordText password("right password");

void BM_CheckSignIn(benchmark::State& state) {
  velk::core::people::WorkMemoryPool pool(2, std::size_t{velk::core::people::hash_memory_kib} * 1024);
  for (auto _ : state) {
    const auto memory = pool.lend(std::chrono::steady_clock::now());
    auto check = check_sign_in(bench->engine->database.connection, "clerk", password, memory);
    if (!check || !std::holds_alternative<sign_in::SignedIn>(*check)) state.SkipWithError("the sign-in failed");
    benchmark::DoNotOptimize(check);
  }
}

void BM_CheckSignInFreshMemory(benchmark::State& state) {
  for (auto _ : state) {
    auto check = check_sign_in(bench->engine->database.connection, "clerk", password);
    if (!check || !std::holds_alternative<sign_in::SignedIn>(*check)) state.SkipWithError("the sign-in failed");
    benchmark::DoNotOptimize(check);
  }
}

// The floor: the library's own verification of the stored string.
void BM_Argon2idVerify(benchmark::State& state) {
  const std::string& text = password.reveal();
  for (auto _ : state) {
    const int rc = argon2id_verify(bench->phc.c_str(), text.data(), text.size());
    if (rc != ARGON2_OK) state.SkipWithError("the verification failed");
    benchmark::DoNotOptimize(rc);
  }
}

int run(int argc, char** argv) {
  (void)velk::bench::take_small_flag(argc, argv);  // one hashing is already small
  Bench b;
  bench = &b;
  benchmark::RegisterBenchmark("engine/check_sign_in", BM_CheckSignIn)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("engine/check_sign_in_fresh_memory", BM_CheckSignInFreshMemory)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("direct/argon2id_verify", BM_Argon2idVerify)->Unit(benchmark::kMillisecond);
  return velk::bench::run_registered(argc, argv);
}

}  // namespace sign_in_bench
