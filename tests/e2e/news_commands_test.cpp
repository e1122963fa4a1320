// The news commands run as the sysop runs them: --add, --list, --expire, --remove and
// --edit on boards of a few items, on a day set by faketime, each compared byte for
// byte with the files and the output it must give.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/files/text_input.h"
#include "tests/board_fixture.h"
#include "tests/e2e/expiry_board.h"
#include "tests/e2e/shim_fixture.h"

namespace heraldn::testing {
namespace {

// Environment() takes this Friday unless told otherwise, so 12/25/2026 expires today, 12/24/2026
// is past, and +30 gives 01/24/2027: six days to the end of December and 24 more.
constexpr char kToday[] = "2026-12-25";

// An item is laid out as date line, expiry, headline, body lines and separator line. With its one
// body line kKept takes five lines, so an item behind it starts at news.txt:6, a number several
// expected messages below depend on.
const NewsItem kKept{"Posted 12/20/26", "31 Dec 2078", "Kept", {"first kept"}};
// The empty body line would end the item early on a board whose separator is the empty line, so
// this item belongs on boards with SEPARATOR=***.
const NewsItem kAlsoKept{"Posted 12/21/26", "30 Dec 2078", "Also kept", {"second", "", "kept"}};
// Its expiry is long past, so a nightly run moves it by itself, even where --expire was killed
// before it got to it.
const NewsItem kOld{"Posted 01/01/89", "1 Jan 1990", "Old", {"gone"}};

// An empty separatorLine leaves the SEPARATOR setting out altogether, and the board then ends its
// items at an empty line.
std::string Configuration(const std::string& separatorLine, bool maintenance = true) {
  std::vector<std::string> lines = {"SYSOP=Ann", "BBSNAME=Board", "PATHTOFILE=NEWS", "ANSEXT=ANS",
                                    std::string("RUNATMIDNIGHT=") + (maintenance ? "YES" : "NO")};
  if (!separatorLine.empty()) lines.push_back(separatorLine);
  return CrLfLines(lines);
}

// A run on the test's day in the locale given.
std::vector<std::string> Environment(const std::string& locale = "C",
                                     const std::string& day = kToday) {
  std::vector<std::string> environment = DayEnvironment(day);
  // std::replace compares whole strings, so DayEnvironment has to supply exactly "LC_ALL=C";
  // without that entry the locale asked for would be dropped without a sign.
  std::replace(environment.begin(), environment.end(), std::string("LC_ALL=C"), "LC_ALL=" + locale);
  return environment;
}

// A test lays its board with Lay, runs a command on it and compares the exit status, what was
// printed and the files left. The tests that kill a run partway use Run and CallLog instead of
// RunHeraldn.
class NewsCommandsTest : public ShimFixture {
 protected:
  // The base is set up first, since TearDown still runs for a skipped test. A skip here keeps the
  // test's body from running; without faketime the expected weekdays and states would depend on
  // the real date.
  void SetUp() override {
    ShimFixture::SetUp();
    if (FaketimeLibrary().empty()) GTEST_SKIP() << "faketime is not installed";
  }

  // Clears the board before it writes, so a loop can lay one case after another. Empty news means
  // no news.txt at all, not an empty one. Anything else a test needs, such as News.old, must be
  // written after this call, which would delete it.
  void Lay(const std::string& configuration, const std::string& news) {
    for (const std::string& name : ListFiles()) unlink(PathOf(name).c_str());
    WriteFile("heraldn.cfg", configuration);
    if (!news.empty()) WriteFile("news.txt", news);
  }

  // What --check says of the board now: no command may leave an error behind.
  void ExpectCheckFindsNoError(const std::vector<std::string>& environment) {
    // The environment must be the one the command ran in: 25/12/2026, accepted under en_GB, would
    // be an error to a check that reads month/day/year. Warnings leave the exit status at 0, so
    // only errors fail here.
    RunResult check = RunHeraldn(environment, {"--check"});
    EXPECT_EQ(0, check.exitStatus) << check.output;
  }
};

// Each case: the board, the --add options, and exactly what the command says and
// leaves in news.txt.
struct AddCase {
  const char* name;
  // The whole configuration line, such as "SEPARATOR=***", or "" for a board without that setting.
  std::string separatorLine;
  std::string locale;
  std::vector<std::string> options;  // after --add --body=FILE
  std::string body;
  // Empty for a board that has no news.txt yet.
  std::string newsBefore;
  int status;
  std::string output;
  // A leading "BODY:" is filled in by the test, because the body file's path is known only when it
  // runs.
  std::string errors;
  std::string newsAfter;  // "" when news.txt stays as it was
};

// kKept and kAlsoKept must stay defined above this line, since objects at namespace scope in one
// file are initialised in the order they stand. An item added behind these two is item 3.
const std::string kTwoItems = ItemsText({kKept, kAlsoKept});

// The expiry is given as the command prints it: the text written to news.txt, a colon, and the
// date with its weekday. By default shown counts the two items of kTwoItems and the new one; it is
// smaller where the board holds fewer or the new item is already past.
std::string Added(int number, const std::string& headline, const std::string& expiry,
                  int shown = 3) {
  return "Item " + std::to_string(number) + " \"" + headline + "\" added to news.txt; it expires " +
         expiry + ".\nTonight's run: the bulletins will show " + std::to_string(shown) +
         (shown == 1 ? " item.\n" : " items.\n");
}

// For complaints that begin with the option's name. One about a character in the body file begins
// with that file's name and line instead, so its case spells the message out.
std::string Refused(const std::string& message) { return "heraldn: --add: " + message + "\n"; }

// The parentheses matter: braces would make a string of two characters, the one with code 40 and
// an H.
const std::string kHeadline40(40, 'H');

std::vector<AddCase> AddCases() {
  const std::string ends = "12/31/2026: Thursday 31 December 2026";
  // What the plain options and the body "body" must put into news.txt. The body file ends its
  // lines in LF or not at all, and the item has CR LF throughout either way.
  const std::string item = "Posted\r\n12/31/2026\r\nNew\r\nbody\r\n***\r\n";
  // Month first, as the C locale reads it. Under en_GB.UTF-8 the same text asks for month 31,
  // which is how one case gets its refusal.
  const std::vector<std::string> plain = {"--headline=New", "--date-line=Posted",
                                          "--expires=12/31/2026"};
  // The header limit counts headline, date line and four blanks: 40 + 10 + 4 = 54 fits, and one
  // character more makes 55 and is refused. SEPARATOR=end takes effect as END, so a body line
  // "end" is plain text there. The expiry "never" is written as 12/31/2078. A missing final CR LF
  // is completed before the new item. A Ctrl-Z keeps its place behind the new item, along with any
  // bytes that follow it.
  return {
      {"a header of 54 fits the box",
       "SEPARATOR=***",
       "C",
       {"--headline=" + kHeadline40, "--date-line=" + std::string(10, 'd'), "--expires=12/31/2026"},
       "",
       kTwoItems,
       0,
       Added(3, kHeadline40, ends),
       "",
       kTwoItems + std::string(10, 'd') + "\r\n12/31/2026\r\n" + kHeadline40 + "\r\n***\r\n"},
      {"a header of 55 does not",
       "SEPARATOR=***",
       "C",
       {"--headline=" + kHeadline40, "--date-line=" + std::string(11, 'd'), "--expires=12/31/2026"},
       "",
       kTwoItems,
       1,
       "",
       Refused("item 3: the headline and date line are 51 characters together; with the four "
               "blanks the header is 55 and the box holds 54"),
       ""},
      {"an indented separator in the body", "SEPARATOR=***", "C", plain, "text\n  ***  \nmore\n",
       kTwoItems, 1, "",
       Refused("item 3: body line 2 \"  ***\" would be read as the separator line \"***\" and "
               "end the item there"),
       ""},
      {"end is no separator END", "SEPARATOR=end", "C", plain, "the end\nend\n",
       ItemsText({{"d", "31 Dec 2078", "h", {}, "END"}}), 0, Added(2, "New", ends, 2), "",
       ItemsText({{"d", "31 Dec 2078", "h", {}, "END"}}) +
           "Posted\r\n12/31/2026\r\nNew\r\nthe end\r\nend\r\nEND\r\n"},
      {"an empty line with an empty separator", "", "C", plain, "one\n\nthree\n",
       ItemsText({{"d", "31 Dec 2078", "h", {}, ""}}), 1, "",
       Refused("item 2: body line 2 \"\" would be read as the separator line (an empty line) "
               "and end the item there"),
       ""},
      {"day/month/year accepted where the locale reads so",
       "SEPARATOR=***",
       "en_GB.UTF-8",
       {"--headline=New", "--date-line=Posted", "--expires=25/12/2026"},
       "body\n",
       kTwoItems,
       0,
       Added(3, "New", "25/12/2026: Friday 25 December 2026"),
       "",
       kTwoItems + "Posted\r\n25/12/2026\r\nNew\r\nbody\r\n***\r\n"},
      {"month/day/year refused there", "SEPARATOR=***", "en_GB.UTF-8", plain, "body\n", kTwoItems,
       1, "",
       Refused("the expiry \"12/31/2026\" is not a date: there is no month 31 (dates are read "
               "day/month/year here, from the locale's date format)"),
       ""},
      {"UTF-8 becomes code page 437",
       "SEPARATOR=***",
       "C.UTF-8",
       {"--headline=Caf\xc3\xa9", "--date-line=Posted", "--expires=never"},
       "\xe2\x94\x80 ok\n",
       kTwoItems,
       0,
       Added(3, "Caf\xc3\xa9", "12/31/2078: Saturday 31 December 2078"),
       "",
       kTwoItems + "Posted\r\n12/31/2078\r\nCaf\x82\r\n\xc4 ok\r\n***\r\n"},
      {"a character code page 437 lacks", "SEPARATOR=***", "C.UTF-8", plain, "5 \xe2\x82\xac\n",
       kTwoItems, 1, "",
       "heraldn: BODY:1: body line 1 holds \"\xe2\x82\xac\" (U+20AC), which code page 437 "
       "has no character for\n",
       ""},
      {"colour markup naming no colour", "SEPARATOR=***", "C", plain, "{ab}c\n", kTwoItems, 1, "",
       Refused("item 3: the colour markup \"{ab}\" names no colour (only {10} to {15} and {**} "
               "do), so it resets the colour (body line 1)"),
       ""},
      {"a last line without its CR LF", "SEPARATOR=***", "C", plain, "body\n",
       kTwoItems.substr(0, kTwoItems.size() - 2), 0, Added(3, "New", ends), "", kTwoItems + item},
      {"a file ending in Ctrl-Z", "SEPARATOR=***", "C", plain, "body", kTwoItems + kCtrlZ, 0,
       Added(3, "New", ends), "", kTwoItems + item + kCtrlZ},
      {"bytes behind a stray Ctrl-Z", "SEPARATOR=***", "C", plain, "body\n",
       kTwoItems + kCtrlZ + ItemText(kOld), 0, Added(3, "New", ends), "",
       kTwoItems + item + kCtrlZ + ItemText(kOld)},
      {"first, days from today",
       "SEPARATOR=***",
       "C",
       {"--headline=New", "--date-line=Posted", "--expires=+30", "--first"},
       "body\n",
       kTwoItems,
       0,
       Added(1, "New", "01/24/2027: Sunday 24 January 2027"),
       "",
       "Posted\r\n01/24/2027\r\nNew\r\nbody\r\n***\r\n" + kTwoItems},
      {"a day already past",
       "SEPARATOR=***",
       "C",
       {"--headline=New", "--date-line=Posted", "--expires=12/24/2026"},
       "",
       kTwoItems,
       0,
       "Item 3 \"New\" added to news.txt; it expires 12/24/2026: Thursday 24 December 2026, a "
       "day already past.\nTonight's run: the bulletins will show 2 items.\n",
       "",
       kTwoItems + "Posted\r\n12/24/2026\r\nNew\r\n***\r\n"},
      {"news.txt missing", "SEPARATOR=***", "C", plain, "body\n", "", 0, Added(1, "New", ends, 1),
       "", item},
      {"an item that runs into the end", "SEPARATOR=***", "C", plain, "body\n",
       "d\r\ne\r\nh\r\nbody\r\n", 1, "",
       Refused("news.txt:1: item 1, which starts here, runs into the end of the file before its "
               "separator line \"***\": end the item with that line; a new item would be read "
               "into that one, so fix news.txt first"),
       ""},
  };
}

TEST_F(NewsCommandsTest, AddChecksTheItemAndWritesItInPlace) {
  // The file lies beside the board directory, not in it, so the list of the board's files further
  // down stays at two names.
  const std::string bodyFile = board_ + ".body";
  for (const AddCase& c : AddCases()) {
    SCOPED_TRACE(c.name);
    Lay(Configuration(c.separatorLine), c.newsBefore);
    // The temporary stream is closed at the end of this statement, so the body is completely on
    // disk before heraldn reads it. Binary mode writes the bytes as given.
    std::ofstream(bodyFile, std::ios::binary) << c.body;
    std::vector<std::string> arguments = {"--add", "--body=" + bodyFile};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    RunResult add = RunHeraldn(Environment(c.locale), arguments);
    EXPECT_EQ(c.status, add.exitStatus);
    EXPECT_EQ(c.output, add.output);
    // "BODY" in a message stands for the body file's name.
    std::string errors = c.errors;
    // Only the four letters are replaced and the colon stays, so "BODY:1:" becomes the path
    // followed by ":1:". Errors without the mark are compared as they are.
    if (std::size_t at = errors.find("BODY:"); at != std::string::npos) {
      errors.replace(at, 4, bodyFile);
    }
    EXPECT_EQ(errors, add.errors);
    // A refused --add must leave the old bytes, so its case need not repeat them. The fallback
    // means that no case can ask for an emptied news.txt.
    const std::string after = c.newsAfter.empty() ? c.newsBefore : c.newsAfter;
    // A missing file reads as "" here, so it shows up as a difference in bytes.
    EXPECT_EQ(after, Exists("news.txt") ? ReadFile("news.txt") : "");
    // The exact list also proves that no temporary file is left behind, whether the item was added
    // or refused.
    EXPECT_EQ((std::vector<std::string>{"heraldn.cfg", "news.txt"}), ListFiles());
    // Refused cases are left out, because their board may hold an error of its own, such as the
    // item without a separator line.
    if (c.status == 0) ExpectCheckFindsNoError(Environment(c.locale));
  }
  // Lay clears only the board, so this file has to be removed by name.
  unlink(bodyFile.c_str());
}

TEST_F(NewsCommandsTest, AddReplacesNewsTxtKeepingItsMode) {
  Lay(Configuration("SEPARATOR=***"), kTwoItems);
  // The mode is set after Lay, which has just created the file, and read back with stat so that
  // the comparison uses what the file system really stored.
  chmod(PathOf("news.txt").c_str(), 0640);
  struct stat before;
  stat(PathOf("news.txt").c_str(), &before);
  RunResult add = RunHeraldn(
      Environment(), {"--add", "--headline=h", "--date-line=d", "--expires=never", "--first"});
  ASSERT_EQ(0, add.exitStatus) << add.errors;
  struct stat after;
  stat(PathOf("news.txt").c_str(), &after);
  EXPECT_EQ(before.st_mode, after.st_mode);
  // The old and the new file exist side by side until the rename, so their inode numbers must
  // differ. Writing into the old file would keep its number, and a kill halfway would leave it
  // half written.
  EXPECT_NE(before.st_ino, after.st_ino) << "written beside it and renamed";
  // Without --body the item has no body lines, so its separator line follows the headline
  // directly.
  EXPECT_EQ("d\r\n12/31/2078\r\nh\r\n***\r\n" + kTwoItems, ReadFile("news.txt"));
}

// The states of an item that expires on 25 December, on the day before, on the day
// and on the day after, by the maintenance's verdicts and plan.
TEST_F(NewsCommandsTest, ListGivesEachItemsStateOnTheDay) {
  // The expiry is the day itself: on the 25th the item still counts as current, and it is expired
  // only from the 26th on.
  const NewsItem christmas{"Posted 12/01/26", "12/25/2026", "Christmas", {"Merry"}};
  const std::string items = ItemsText({kKept, christmas});
  // This line heads the expected output of the cases that hold items while the maintenance is on.
  // With the maintenance off the wording changes, so that case writes it out in full.
  const std::string kept =
      "1 news.txt:1 \"Kept\" \"Posted 12/20/26\": kept until Saturday 31 December 2078\n";
  // The closing lines name the date order, where it comes from and the day faketime set, so a run
  // on the wrong day fails here too.
  auto tail = [](const char* day) {
    return std::string("Dates are read month/day/year, from LC_ALL=C; today is ") + day + ".\n";
  };
  struct Case {
    const char* day;
    bool maintenance;
    std::string news;
    int status;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"2026-12-24", true, "", 0,
       "news.txt is missing: there is no news.\n" + tail("Thursday 24 December 2026")},
      {"2026-12-24", true, items, 0,
       kept +
           "2 news.txt:6 \"Christmas\" \"Posted 12/01/26\": kept until Friday 25 December 2026\n" +
           tail("Thursday 24 December 2026")},
      {"2026-12-25", true, items, 0,
       kept + "2 news.txt:6 \"Christmas\" \"Posted 12/01/26\": expires today\n" +
           tail("Friday 25 December 2026")},
      {"2026-12-26", true, items, 0,
       kept +
           "2 news.txt:6 \"Christmas\" \"Posted 12/01/26\": expired on Friday 25 December 2026, "
           "moved to News.old at the next run\n" +
           tail("Saturday 26 December 2026")},
      {"2026-12-26", false, items, 0,
       "1 news.txt:1 \"Kept\" \"Posted 12/20/26\": expires on Saturday 31 December 2078, not "
       "moved because the maintenance is off\n"
       "2 news.txt:6 \"Christmas\" \"Posted 12/01/26\": expired on Friday 25 December 2026, not "
       "moved because the maintenance is off\n" +
           tail("Saturday 26 December 2026")},
      {"2026-12-26", true,
       items + ItemText({"Posted", "never", "Forever", std::vector<std::string>(18, "line")}), 1,
       kept +
           "2 news.txt:6 \"Christmas\" \"Posted 12/01/26\": expired on Friday 25 December 2026, "
           "but the maintenance stops first, so it stays\n"
           "3 news.txt:11 \"Forever\" \"Posted\": not a date, which stops the maintenance; 18 body "
           "lines, more than the 17 a 24-row screen shows before the pause\n" +
           tail("Saturday 26 December 2026") +
           "Tonight's run stops: news.txt:12: item 3: expiry text \"never\" is not a date\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.day) + (c.maintenance ? "" : " without the maintenance"));
    Lay(Configuration("SEPARATOR=***", c.maintenance), c.news);
    const auto before = Files();
    RunResult list = RunHeraldn(Environment("C", c.day), {"--list"});
    EXPECT_EQ(c.status, list.exitStatus);
    EXPECT_EQ(c.output, list.output);
    // What stops tonight's run is part of the list, on standard output, even when the exit status
    // is 1.
    EXPECT_EQ("", list.errors);
    EXPECT_EQ(before, Files()) << "--list changes nothing";
  }
}

TEST_F(NewsCommandsTest, ListAsJson) {
  // The second item carries what JSON output must convert: quotes, which need a backslash, and the
  // code page 437 byte 82 hex, which must come out as UTF-8. Its markup {ab} is listed as a
  // problem but does not stop the run, so the exit status stays 0.
  Lay(Configuration("SEPARATOR=***"),
      ItemsText({kKept, {"Posted \"today\"", "12/25/2026", "Caf\x82", {"{ab}"}}}));
  RunResult list = RunHeraldn(Environment(), {"--list", "--json"});
  EXPECT_EQ(0, list.exitStatus);
  // The two day numbers can be checked against each other: 65380 - 46381 = 18999, the days from 25
  // December 2026 to 31 December 2078, which is 52 years with 13 leap days and six days more.
  EXPECT_EQ(
      "{\n"
      "  \"dateOrder\": \"month-day-year\",\n"
      "  \"dateOrderText\": \"month/day/year\",\n"
      "  \"dateOrderFrom\": \"LC_ALL=C\",\n"
      "  \"today\": {\"dayNumber\": 46381, \"date\": \"Friday 25 December 2026\"},\n"
      "  \"maintenance\": true,\n"
      "  \"runStops\": false,\n"
      "  \"errors\": [],\n"
      "  \"readingStopped\": null,\n"
      "  \"items\": [\n"
      "    {\"number\": 1, \"line\": 1, \"headline\": \"Kept\", \"dateLine\": \"Posted 12/20/26\", "
      "\"expiry\": \"31 Dec 2078\", \"expiryDayNumber\": 65380, \"state\": \"kept\", "
      "\"stateText\": \"kept until Saturday 31 December 2078\", \"bodyLines\": 1, "
      "\"stopsTheRun\": false, \"problems\": []},\n"
      "    {\"number\": 2, \"line\": 6, \"headline\": \"Caf\xc3\xa9\", \"dateLine\": \"Posted "
      "\\\"today\\\"\", \"expiry\": \"12/25/2026\", \"expiryDayNumber\": 46381, \"state\": "
      "\"expires-today\", \"stateText\": \"expires today\", \"bodyLines\": 1, \"stopsTheRun\": "
      "false, \"problems\": [\"item 2: the colour markup \\\"{ab}\\\" names no colour (only {10} "
      "to {15} and {**} do), so it resets the colour (body line 1)\"]}\n"
      "  ]\n"
      "}\n",
      list.output);
}

// Three items, the second moved or deleted: the others stay byte for byte, blanks
// the maintenance would trim included; in News.old the moved item stands as the
// maintenance writes it, where the maintenance appends.
TEST_F(NewsCommandsTest, ExpireMovesAsTheMaintenanceAndRemoveDeletes) {
  // The last member is the item's separator line as it stands in the file. With blanks around it,
  // it still has to end the item, and it must come through with them.
  const NewsItem first{"  Posted 12/20/26 ", "31 Dec 2078", "Kept ", {"kept  "}, "  ***  "};
  // The expiry lies in the future, so --expire is seen to move an item on request, not because it
  // is due. Its blanks show what News.old trims: both ends of the date line, but only the end of
  // the body line, so "  going  " becomes "  going".
  const NewsItem second{" Posted 01/01/89", "1 Jan 2078 ", "Moved", {"  going  ", ""}, "*** "};
  const NewsItem third{"Posted", "30 Dec 2078", "Also kept", {"last "}};
  const std::string archived = ItemText({"Archived", "1 Jan 1980", "Older", {"old"}});
  for (const char* option : {"--expire=2", "--remove=2"}) {
    SCOPED_TRACE(option);
    Lay(Configuration("SEPARATOR=***"), ItemsText({first, second, third}));
    // The Ctrl-Z at the end shows where the item is put: --expire writes over it, so that the item
    // follows the older one directly, while --remove must leave News.old untouched.
    WriteFile("News.old", archived + kCtrlZ);
    RunResult run = RunHeraldn(Environment(), {option});
    EXPECT_EQ(0, run.exitStatus) << run.errors;
    bool expire = std::string(option) == "--expire=2";
    EXPECT_EQ(std::string("Item 2 \"Moved\" ") +
                  (expire ? "moved to News.old" : "removed from news.txt") +
                  ".\nTonight's run: the bulletins will show 2 items.\n",
              run.output);
    // The neighbours are compared with all their blanks, which fails if news.txt is written anew
    // from trimmed fields instead of copied bytes.
    EXPECT_EQ(ItemsText({first, third}), ReadFile("news.txt"));
    EXPECT_EQ(expire ? archived + "Posted 01/01/89\r\n1 Jan 2078\r\nMoved\r\n  going\r\n\r\n***\r\n"
                     : archived + kCtrlZ,
              ReadFile("News.old"));
    // No intent file and no temporary file may remain after either command.
    EXPECT_EQ((std::vector<std::string>{"News.old", "heraldn.cfg", "news.txt"}), ListFiles());
    ExpectCheckFindsNoError(Environment());
  }
}

// What a change says of tonight's run is what the check finds, also of items it did
// not touch.
TEST_F(NewsCommandsTest, AChangeSaysWhatStopsTonightsRun) {
  // The date line has 15 characters, so the header needs 41 + 15 + 4 = 60, six more than the box
  // holds.
  const NewsItem wide{"Posted 12/20/26", "31 Dec 2078", std::string(41, 'W'), {}};
  Lay(Configuration("SEPARATOR=***"), ItemsText({kKept, wide}));
  RunResult run = RunHeraldn(Environment(), {"--remove=1"});
  // The removal itself succeeded, so the status is 0 even though the output announces that
  // tonight's run will stop.
  EXPECT_EQ(0, run.exitStatus) << run.errors;
  EXPECT_EQ(
      "Item 1 \"Kept\" removed from news.txt.\nTonight's run: it stops: news.txt:1: item 1: "
      "the headline and date line are 56 characters together; with the four blanks the "
      "header is 60 and the box holds 54\n",
      run.output);
  EXPECT_EQ(ItemText(wide), ReadFile("news.txt"));
}

// An item far behind the first read of news.txt is cut out at its own bytes.
TEST_F(NewsCommandsTest, RemoveFindsItsItemPastTheFirstRead) {
  std::vector<NewsItem> items;
  // Items are added until the text fills two read buffers, so the loop adjusts itself if the
  // buffer size changes.
  for (std::size_t bytes = 0; bytes < 2 * kTextReadBufferBytes;) {
    std::string number = std::to_string(items.size() + 1);
    // The blanks around x would vanish if the items that stay were trimmed on the way.
    items.push_back({"Posted", "31 Dec 2078", "Item " + number, {"body of " + number, "  x  "}});
    bytes += ItemText(items.back()).size();
  }
  // Item numbers start at 1, so size() - 1 is the last item but one, the same one that end() - 2
  // erases below. With 100 items that is number 99 at index 98. One item stays behind it, to show
  // that the cut also ends at the right byte.
  const std::string last = std::to_string(items.size() - 1);
  Lay(Configuration("SEPARATOR=***"), ItemsText(items));
  RunResult run = RunHeraldn(Environment(), {"--remove=" + last});
  EXPECT_EQ(0, run.exitStatus) << run.errors;
  // Position 0 means that the output begins with this line; the lines after it are not compared.
  EXPECT_EQ(0u,
            run.output.find("Item " + last + " \"Item " + last + "\" removed from news.txt.\n"));
  items.erase(items.end() - 2);
  EXPECT_EQ(ItemsText(items), ReadFile("news.txt"));
}

TEST_F(NewsCommandsTest, ExpireAndRemoveRefuseANumberTheyCannotTrust) {
  const std::string broken = ItemsText({kKept}) + "d\r\ne\r\nh\r\nruns on\r\n";
  struct Case {
    const char* option;
    std::string news;
    std::string errors;
  };
  // A number is refused when no item has it, when the item has no end, or, for --expire, when an
  // earlier item has an expiry that is no date. The last case names item 1 as the obstacle
  // although item 2 was asked for.
  const std::vector<Case> cases = {
      {"--remove=3", ItemsText({kKept, kOld}),
       "heraldn: --remove: news.txt holds 2 items, none "
       "numbered 3\n"},
      {"--remove=2", broken,
       "heraldn: --remove: news.txt:6: item 2, which starts here, runs into the end of the file "
       "before its separator line \"***\": end the item with that line; fix news.txt first, "
       "since the items from there on cannot be told apart\n"},
      {"--expire=2", broken,
       "heraldn: --expire: news.txt:6: item 2, which starts here, runs into the end of the file "
       "before its separator line \"***\": end the item with that line; fix news.txt first, "
       "since the items from there on cannot be told apart\n"},
      {"--expire=2", ItemText({"d", "never", "h", {"b"}}) + ItemsText({kKept}),
       "heraldn: --expire: news.txt:2: item 1: expiry text \"never\" is not a date; fix "
       "news.txt first (heraldn --edit), so that item 2 is the one meant\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    Lay(Configuration("SEPARATOR=***"), c.news);
    const auto before = Files();
    RunResult run = RunHeraldn(Environment(), {c.option});
    EXPECT_EQ(1, run.exitStatus);
    EXPECT_EQ("", run.output);
    EXPECT_EQ(c.errors, run.errors);
    EXPECT_EQ(before, Files());
  }
  // Items before the error keep their numbers.
  for (const char* option : {"--remove=1", "--expire=1"}) {
    SCOPED_TRACE(option);
    Lay(Configuration("SEPARATOR=***"), broken);
    // Only the exit status is looked at: the broken item still stands behind the one taken out,
    // and that must not hold the command back.
    EXPECT_EQ(0, RunHeraldn(Environment(), {option}).exitStatus);
    EXPECT_EQ("d\r\ne\r\nh\r\nruns on\r\n", ReadFile("news.txt"));
  }
}

// --expire killed just before or after each call that changes a file: the next
// nightly run settles what it left, and the old item, expired anyway, ends in
// News.old once, every other item in news.txt once.
TEST_F(NewsCommandsTest, ExpireKilledAnywhereLosesAndDoublesNoItem) {
  const std::string archived = ItemText({"Archived", "1 Jan 1980", "Older", {"old"}}) + kCtrlZ;
  // Each run needs the same starting board, since the one before has changed it or was cut off in
  // the middle.
  auto lay = [&] {
    Lay(Configuration("SEPARATOR=***"), ItemsText({kKept, kOld, kAlsoKept}));
    WriteFile("News.old", archived);
  };
  // An --expire and a nightly run, both uninterrupted, give the state that each killed attempt
  // must reach in the end.
  lay();
  ASSERT_EQ(0, Run({}, {"--expire=2"}).exitStatus);
  ASSERT_EQ(0, Run().exitStatus);
  const FileMap end = Files();

  lay();
  // The log has one entry for each call at which a run can be killed, so its length is the number
  // of points to try, counted from 1.
  const auto calls = static_cast<int>(CallLog({}, {"--expire=2"}).size());
  // With an empty log the loop would test nothing and still pass.
  ASSERT_GT(calls, 5);
  for (int point = 1; point <= calls; ++point) {
    for (const char* when : {"FAULT_SHIM_KILL_BEFORE=", "FAULT_SHIM_KILL_AFTER="}) {
      SCOPED_TRACE(when + std::to_string(point));
      lay();
      ASSERT_EQ(kKilled, Run({when + std::to_string(point)}, {"--expire=2"}).exitStatus);
      RunResult next = Run();
      EXPECT_EQ(0, next.exitStatus) << next.output;
      // The end is the same wherever the kill fell: a move cut short is settled first, and if kOld
      // is then still in news.txt, this nightly run moves it itself.
      EXPECT_EQ(end, Files());
      if (HasFailure()) return;  // one broken point is enough to read
    }
  }
}

// A nightly run killed while News.old held the moved item and news.txt was not yet
// replaced: a change made then settles that first, so that no item ends up twice.
TEST_F(NewsCommandsTest, AChangeSettlesAnInterruptedMaintenanceFirst) {
  auto lay = [&] {
    Lay(Configuration("SEPARATOR=***"), ItemsText({kKept, kOld}));
    WriteFile("News.old", "");
  };
  lay();
  // The number of the call that flushes News.old, kept as the text before the log line's first
  // blank. If there are several, the last one counts.
  std::string flushed;
  for (const std::string& line : CallLog()) {
    if (line.find(" fsync News.old") != std::string::npos) flushed = line.substr(0, line.find(' '));
  }
  // An empty number would kill nothing, and the test would not reach the state it is about.
  ASSERT_FALSE(flushed.empty());
  for (const char* change : {"--add", "--remove=1"}) {
    SCOPED_TRACE(change);
    // The logged run has already moved kOld, so the board must be laid again before the first kill
    // as well.
    lay();
    ASSERT_EQ(kKilled, Run({"FAULT_SHIM_KILL_AFTER=" + flushed}).exitStatus);
    // The intent file shows that the kill fell inside the move; without it there would be nothing
    // to settle.
    ASSERT_TRUE(Exists("heraldn-expiry.intent"));
    std::vector<std::string> arguments = {change};
    if (std::string(change) == "--add") {
      arguments = {"--add", "--headline=h", "--date-line=d", "--expires=never"};
    }
    RunResult run = RunHeraldn(Environment(), arguments);
    EXPECT_EQ(0, run.exitStatus) << run.errors;
    EXPECT_FALSE(Exists("heraldn-expiry.intent"));
    EXPECT_EQ("", ReadFile("News.old")) << "the interrupted move is undone";
    // Undoing the move leaves both items in news.txt. --add then puts its item behind them, and
    // --remove=1 takes kKept away, so kOld remains: a change settles the interrupted run but does
    // not carry the maintenance out.
    std::string rest = std::string(change) == "--add"
                           ? ItemsText({kKept, kOld}) + "d\r\n12/31/2078\r\nh\r\n***\r\n"
                           : ItemText(kOld);
    EXPECT_EQ(rest, ReadFile("news.txt"));
  }
}

// Runs --edit with a short shell script in place of a person at an editor. The script and the
// directory for the edited copy lie beside the board, so comparing the board's files is not
// disturbed by them.
class NewsEditTest : public NewsCommandsTest {
 protected:
  // The editor: a shell script given the file to edit as $1.
  std::vector<std::string> Editor(const std::string& script) {
    const std::string path = board_ + ".editor";
    // The stream is closed by the end of the statement, so the script is no longer open for
    // writing when it is started. It gets its execute permission from the chmod that follows.
    std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
    chmod(path.c_str(), 0755);
    std::vector<std::string> environment = Environment();
    // VISUAL is present but empty, and the tests still expect the script named in EDITOR to run,
    // so an empty value must count as not set.
    environment.push_back("VISUAL=");
    environment.push_back("EDITOR=" + path);
    // A directory used for nothing else lets EditsLeft take whatever it finds there for an edit
    // that was kept.
    environment.push_back("TMPDIR=" + board_ + ".tmp");
    mkdir((board_ + ".tmp").c_str(), 0700);
    return environment;
  }
  // Gives full paths, because the messages name the kept edit that way and TearDown unlinks by
  // them. A directory that cannot be opened counts as holding none.
  std::vector<std::string> EditsLeft() const {
    std::vector<std::string> left;
    std::string directory = board_ + ".tmp";
    if (DIR* dir = opendir(directory.c_str())) {
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") left.push_back(directory + "/" + name);
      }
      closedir(dir);
    }
    return left;
  }
  void TearDown() override {
    // rmdir removes only an empty directory, so the kept edits go first. The base comes last
    // because these paths are built from board_.
    for (const std::string& path : EditsLeft()) unlink(path.c_str());
    rmdir((board_ + ".tmp").c_str());
    unlink((board_ + ".editor").c_str());
    NewsCommandsTest::TearDown();
  }
};

// Stray control bytes, a lone LF and code page 437 letters in one item.
const std::string kOddItem = ItemText(
    {"Posted \x01 \x7f", "31 Dec 2078", "Caf\x82 \xc9\xcd\xbb", {"a\nb", "\x1b[1mbold", "\xff"}});

TEST_F(NewsEditTest, AnEditorThatChangesNothingLeavesEveryByte) {
  Lay(Configuration("SEPARATOR=***"), kOddItem + ItemText(kKept));
  // Saved again, the lone LF in kOddItem would become a line end of its own, as the next test
  // shows. So an edit without changes must not be written back at all.
  const auto before = Files();
  RunResult edit = RunHeraldn(Editor("exit 0"), {"--edit"});
  EXPECT_EQ(0, edit.exitStatus) << edit.errors;
  EXPECT_EQ("news.txt is unchanged.\n", edit.output);
  EXPECT_EQ(before, Files());
  EXPECT_EQ(std::vector<std::string>{}, EditsLeft());
}

TEST_F(NewsEditTest, AnAddedItemIsSavedInCodePage437WithCrLf) {
  Lay(Configuration("SEPARATOR=***"), kOddItem + ItemText(kKept));
  chmod(PathOf("news.txt").c_str(), 0604);
  // The shell's printf turns \303\251 into the two UTF-8 bytes of an accented e, as an editor
  // would save it; news.txt must get the single byte 82 hex instead.
  RunResult edit = RunHeraldn(
      Editor("printf 'Posted\\n12/31/2078\\nAdded \\303\\251\\nbody\\n***\\n' >> \"$1\""),
      {"--edit"});
  EXPECT_EQ(0, edit.exitStatus) << edit.errors;
  EXPECT_EQ("news.txt saved with 3 items.\nTonight's run: the bulletins will show 3 items.\n",
            edit.output);
  // The lone LF inside a line comes back as a line end of its own.
  std::string odd = kOddItem;
  odd.replace(odd.find("a\nb"), 3, "a\r\nb");
  EXPECT_EQ(odd + ItemText(kKept) + "Posted\r\n12/31/2078\r\nAdded \x82\r\nbody\r\n***\r\n",
            ReadFile("news.txt"));
  struct stat info;
  stat(PathOf("news.txt").c_str(), &info);
  // The mask drops the file type from st_mode and leaves the permission bits, which must survive
  // the replacement of the file.
  EXPECT_EQ(0604u, info.st_mode & 07777);
  EXPECT_EQ(std::vector<std::string>{}, EditsLeft());
  ExpectCheckFindsNoError(Environment());
}

// An editor that saves every line with CR LF, as unix2dos would: still one line end.
TEST_F(NewsEditTest, AnEditorSavingCrLfGivesNoDoubleCr) {
  Lay(Configuration("SEPARATOR=***"), ItemsText({kKept, kAlsoKept}));
  // sed puts a CR at the end of every line. Were it kept as text and the line then written with CR
  // LF, each line would end in CR CR LF.
  RunResult edit = RunHeraldn(Editor("sed -i 's/$/\\r/' \"$1\" && printf "
                                     "'Posted\\r\\n12/31/2078\\r\\nNew\\r\\n***\\r\\n' >> \"$1\""),
                              {"--edit"});
  EXPECT_EQ(0, edit.exitStatus) << edit.errors;
  EXPECT_EQ(ItemsText({kKept, kAlsoKept}) + "Posted\r\n12/31/2078\r\nNew\r\n***\r\n",
            ReadFile("news.txt"));
}

TEST_F(NewsEditTest, ABrokenItemIsNotSavedAndTheEditIsKept) {
  Lay(Configuration("SEPARATOR=***"), ItemsText({kKept, kAlsoKept}));
  const auto before = Files();
  // The last separator line deleted: item 2 runs into the end of the file.
  RunResult edit = RunHeraldn(Editor("sed -i '$d' \"$1\""), {"--edit"});
  EXPECT_EQ(1, edit.exitStatus);
  EXPECT_EQ("", edit.output);
  std::vector<std::string> left = EditsLeft();
  // The file's name is chosen during the run, so it is read from the directory and built into the
  // expected message. This assertion must come before left[0] is used.
  ASSERT_EQ(1u, left.size());
  EXPECT_EQ("heraldn: " + left[0] +
                ":6: error: item 2, which starts here, runs into the end of the file before its "
                "separator line \"***\": end the item with that line\n"
                "heraldn: --edit: news.txt stays as it was; the edit stays in \"" +
                left[0] + "\"\n",
            edit.errors);
  EXPECT_EQ(before, Files());
}

}  // namespace
}  // namespace heraldn::testing
