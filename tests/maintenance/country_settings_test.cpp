/*
 * Checks how strftime formats, given directly or taken from a locale, become a date order with a
 * date and a time separator. The first table passes its formats in, so it depends on no locale;
 * the second names locales and needs them installed. The last fixture goes the whole way: it sets
 * LC_ALL, loads, and compares the current settings, which later tests in the process would see
 * too. The locale tests also check that LC_TIME is still "C" afterwards.
 */
#include "maintenance/country_settings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

namespace heraldn {

void PrintTo(const CountrySettings& settings, std::ostream* out) {
  // The enumerator's value is the index, so the names must stand in the order of those values.
  static constexpr const char* kOrders[] = {"month-day-year", "day-month-year", "year-month-day"};
  *out << kOrders[static_cast<int>(settings.dateOrder)] << " '" << settings.dateSeparator << "' '"
       << settings.timeSeparator << "'";
}

namespace {

constexpr DateOrder kMdy = DateOrder::kMonthDayYear;
constexpr DateOrder kDmy = DateOrder::kDayMonthYear;
constexpr DateOrder kYmd = DateOrder::kYearMonthDay;

struct FormatCase {
  const char* dateFormat;
  const char* timeFormat;
  CountrySettings expected;
};

TEST(CountrySettingsFromFormatsTest, OrderAndSeparators) {
  // In these rows the first day, month or year conversion sets the order and the byte after it the
  // date separator: "%-d.%-m.%Y" gives day first and '.'. Where that byte is a blank, a letter or
  // outside ASCII, or where none follows, '/' and ':' stand in.
  const FormatCase cases[] = {
      {"%m/%d/%y", "%H:%M:%S", {kMdy, '/', ':'}},
      {"%D", "%T", {kMdy, '/', ':'}},
      {"%F", "%R", {kYmd, '-', ':'}},
      {"%d.%m.%Y", "%H.%M.%S", {kDmy, '.', '.'}},
      {"%-d.%-m.%Y", "%H:%M:%S", {kDmy, '.', ':'}},        // cs_CZ
      {"%Oy/%Om/%Od", "%OH:%OM:%OS", {kYmd, '/', ':'}},    // fa_IR
      {"%Y年%m月%d日", "%H時%M分%S秒", {kYmd, '/', ':'}},  // ja_JP
      {"%e.%m.%Y", "%k:%M:%S", {kDmy, '.', ':'}},          // bg_BG
      {"%Ey-%m", "%l.%M", {kYmd, '-', '.'}},
      {"%_d|%m", "%-I;%M", {kDmy, '|', ';'}},
      {"%10d-%m", "%02H'%M", {kDmy, '-', '\''}},
      {"%^b,%d", "%#H:%M", {kMdy, ',', ':'}},
      {"%h;%d", "%r", {kMdy, ';', ':'}},
      {"%B %e, %Y", "%I.%M %p", {kMdy, '/', '.'}},    // a blank is no separator
      {"%a %d %b %Y", "%p %I:%M", {kDmy, '/', ':'}},  // the day name is no day
      {"%d%m%Y", "%H%M", {kDmy, '/', ':'}},           // next conversion, no byte
      {"%d%%%m", "%H%%%M", {kDmy, '%', '%'}},
      {"%Y", "%H", {kYmd, '/', ':'}},
      {"%d\xc3\xa4%m", "%Hh%M", {kDmy, '/', ':'}},
      {"%M:%S", "%M:%S", {kMdy, '/', ':'}},  // minutes are no month
      {"%x", "%X", {kMdy, '/', ':'}},
      {"", "", {kMdy, '/', ':'}},
      {"%", "%", {kMdy, '/', ':'}},
      {"%-", "%O", {kMdy, '/', ':'}},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(c.expected, CountrySettingsFromFormats(c.dateFormat, c.timeFormat))
        << c.dateFormat << "  " << c.timeFormat;
  }
}

struct LocaleCase {
  const char* locale;
  CountrySettings expected;
};

TEST(CountrySettingsOfLocaleTest, LocalesOfThisMachine) {
  const LocaleCase cases[] = {
      {"C", {kMdy, '/', ':'}},           {"en_US.UTF-8", {kMdy, '/', ':'}},
      {"de_DE.UTF-8", {kDmy, '.', ':'}}, {"sv_SE.UTF-8", {kYmd, '-', ':'}},
      {"fi_FI.UTF-8", {kDmy, '.', '.'}}, {"ja_JP.UTF-8", {kYmd, '/', ':'}},
  };
  std::string missing;
  for (const LocaleCase& c : cases) {
    const std::optional<CountrySettings> settings = CountrySettingsOfLocale(c.locale);
    // A locale that is not installed is noted rather than failed, so the others are still checked.
    if (!settings) {
      missing += std::string(" ") + c.locale;
      continue;
    }
    EXPECT_EQ(c.expected, *settings) << c.locale;
    EXPECT_STREQ("C", std::setlocale(LC_TIME, nullptr)) << c.locale;
  }
  if (!missing.empty()) GTEST_SKIP() << "locales not installed (locales-all):" << missing;
}

TEST(CountrySettingsOfLocaleTest, MissingLocaleGivesNothing) {
  EXPECT_EQ(std::nullopt, CountrySettingsOfLocale("xx_NOWHERE.UTF-8"));
  EXPECT_STREQ("C", std::setlocale(LC_TIME, nullptr));
}

// LoadCountrySettings follows LC_ALL; the variable is restored afterwards and the
// current settings are those of "C" again.
class LoadCountrySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* value = std::getenv("LC_ALL");
    // Copied, because a later setenv may invalidate the pointer getenv returned.
    if (value) saved_ = value;
  }
  void TearDown() override {
    // The load has to come before the variable is restored, or it would pick up the user's own
    // locale.
    setenv("LC_ALL", "C", 1);
    LoadCountrySettings();
    if (saved_) {
      setenv("LC_ALL", saved_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(LoadCountrySettingsTest, ReadsTheEnvironmentsLocaleAndLeavesC) {
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((CountrySettings{kMdy, '/', ':'}), CurrentCountrySettings());
  if (!CountrySettingsOfLocale("de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not installed";
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  LoadCountrySettings();
  EXPECT_EQ((CountrySettings{kDmy, '.', ':'}), CurrentCountrySettings());
  EXPECT_STREQ("C", std::setlocale(LC_TIME, nullptr));
  // An unknown locale must give the settings of "C", not leave the German ones loaded before.
  setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
  LoadCountrySettings();
  EXPECT_EQ((CountrySettings{kMdy, '/', ':'}), CurrentCountrySettings());
}

}  // namespace
}  // namespace heraldn
