// The command line of the news commands: each takes its own options only, one
// command at a time, and --add needs its three header lines.
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace heraldn {
namespace {

// Takes the arguments by value, because argv needs writable characters. The pointers lead into
// this copy, which lives until ParseOptions has returned, so the vector must not grow or change
// after the loop.
ParsedOptions Parse(std::vector<std::string> arguments) {
  static char program[] = "heraldn";
  std::vector<char*> argv = {program};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The closing null pointer stays in argv but is not counted, as in a real main.
  return ParseOptions(static_cast<int>(argv.size() - 1), argv.data());
}

TEST(OptionsTest, NewsCommandsTakeTheirOptions) {
  // Mixes the "--name=value" form with a value in the next argument, and long options with short
  // ones.
  ParsedOptions add = Parse({"--add", "--headline=Backup done", "--date-line", "Posted today",
                             "--expires=+7", "--first", "--body=body.txt", "-C", "/srv", "-q"});
  ASSERT_FALSE(add.done) << add.errors;
  EXPECT_EQ(ProgramMode::kAdd, add.options.mode);
  EXPECT_EQ("Backup done", add.options.item.headline);
  EXPECT_EQ("Posted today", add.options.item.dateLine);
  EXPECT_EQ("+7", add.options.item.expires);
  EXPECT_EQ("body.txt", add.options.item.bodyFile);
  EXPECT_TRUE(add.options.item.first);
  EXPECT_EQ(std::vector<std::string>{"/srv"}, add.options.directories);
  EXPECT_TRUE(add.options.quiet);

  // An option given with an empty value counts as given: --add is content with an empty headline
  // and date line, and a missing --body leaves bodyFile empty.
  ParsedOptions empty = Parse({"--add", "--headline=", "--date-line=", "--expires=never"});
  ASSERT_FALSE(empty.done) << empty.errors;
  EXPECT_EQ("", empty.options.item.headline);
  EXPECT_EQ("", empty.options.item.bodyFile) << "standard input";

  struct Mode {
    std::vector<std::string> arguments;
    ProgramMode mode;
    int number;
  };
  // Commands without an item number leave itemNumber at 0. 32767 is the highest number accepted,
  // and "--expire" is taken as an exact name although it also begins "--expires".
  for (const Mode& mode : {Mode{{"--list", "--json"}, ProgramMode::kList, 0},
                           Mode{{"--expire=3"}, ProgramMode::kExpire, 3},
                           Mode{{"--remove", "32767", "-w", "5"}, ProgramMode::kRemove, 32767},
                           Mode{{"--edit"}, ProgramMode::kEdit, 0}}) {
    ParsedOptions parsed = Parse(mode.arguments);
    ASSERT_FALSE(parsed.done) << parsed.errors;
    EXPECT_EQ(mode.mode, parsed.options.mode);
    EXPECT_EQ(mode.number, parsed.options.itemNumber);
  }
  EXPECT_TRUE(Parse({"--list", "--json"}).options.json);
}

TEST(OptionsTest, MisplacedNewsOptionsAreUsageErrors) {
  // The --add cases leave out one header option at a time, so each complaint has a single cause. 0
  // and 32768 lie just outside the range of item numbers. "--expir" fits two options and "--e"
  // three, which the complaint lists. In the last three cases the arguments come in the opposite
  // order to the names in the complaint, so its order does not follow the command line.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--json"}, "--json goes only with --list"},
      {{"--check", "--json"}, "--json goes only with --list"},
      {{"--list", "--first"}, "--first goes only with --add"},
      {{"--headline=x"}, "--headline goes only with --add"},
      {{"--add", "--date-line=d", "--expires=never"}, "--add needs --headline"},
      {{"--add", "--headline=h", "--expires=never"}, "--add needs --date-line"},
      {{"--add", "--headline=h", "--date-line=d"}, "--add needs --expires"},
      {{"--expire=0"}, "invalid argument '0' for '--expire' (an item number from 1 to 32767)"},
      {{"--remove=32768"},
       "invalid argument '32768' for '--remove' (an item number from 1 to 32767)"},
      {{"--expire=two"}, "invalid argument 'two' for '--expire' (an item number from 1 to 32767)"},
      {{"--expir=1"}, "option '--expir=1' is ambiguous; possibilities: '--expires' '--expire'"},
      {{"--e"}, "option '--e' is ambiguous; possibilities: '--expires' '--expire' '--edit'"},
      {{"--remove"}, "option '--remove' needs an argument"},
      {{"--edit", "--list"}, "--list and --edit cannot go together"},
      {{"--remove=1", "--expire=2"}, "--expire and --remove cannot go together"},
      {{"--preview", "--check"}, "--check and --preview cannot go together"},
  };
  for (const auto& [arguments, complaint] : cases) {
    // Names the failing case, since the expectations below are shared by the whole table.
    SCOPED_TRACE(complaint);
    ParsedOptions parsed = Parse(arguments);
    EXPECT_TRUE(parsed.done);
    EXPECT_EQ(kUsageError, parsed.status);
    // Compares the whole error text, so a second complaint or a missing hint line fails too.
    EXPECT_EQ("heraldn: " + complaint + "\nTry 'heraldn --help'.\n", parsed.errors);
  }
}

}  // namespace
}  // namespace heraldn
