/*
 * Checks by table which region codes need GDPR or CCPA consent or limited tracking, and which
 * strings can be region codes at all.
 */
#include "frame/localization/privacy_regions.h"

#include <gtest/gtest.h>

namespace {

TEST(PrivacyRegionsTest, Questions) {
  struct Case {
    const char* code;
    bool gdpr, ccpa, limited;
  };
  // Limited tracking is the fallback: unknown, empty and wrongly cased codes get it although they
  // need neither consent, and only "US" is exempt here.
  const Case cases[] = {
      {"DE", true, false, true}, {"GB", true, false, true}, {"LI", true, false, true},
      {"US", false, true, false}, {"de", false, false, true},  // exact comparison, case included
      {"CH", false, false, true}, {"", false, false, true},     {"DEU", false, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrivacyRegions::NeedsGdprConsent(c.code), c.gdpr) << c.code;
    EXPECT_EQ(PrivacyRegions::NeedsCcpaConsent(c.code), c.ccpa) << c.code;
    EXPECT_EQ(PrivacyRegions::IsLimitedAdjustTracking(c.code), c.limited) << c.code;
  }
  EXPECT_EQ(PrivacyRegions::GdprCountryCodes.size(), 31u);
}

TEST(PrivacyRegionsTest, PlausibleRegionCodes) {
  struct Case {
    const char* code;
    bool ok;
  };
  // One to eight ASCII letters of either case pass; nine letters, digits, spaces, line breaks and
  // other bytes fail.
  const Case cases[] = {
      {"DE", true}, {"us", true}, {"X", true}, {"ABCDEFGH", true}, {"", false}, {"ABCDEFGHI", false},
      {"D E", false}, {"DE\r\n", false}, {"1A", false}, {"<b>", false}, {"D\xC3\x9C", false},
  };
  for (const auto& c : cases) EXPECT_EQ(PrivacyRegions::IsPlausibleRegionCode(c.code), c.ok) << c.code;
}

}  // namespace
