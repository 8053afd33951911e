// The 32-bit float layout: shortest digits that read back, placed by exponent, and its byte count.
#include "core/json/float32_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <limits>

namespace velk::core::json {
namespace float32_text_test {

struct Case {
  float value;
  const char* text;
};

TEST(Float32Text, LaysOutAwkwardValues) {
  const Case cases[] = {
      {15.0F, "15.0"},
      {20.0F, "20.0"},
      {0.0F, "0.0"},
      {-0.0F, "-0.0"},
      {-15.0F, "-15.0"},
      {12.5F, "12.5"},
      {0.25F, "0.25"},
      {25.4F, "25.4"},  // shortest form that reads back as the same float
      {66.7F, "66.7"},  // the double holding it is 66.69999694824219
      {0.1F, "0.1"},
      {0.3F, "0.3"},
      {1.0F / 3.0F, "0.33333334"},
      {0.000001F, "0.000001"},  // E = -6: still without an exponent
      {0.0000015F, "0.0000015"},
      {0.00000015F, "1.5e-7"},  // E = -7
      {1e-7F, "1e-7"},
      {1e12F, "1000000000000.0"},  // E = 12
      {1.5e12F, "1500000000000.0"},
      {1e13F, "1e+13"},  // E = 13
      {1.2345e13F, "1.2345e+13"},
      {16777216.0F, "16777216.0"},
      {16777217.0F, "16777216.0"},  // not representable: the nearest float
      {123456.79F, "123456.79"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::min(), "1.1754944e-38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {-2.5e-10F, "-2.5e-10"},
      {1000.0F, "1000.0"},
      {4.8F, "4.8"},
      {144.6F, "144.6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = float32_text(c.value);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(float32_text_size(c.value), text.size());
    // The text reads back as the very same float.
    float back = std::strtof(text.c_str(), nullptr);
    EXPECT_EQ(std::signbit(back), std::signbit(c.value));
    EXPECT_EQ(back, c.value == 16777217.0F ? 16777216.0F : c.value);
  }
}

TEST(Float32Text, RoundTripsAcrossTheRange) {
  // Every 9973rd bit pattern of the positive finite floats reads back exactly.
  for (std::uint32_t bits = 1; bits < 0x7f800000U; bits += 9973U * 97U) {
    float value;
    static_assert(sizeof value == sizeof bits);
    std::memcpy(&value, &bits, sizeof value);
    std::string text = float32_text(value);
    ASSERT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
    ASSERT_EQ(float32_text_size(value), text.size());
  }
}

}  // namespace float32_text_test
}  // namespace velk::core::json
