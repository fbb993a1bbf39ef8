/*
 * Checks the colour, rich-text and string-enum helpers by comparing each result with a value
 * worked out by hand. Where many inputs go through one check, a local Case table lists them and a
 * loop runs over it, so a new input needs only a new row. The tests share no state and can run in
 * any order.
 */
#include "frame/util/color_extension.h"
#include "frame/util/config_markers.h"
#include "frame/util/string_enum.h"
#include "frame/util/string_extensions.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorExtensionTest, WithChannelReplacesOnlyThatChannel) {
  const math::Color c{0.1f, 0.2f, 0.3f, 0.4f};
  EXPECT_EQ(ColorExtension::WithR(c, 0.9f), math::Color(0.9f, 0.2f, 0.3f, 0.4f));
  EXPECT_EQ(ColorExtension::WithG(c, 0.9f), math::Color(0.1f, 0.9f, 0.3f, 0.4f));
  EXPECT_EQ(ColorExtension::WithB(c, 0.9f), math::Color(0.1f, 0.2f, 0.9f, 0.4f));
  EXPECT_EQ(ColorExtension::WithA(c, 0.f), math::Color(0.1f, 0.2f, 0.3f, 0.f));
  EXPECT_EQ(c, math::Color(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST(ColorExtensionTest, Saturation) {
  const math::Color c{1.f, 0.5f, 0.f, 0.7f};
  // Blue is 0 in c, so its term of the weighted sum drops out. Each expected channel is grey +
  // (channel - grey) * factor: at factor 2 green gives 0.595 + (0.5 - 0.595) * 2 = 0.405, which is
  // 1 - grey.
  const float grey = 0.3f * 1.f + 0.59f * 0.5f;  // 0.595
  struct Case {
    float factor;
    math::Color expected;
  };
  const Case cases[] = {
      {0.f, {grey, grey, grey, 0.7f}},
      {1.f, c},
      {0.5f, {(1.f + grey) / 2, (0.5f + grey) / 2, grey / 2, 0.7f}},
      {2.f, {2.f - grey, 1.f - grey, -grey, 0.7f}},  // over-saturates without clamping
  };
  for (const auto& k : cases) {
    const math::Color got = ColorExtension::Saturation(c, k.factor);
    EXPECT_NEAR(got.r, k.expected.r, 1e-6f) << k.factor;
    EXPECT_NEAR(got.g, k.expected.g, 1e-6f) << k.factor;
    EXPECT_NEAR(got.b, k.expected.b, 1e-6f) << k.factor;
    // Alpha takes no part in the blend, so it is compared exactly while the computed channels get
    // a tolerance.
    EXPECT_EQ(got.a, 0.7f);
  }
}

TEST(StringExtensionsTest, Colorize) {
  struct Case {
    math::Color color;
    const char* expected;
  };
  const Case cases[] = {
      {{1.f, 0.f, 0.f}, "<color=#FF0000>hi</color>"},
      // 0.5 * 255 = 127.5 is a half and goes to the even 128; 0.25 * 255 = 63.75 goes to 64.
      {{0.5f, 0.25f, 1.f}, "<color=#8040FF>hi</color>"},
      // Out-of-range channels are clamped; alpha is not written.
      {{2.f, -1.f, 16.f / 255.f, 0.f}, "<color=#FF0010>hi</color>"},
      {{0.f, 0.f, 0.f, 1.f}, "<color=#000000>hi</color>"},
  };
  for (const auto& c : cases) EXPECT_EQ(StringExtensions::Colorize("hi", c.color), c.expected);
  EXPECT_EQ(StringExtensions::Colorize("", {1.f, 1.f, 1.f}), "<color=#FFFFFF></color>");
}

TEST(StringExtensionsTest, NamedColours) {
  struct Case {
    std::string (*fn)(std::string_view);
    const char* hex;
  };
  const Case cases[] = {
      {StringExtensions::Red, "FF0000"},     {StringExtensions::Yellow, "FFEB04"}, {StringExtensions::Green, "00FF00"},
      {StringExtensions::Magenta, "FF00FF"}, {StringExtensions::Blue, "0000FF"},   {StringExtensions::Cyan, "00FFFF"},
      {StringExtensions::White, "FFFFFF"},   {StringExtensions::Gray, "808080"},   {StringExtensions::Black, "000000"},
  };
  // The std::string has to come first, as two plain char pointers cannot be joined with +.
  for (const auto& c : cases) EXPECT_EQ(c.fn("x"), std::string("<color=#") + c.hex + ">x</color>");
}

TEST(StringEnumTest, ConvertsToItsText) {
  // Inheriting the constructors is all a derived type needs to be built from its text.
  struct SkinType : StringEnum {
    using StringEnum::StringEnum;
  };
  const SkinType block("Block");
  // Binds without a cast, so the conversion to std::string has to stay implicit.
  const std::string& text = block;
  EXPECT_EQ(text, "Block");
  EXPECT_EQ(block, SkinType("Block"));
  EXPECT_FALSE(block == SkinType("Theme"));
  EXPECT_EQ(Velmar::ConfigHeaderAttribute("Ads").Header, "Ads");
}

}  // namespace
