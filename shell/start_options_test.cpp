// Reading the program's command line.
#include "shell/start_options.hpp"

#include <gtest/gtest.h>

namespace velk::shell {
namespace start_options_test {

using Mode = StartOptions::Mode;
using Args = std::vector<std::string>;

TEST(StartOptions, ReadsModesPortsAndStartArguments) {
  EXPECT_EQ(read_start_options(Args{})->mode, Mode::window);
  EXPECT_EQ(read_start_options(Args{"--version"})->mode, Mode::version);
  EXPECT_EQ(read_start_options(Args{"--check"})->mode, Mode::check);
  EXPECT_EQ(read_start_options(Args{"--help"})->mode, Mode::help);
  // Beside other arguments these are start arguments like any other option.
  EXPECT_EQ(read_start_options(Args{"--help", "/a.vlk"})->mode, Mode::window);
  const auto serve = read_start_options(Args{"--serve", "--port", "0", "/a.vlk"});
  ASSERT_TRUE(serve.has_value());
  EXPECT_EQ(serve->mode, Mode::serve);
  EXPECT_EQ(serve->port, 0);
  EXPECT_EQ(serve->arguments, Args{"/a.vlk"});
  EXPECT_EQ(read_start_options(Args{"--serve", "--port", "65535"})->port, 65535);
  EXPECT_FALSE(serve->test_dialogs);
  EXPECT_TRUE(read_start_options(Args{"--serve", "--test-dialogs"})->test_dialogs);
  EXPECT_EQ(read_start_options(Args{"--test-dialogs"}).error(), "--test-dialogs goes with --serve");
  const auto window = read_start_options(Args{"-x", "velk://record/a/t/1", "/b.vlk"});
  EXPECT_EQ(window->arguments, (Args{"-x", "velk://record/a/t/1", "/b.vlk"}));
}

TEST(StartOptions, RefusesBadPorts) {
  EXPECT_EQ(read_start_options(Args{"--serve", "--port"}).error(), "--port needs a number");
  EXPECT_EQ(read_start_options(Args{"--serve", "--port", "65536"}).error(),
            "--port needs a number from 0 to 65535, not 65536");
  EXPECT_FALSE(read_start_options(Args{"--serve", "--port", "-1"}).has_value());
  EXPECT_FALSE(read_start_options(Args{"--serve", "--port", "8o"}).has_value());
  EXPECT_EQ(read_start_options(Args{"--port", "80"}).error(), "--port goes with --serve");
}

}  // namespace start_options_test
}  // namespace velk::shell
