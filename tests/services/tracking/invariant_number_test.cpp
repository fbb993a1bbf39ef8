// Numbers in analytics and log texts read the same on every locale: "." as the decimal mark
// and "," between digit groups, also while the process runs under a German number format.
#include "frame/util/invariant_number.h"

#include "frame/facades/level_meta_data.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

namespace {

// German number punctuation: "," as the decimal mark, "." between groups of three.
class GermanPunctuation final : public std::numpunct<char> {
 protected:
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// Switches the process to German numbers while it lives: the global C++ locale always (with
// the punctuation above), the C library's LC_NUMERIC when a German locale is installed.
class GermanNumbers {
 public:
  GermanNumbers() : previous_(std::locale::global(std::locale(std::locale::classic(), new GermanPunctuation))) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
      if (std::setlocale(LC_NUMERIC, name) != nullptr) {
        cLocale_ = true;
        break;
      }
    }
  }
  ~GermanNumbers() {
    std::setlocale(LC_NUMERIC, "C");
    std::locale::global(previous_);
  }
  bool cLocale() const { return cLocale_; }

 private:
  std::locale previous_;
  bool cLocale_ = false;
};

struct Case {
  double value;
  int decimals;
  std::string grouped;
};

TEST(InvariantNumber, GroupedWithFixedDecimals) {
  for (const Case& c : {Case{83.456, 2, "83.46"}, Case{1234.5, 2, "1,234.50"}, Case{1234567.891, 2, "1,234,567.89"},
                        Case{0.0, 2, "0.00"}, Case{-1234.5, 2, "-1,234.50"}, Case{-0.001, 2, "0.00"},
                        Case{999.999, 2, "1,000.00"}, Case{12.5, 0, "12"}})
    EXPECT_EQ(InvariantNumber::Grouped(c.value, c.decimals), c.grouped) << c.value;
}

TEST(InvariantNumber, DefaultIsTheShortestText) {
  EXPECT_EQ(InvariantNumber::Default(0.0123), "0.0123");
  EXPECT_EQ(InvariantNumber::Default(12.5), "12.5");
  EXPECT_EQ(InvariantNumber::Default(3.0), "3");
  EXPECT_EQ(InvariantNumber::Default(0.1f), "0.1");
  EXPECT_EQ(InvariantNumber::Default(1e-05), "1E-05");
  EXPECT_EQ(InvariantNumber::Default(-0.0), "0");
}

TEST(InvariantNumber, SameTextsUnderAGermanLocale) {
  GermanNumbers german;
  std::ostringstream stream;
  stream.imbue(std::locale());
  stream << std::fixed << std::setprecision(2) << 1234.5;
  ASSERT_EQ(stream.str(), "1.234,50") << "the process really formats German numbers";
  if (german.cLocale()) {
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_EQ(std::string(probe), "1,5");
  }
  EXPECT_EQ(InvariantNumber::Grouped(1234.5, 2), "1,234.50");
  EXPECT_EQ(InvariantNumber::Default(0.0123), "0.0123");
  EXPECT_EQ(InvariantNumber::Default(0.25f), "0.25");
  LevelMetaData data;
  data.Duration = 83.456f;
  data.Fails = 1;
  EXPECT_EQ(data.ToString(), "Fails: 1, Retries: 0, Time: 83.46s, Skipped: False, Hint: False");
}

}  // namespace
