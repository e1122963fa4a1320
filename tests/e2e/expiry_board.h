// Boards for the expiry tests: heraldn.cfg with the maintenance on, items in the
// news.txt syntax, and runs of the built heraldn on a chosen day (by faketime).
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/board_fixture.h"

namespace heraldn::testing {

inline constexpr char kCtrlZ = '\x1a';

struct NewsItem {
  std::string dateLine;
  std::string expiryLine;
  std::string headline;
  std::vector<std::string> body;
  std::string separatorLine = "***";
};

// The item as the sysop writes it, every line ended by CR LF.
inline std::string ItemText(const NewsItem& item) {
  std::vector<std::string> lines = {item.dateLine, item.expiryLine, item.headline};
  lines.insert(lines.end(), item.body.begin(), item.body.end());
  lines.push_back(item.separatorLine);
  return CrLfLines(lines);
}

inline std::string ItemsText(const std::vector<NewsItem>& items) {
  std::string text;
  for (const NewsItem& item : items) text += ItemText(item);
  return text;
}

inline std::string BoardConfiguration(bool maintenance = true) {
  return CrLfLines({"SYSOP=Ann", "BBSNAME=Board", "PATHTOFILE=NEWS", "ANSEXT=ANS",
                    std::string("RUNATMIDNIGHT=") + (maintenance ? "YES" : "NO"), "SEPARATOR=***"});
}

// What the run prints when the maintenance line reads "Running file maint  " and
// then maintenanceText; news is false when no news.txt is left to read.
inline std::string RunOutput(const std::string& maintenanceText, bool news) {
  return CrLfLines({"Heraldane - News Generator", "Running on Board thanks to Ann", "",
                    "Midnight file maintenance is ON", "Running file maint  " + maintenanceText, "",
                    "Creating NEWS(.ANS)", "", "Reading in News.txt", "",
                    news ? "Now creating NEWS.ANS DONE" : "There is not any news to post!"});
}

// The completion text of the maintenance for a count of moved items.
inline std::string Moved(int count) {
  return "DONE  " + std::to_string(count) + " News items deleted";
}

inline std::string FaketimeLibrary() {
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/faketime/libfaketime.so.1"}) {
    struct stat info;
    if (stat(path, &info) == 0) return path;
  }
  return "";
}

// The environment of a run with libraries preloaded (a list joined by ":"; empty for
// none), its local time UTC and its locale C.
inline std::vector<std::string> RunEnvironment(const std::string& preload) {
  std::vector<std::string> environment = {"TZ=UTC", "LC_ALL=C"};
  if (!preload.empty()) {
    environment.push_back("LD_PRELOAD=" + preload);
    // a preloaded library comes before the sanitizer runtime
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.push_back("ASAN_OPTIONS=" + std::string(asan ? asan : "detect_leaks=1") +
                          ":verify_asan_link_order=0");
  }
  return environment;
}

// A run on day ("1996-12-26"), at noon, by faketime.
inline std::vector<std::string> DayEnvironment(const std::string& day) {
  std::vector<std::string> environment = RunEnvironment(FaketimeLibrary());
  environment.push_back("FAKETIME=" + day + " 12:00:00");
  return environment;
}

#define SKIP_WITHOUT_FAKETIME() \
  if (FaketimeLibrary().empty()) GTEST_SKIP() << "faketime is not installed"

}  // namespace heraldn::testing
