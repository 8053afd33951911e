// Tests only: runs the current test again inside a network namespace of its own (`unshare -rn`), so
// announcing and browsing never reach a real interface. Use RUN_IN_NAMESPACE(setup) first in a test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace velk::net::testing {

inline constexpr const char* multicast_on_lo =
    "ip link set lo up && ip link set lo multicast on && ip route add 224.0.0.0/4 dev lo";

inline bool inside_namespace() { return std::getenv("VELK_IN_NETNS") != nullptr; }

inline bool namespaces_work() {
  return std::system("unshare -rn true >/dev/null 2>&1 && command -v ip >/dev/null") == 0;
}

// The exit status of this program's test `name` run in a new namespace after the shell commands `setup`.
inline int run_in_namespace(const std::string& name, const std::string& setup) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command =
      "VELK_IN_NETNS=1 unshare -rn sh -c '" + setup + " && exec \"$0\" --gtest_filter=" + name + "' '" + self + "'";
  return std::system(command.c_str());
}

}  // namespace velk::net::testing

#define RUN_IN_NAMESPACE(setup)                                                                                       \
  if (!::velk::net::testing::inside_namespace()) {                                                                    \
    if (!::velk::net::testing::namespaces_work()) GTEST_SKIP() << "unshare -rn or ip is not available";               \
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();                                       \
    EXPECT_EQ(                                                                                                        \
        ::velk::net::testing::run_in_namespace(std::string(info->test_suite_name()) + "." + info->name(), setup), 0); \
    return;                                                                                                           \
  }
