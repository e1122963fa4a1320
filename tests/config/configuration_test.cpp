/*
 * Turns heraldn.cfg texts into the binary heraldn.dat and compares the result byte for byte, then
 * reads and writes the records of that file directly. ExpectedRecord builds the 217 bytes of
 * record 1 from offsets spelled out here, independently of the record type under test, and
 * OutputsRecord does the same for record 2. ConfigurationTest goes through LoadConfiguration;
 * SettingsFileTest places heraldn.dat itself to check the readers, the writers and the errors for
 * a missing or empty file. Leaked files are noticed by AvailableFileNumber, which gives 1 again
 * once everything is closed.
 */
#include "config/configuration.h"

#include <sys/stat.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "config/output_settings_record.h"
#include "config/settings_record.h"
#include "support/files/file_table.h"
#include "support/report/run_error.h"
#include "tests/board_fixture.h"
#include "tests/error_of.h"

namespace heraldn {
namespace {

using namespace std::string_literals;
using testing::CrLfLines;

using testing::ErrorOf;

// heraldn.dat as bytes, built from the field offsets and widths of the record.
class ExpectedRecord {
 public:
  // The record of an empty heraldn.cfg: blank texts, zero numbers.
  ExpectedRecord() : bytes_(217, ' ') {
    // These are the seven two-byte numbers; a blank there would read as 0x2020, so they are zeroed
    // separately from the texts.
    for (int offset : {179, 191, 193, 204, 206, 208, 210}) Number(offset, 0);
  }
  // Cuts or pads the text to exactly the width of the field, so the record stays 217 bytes:
  // abcdefg in width 5 becomes abcde, and an becomes an and a blank in width 3. The returned
  // reference allows chaining on a temporary, which is copied into its case before it dies.
  ExpectedRecord& Field(int offset, int width, const std::string& text) {
    std::string field = text.substr(0, static_cast<std::size_t>(width));
    field.resize(static_cast<std::size_t>(width), ' ');
    bytes_.replace(static_cast<std::size_t>(offset), field.size(), field);
    return *this;
  }
  // Stores a 16-bit number with its low byte first. 258 gives the bytes 02 01, and -1, the value
  // of a set flag, gives FF FF.
  ExpectedRecord& Number(int offset, int value) {
    bytes_[static_cast<std::size_t>(offset)] = static_cast<char>(value & 0xFF);
    bytes_[static_cast<std::size_t>(offset) + 1] = static_cast<char>((value >> 8) & 0xFF);
    return *this;
  }
  ExpectedRecord& Sysop(const std::string& t) { return Field(0, 45, t); }
  ExpectedRecord& BbsName(const std::string& t) { return Field(45, 45, t); }
  ExpectedRecord& OutputPath(const std::string& t) { return Field(90, 80, t); }
  ExpectedRecord& AnsiExtension(const std::string& t) { return Field(170, 3, t); }
  ExpectedRecord& AsciiExtension(const std::string& t) { return Field(173, 3, t); }
  ExpectedRecord& TextExtension(const std::string& t) { return Field(176, 3, t); }
  ExpectedRecord& ClearScreen(int v) { return Number(179, v); }
  ExpectedRecord& PauseCode(const std::string& t) { return Field(181, 10, t); }
  ExpectedRecord& Background(int v) { return Number(191, v); }
  ExpectedRecord& BoxType(int v) { return Number(193, v); }
  ExpectedRecord& Box1(const std::string& t) { return Field(195, 3, t); }
  ExpectedRecord& Box2(const std::string& t) { return Field(198, 3, t); }
  ExpectedRecord& Box3(const std::string& t) { return Field(201, 3, t); }
  ExpectedRecord& BoxColor(int v) { return Number(204, v); }
  ExpectedRecord& HeaderColor(int v) { return Number(206, v); }
  ExpectedRecord& MainTextColor(int v) { return Number(208, v); }
  ExpectedRecord& Maintenance(int v) { return Number(210, v); }
  ExpectedRecord& Separator(const std::string& t) { return Field(212, 5, t); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

class ConfigurationTest : public testing::BoardFixture {
 protected:
  // The base fixture is set up first, then the board is entered, because LoadConfiguration and the
  // readers take file names without a directory.
  void SetUp() override {
    BoardFixture::SetUp();
    EnterBoard();
  }
  // heraldn.dat after LoadConfiguration of a heraldn.cfg holding the bytes.
  std::string Load(const std::string& configuration) {
    // The configuration is written afresh on each call, so a test can load many in a row. A stop
    // is reported together with the configuration that caused it, and the bytes are returned all
    // the same for the caller to compare.
    WriteFile("heraldn.cfg", configuration);
    int error = ErrorOf([] { LoadConfiguration(); });
    EXPECT_EQ(0, error) << ::testing::PrintToString(configuration);
    EXPECT_EQ(1, AvailableFileNumber()) << "a file stayed open";
    return ReadFile("heraldn.dat");
  }
};

TEST_F(ConfigurationTest, EveryKeyReachesItsField) {
  std::string configuration = CrLfLines({
      "; comment SYSOP=Nobody",
      "SYSOP=Night Owl",
      "BBSNAME=The Lighthouse BBS",
      "PATHTOFILE=bulletin\\news",
      "ANSEXT=ans",
      "ASCIIEXT=ASC",
      "TEXTEXT=Txt",
      "USECLEAR=YES",
      "PAUSECODE=|pa",
      "BGROUND=1",
      "BOXTYPE=4",
      "CUSTBOX1=+=+",
      "CUSTBOX2=| | |",
      "CUSTBOX3=+-+",
      "BOXCOLOR=9",
      "HEADERCOLOR=14",
      "MAINTEXTCOLOR=7",
      "RUNATMIDNIGHT=yes",
      "SEPARATOR=***",
  });
  // SYSOP and BBSNAME keep their case while the other texts come out in capitals. Colour numbers
  // become colour codes, 9 giving 134 and 14 giving 133, and the middle box row loses its blanks,
  // so that three bars fill its three characters.
  ExpectedRecord expected;
  expected.Sysop("Night Owl").BbsName("The Lighthouse BBS").OutputPath("BULLETIN\\NEWS");
  expected.AnsiExtension("ANS").AsciiExtension("ASC").TextExtension("TXT").ClearScreen(-1);
  expected.PauseCode("|PA").Background(1).BoxType(4).Box1("+=+").Box2("|||").Box3("+-+");
  expected.BoxColor(134).HeaderColor(133).MainTextColor(37).Maintenance(-1).Separator("***");
  EXPECT_EQ(expected.bytes(), Load(configuration));
}

// A file without lines and a file whose lines hold no key give the same record, so an unknown line
// is passed over and is no error.
TEST_F(ConfigurationTest, EmptyConfigurationGivesBlanksAndZeros) {
  EXPECT_EQ(ExpectedRecord().bytes(), Load(""));
  EXPECT_EQ(ExpectedRecord().bytes(), Load(CrLfLines({"", "   ", "no key here", "="})));
}

// Expected is a full record, so a value that also strays into another field fails the comparison
// as well.
struct KeyCase {
  std::vector<std::string> lines;
  ExpectedRecord expected;
};

// In the second line of the SYSOP and PATHTOFILE case, SYSOP is found inside the path, the
// backslash after it is skipped and NEWS replaces Night Owl. SYSOP and BBSNAME are matched in
// capitals only, the other keys in any case. Numbers are converted after the last line has been
// read, which is why 99999 followed by 3 gives no overflow. Capitals reach bytes above 127 too: 87
// becomes 80 and C6 becomes C7, while BBSNAME keeps its 87.
TEST_F(ConfigurationTest, KeyCases) {
  const KeyCase cases[] = {
      {{"SYSOP=Night Owl"}, ExpectedRecord().Sysop("Night Owl")},
      {{"sysop=Night Owl"}, ExpectedRecord()},
      {{"bbsname=Lighthouse"}, ExpectedRecord()},
      {{"pathtofile=c:\\bbs\\news"}, ExpectedRecord().OutputPath("C:\\BBS\\NEWS")},
      // Exactly one character after the key is skipped, whatever it is.
      {{"SYSOP =Owl"}, ExpectedRecord().Sysop("=Owl")},
      {{"SYSOPOwl"}, ExpectedRecord().Sysop("wl")},
      {{"SYSOP"}, ExpectedRecord()},
      {{"SYSOP="}, ExpectedRecord()},
      {{"SYSOP=   Night  Owl   "}, ExpectedRecord().Sysop("Night  Owl")},
      {{"SYSOP=\tOwl\t"}, ExpectedRecord().Sysop("\tOwl\t")},
      // A key is found anywhere in a line, the first occurrence counting.
      {{"SYSOP=Night Owl", "PATHTOFILE=C:\\SYSOP\\NEWS"},
       ExpectedRecord().Sysop("NEWS").OutputPath("C:\\SYSOP\\NEWS")},
      {{"SYSOP=Owl", "BBSNAME=The SYSOP Place"},
       ExpectedRecord().Sysop("Place").BbsName("The SYSOP Place")},
      {{"SYSOP=Owl", "BBSNAME=The Sysop Place"},
       ExpectedRecord().Sysop("Owl").BbsName("The Sysop Place")},
      {{"My SYSOP=A SYSOP=B"}, ExpectedRecord().Sysop("A SYSOP=B")},
      {{"ANSEXT=ANS ASCIIEXT=ASC"}, ExpectedRecord().AnsiExtension("ANS").AsciiExtension("ASC")},
      // The last line holding a key wins, even with an empty value.
      {{"SYSOP=A", "SYSOP=B"}, ExpectedRecord().Sysop("B")},
      {{"SYSOP=A", "SYSOP"}, ExpectedRecord()},
      {{"BOXTYPE=2", "boxtype=3", "nothing"}, ExpectedRecord().BoxType(3)},
      // Only ";" in the first column makes a comment.
      {{";SYSOP=Owl"}, ExpectedRecord()},
      {{" ;SYSOP=Owl"}, ExpectedRecord().Sysop("Owl")},
      {{"\t;BOXTYPE=2"}, ExpectedRecord().BoxType(2)},
      {{"; BOXTYPE=2", "x;BOXTYPE=5"}, ExpectedRecord().BoxType(5)},
      // Flags are set only by YES after upper-casing.
      {{"USECLEAR=yes"}, ExpectedRecord().ClearScreen(-1)},
      {{"USECLEAR= YES"}, ExpectedRecord().ClearScreen(-1)},
      {{"useclear=Yes"}, ExpectedRecord().ClearScreen(-1)},
      {{"USECLEAR=Y"}, ExpectedRecord()},
      {{"USECLEAR=TRUE"}, ExpectedRecord()},
      {{"USECLEAR=YES!"}, ExpectedRecord()},
      {{"USECLEAR=YES", "USECLEAR=NO"}, ExpectedRecord()},
      {{"RUNATMIDNIGHT=yes"}, ExpectedRecord().Maintenance(-1)},
      {{"RUNATMIDNIGHT=-1"}, ExpectedRecord()},
      // Numbers are rounded, halves to the even neighbour.
      {{"BGROUND=3.5"}, ExpectedRecord().Background(4)},
      {{"BGROUND=2.5"}, ExpectedRecord().Background(2)},
      {{"BGROUND=7 blue"}, ExpectedRecord().Background(7)},
      {{"BGROUND=blue"}, ExpectedRecord()},
      {{"BGROUND=-3"}, ExpectedRecord().Background(-3)},
      {{"BGROUND=1 2"}, ExpectedRecord().Background(12)},
      {{"BOXTYPE=&HFFFF"}, ExpectedRecord().BoxType(-1)},
      {{"BOXTYPE=1E2"}, ExpectedRecord().BoxType(100)},
      {{"BOXTYPE=32767"}, ExpectedRecord().BoxType(32767)},
      {{"BGROUND=99999", "BGROUND=3"}, ExpectedRecord().Background(3)},
      // Colour numbers compare exactly, after the value is trimmed.
      {{"BOXCOLOR=15"}, ExpectedRecord().BoxColor(137)},
      {{"BOXCOLOR=8"}, ExpectedRecord().BoxColor(130)},
      {{"BOXCOLOR=07"}, ExpectedRecord()},
      {{"BOXCOLOR=16"}, ExpectedRecord()},
      {{"BOXCOLOR= 7 "}, ExpectedRecord().BoxColor(37)},
      {{"BOXCOLOR=7.0"}, ExpectedRecord()},
      {{"HEADERCOLOR=0", "MAINTEXTCOLOR=11"}, ExpectedRecord().HeaderColor(30).MainTextColor(136)},
      // Values longer than their fields are cut; text after BBSNAME is upper-cased.
      {{"SEPARATOR=abcdefg"}, ExpectedRecord().Separator("ABCDE")},
      {{"separator=end"}, ExpectedRecord().Separator("END")},
      {{"ANSEXT=ANSI"}, ExpectedRecord().AnsiExtension("ANS")},
      {{"ANSEXT=an"}, ExpectedRecord().AnsiExtension("AN")},
      {{"PAUSECODE=@PAUSE@CODE@"}, ExpectedRecord().PauseCode("@PAUSE@COD")},
      {{"PATHTOFILE=" + std::string(90, 'p')}, ExpectedRecord().OutputPath(std::string(80, 'P'))},
      {{"SYSOP=" + std::string(50, 's')}, ExpectedRecord().Sysop(std::string(45, 's'))},
      // Box rows: only the middle one loses its blanks.
      {{"CUSTBOX1=+ +", "CUSTBOX2=| | =", "CUSTBOX3= + + "},
       ExpectedRecord().Box1("+ +").Box2("||=").Box3("+ +")},
      {{"CUSTBOX2= a  b c d"}, ExpectedRecord().Box2("ABC")},
      {{"CUSTBOX1=\x87\xC6\xC9"}, ExpectedRecord().Box1("\x80\xC7\xC9")},
      {{"BBSNAME=Caf\x82 \x87"}, ExpectedRecord().BbsName("Caf\x82 \x87")},
  };
  // The cases share one board, so each load also has to replace the heraldn.dat left by the case
  // before it.
  for (const KeyCase& c : cases) {
    EXPECT_EQ(c.expected.bytes(), Load(CrLfLines(c.lines))) << ::testing::PrintToString(c.lines);
  }
}

// A carriage return ends a line, with or without a line feed after it, and a line feed alone does
// not. The byte 1A ends the file, so the BOXTYPE after it is not seen. Zero bytes are dropped,
// even in the middle of a key.
TEST_F(ConfigurationTest, LineEndsOfTheFile) {
  // Unix line ends make one line: every key then takes the rest of the file.
  EXPECT_EQ(ExpectedRecord().Sysop("Owl\nBOXTYPE=2\n").BoxType(2).bytes(),
            Load("SYSOP=Owl\nBOXTYPE=2\n"));
  EXPECT_EQ(ExpectedRecord().Sysop("Owl").BoxType(2).bytes(), Load("SYSOP=Owl\rBOXTYPE=2"));
  // The literal is split because B is a hexadecimal digit and would otherwise be taken into the
  // escape before it.
  EXPECT_EQ(ExpectedRecord().Sysop("Owl").bytes(), Load("SYSOP=Owl\r\n\x1a"
                                                        "BOXTYPE=2\r\n"));
  // The s suffix keeps the zero bytes; without it the string would end at the first one.
  EXPECT_EQ(ExpectedRecord().Sysop("Owl").bytes(), Load("SYS\0OP=O\0wl\r\n"s));
}

TEST_F(ConfigurationTest, AnOldSettingsFileIsReplacedWhole) {
  WriteFile("HERALDN.DAT", std::string(500, 'x'));
  // The old file is 500 bytes long and in capitals. The comparison with 217 bytes shows that no
  // tail of it survives, which overwriting in place would leave behind.
  EXPECT_EQ(ExpectedRecord().Sysop("Owl").bytes(), Load("SYSOP=Owl\r\n"));
  EXPECT_EQ(2u, ListFiles().size());  // the old file is gone, not kept beside the new one
}

TEST_F(ConfigurationTest, TheConfigurationNameInAnyCase) {
  WriteFile("HERALDN.CFG", "SYSOP=Owl\r\n");
  EXPECT_EQ(0, ErrorOf([] { LoadConfiguration(); }));
  EXPECT_EQ(ExpectedRecord().Sysop("Owl").bytes(), ReadFile("heraldn.dat"));
}

// Each failed load may leave a file open, so CloseAllFiles is called before the next steps that
// need a clean start.
TEST_F(ConfigurationTest, FailuresStopTheRun) {
  WriteFile("heraldn.dat", "old");
  EXPECT_EQ(kFileNotFound, ErrorOf([] { LoadConfiguration(); }));
  EXPECT_FALSE(Exists("heraldn.dat"));  // deleted before the configuration is opened

  // 32767 is the largest value a 16-bit number holds, so 32768 overflows.
  WriteFile("heraldn.cfg", "BGROUND=32768\r\n");
  EXPECT_EQ(kOverflow, ErrorOf([] { LoadConfiguration(); }));
  CloseAllFiles();
  // Rounding comes before the range check: -32768.5 goes to its even neighbour -32768, which still
  // fits.
  WriteFile("heraldn.cfg", "BOXTYPE=-32768.5\r\n");
  EXPECT_EQ(0, ErrorOf([] { LoadConfiguration(); }));
  // A single line of more than 40000 characters is too long and stops the run with an error
  // instead of being cut to the field.
  WriteFile("heraldn.cfg", "SYSOP=" + std::string(40000, 'x') + "\r\n");
  EXPECT_EQ(kIllegalFunctionCall, ErrorOf([] { LoadConfiguration(); }));
  CloseAllFiles();

  // The file has to go first, since mkdir fails on a name that exists. A directory in its place
  // can be found but not read, and so gives another error than a missing file.
  unlink(PathOf("heraldn.cfg").c_str());
  ASSERT_EQ(0, mkdir(PathOf("heraldn.cfg").c_str(), 0755));
  EXPECT_EQ(kPathFileAccessError, ErrorOf([] { LoadConfiguration(); }));
  CloseAllFiles();
}

// Arbitrary bytes may stop a load only because a number overflowed. The sizes stay below 4000, far
// from the line length that gives an illegal function call in the test above. The seed is fixed,
// so a failing round can be repeated.
TEST_F(ConfigurationTest, BinaryConfigurationsEndNormallyOrWithAnError) {
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    std::string bytes;
    std::size_t size = random() % 4000;
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(random() % 256);
    WriteFile("heraldn.cfg", bytes);
    int error = ErrorOf([] { LoadConfiguration(); });
    CloseAllFiles();
    EXPECT_TRUE(error == 0 || error == kOverflow) << error;
    if (error == 0) {
      EXPECT_EQ(217u, ReadFile("heraldn.dat").size());
    }
  }
}

// Record 2 of heraldn.dat as bytes: the further outputs' settings.
std::string OutputsRecord(const std::string& utf8Extension, int glyphs,
                          const std::string& htmlFile) {
  // The record starts with two FF bytes; with 16 for the extension, 2 for the flag and 197 for the
  // file name that makes 217, the same length as record 1.
  std::string bytes = "\xFF\xFF";
  bytes += (utf8Extension + std::string(16, ' ')).substr(0, 16);
  // The zero flag is built by length because a literal of two zero bytes would convert to an empty
  // string and shift the file name.
  bytes += glyphs != 0 ? "\xFF\xFF" : std::string(2, '\0');
  bytes += (htmlFile + std::string(197, ' ')).substr(0, 197);
  return bytes;
}

struct OutputKeyCase {
  std::vector<std::string> lines;
  ExpectedRecord record1;
  std::string record2;  // "": heraldn.dat holds record 1 alone
};

// A load that asks for further outputs gives 434 bytes, two records of 217; otherwise the file
// stays at 217. Keys are searched for inside values too: in textext.html the key TEXTEXT matches,
// the dot is skipped, and html is put in capitals and cut to HTM. In the last case the blank after
// HTMLFILE is the skipped character, which leaves Board.
TEST_F(ConfigurationTest, OutputKeysKeepTheirCaseAndGoToRecord2) {
  const OutputKeyCase cases[] = {
      {{"UTF8EXT=UTF8ANS"}, ExpectedRecord(), OutputsRecord("UTF8ANS", 0, "")},
      {{"utf8ext=Utf8"}, ExpectedRecord(), OutputsRecord("Utf8", 0, "")},
      {{"HTMLFILE=  /srv/www/The News.html  "},
       ExpectedRecord(),
       OutputsRecord("", 0, "/srv/www/The News.html")},
      {{"htmlfile=web/news.html", "UTF8GLYPHS=yes"},
       ExpectedRecord(),
       OutputsRecord("", -1, "web/news.html")},
      {{"UTF8GLYPHS=YES"}, ExpectedRecord(), OutputsRecord("", -1, "")},
      {{"UTF8EXT=a", "UTF8EXT=b"}, ExpectedRecord(), OutputsRecord("b", 0, "")},
      {{"UTF8EXT=" + std::string(20, 'x')},
       ExpectedRecord(),
       OutputsRecord("xxxxxxxxxxxxxxxx", 0, "")},
      // Keys that ask for nothing leave heraldn.dat as an old configuration does.
      {{"UTF8EXT=", "HTMLFILE=", "UTF8GLYPHS=NO"}, ExpectedRecord(), ""},
      {{";UTF8EXT=UTF8ANS", "ANSEXT=ans"}, ExpectedRecord().AnsiExtension("ANS"), ""},
      // Their lines are searched for the 18 keys as every other line.
      {{"HTMLFILE=/bbs/SYSOP/news.html"},
       ExpectedRecord().Sysop("news.html"),
       OutputsRecord("", 0, "/bbs/SYSOP/news.html")},
      {{"HTMLFILE=textext.html"},
       ExpectedRecord().TextExtension("HTM"),
       OutputsRecord("", 0, "textext.html")},
      {{"BBSNAME=The HTMLFILE Board"},
       ExpectedRecord().BbsName("The HTMLFILE Board"),
       OutputsRecord("", 0, "Board")},
  };
  for (const OutputKeyCase& c : cases) {
    EXPECT_EQ(c.record1.bytes() + c.record2, Load(CrLfLines(c.lines)))
        << ::testing::PrintToString(c.lines);
  }
}

// The numbers follow the order of the PC colours and the codes that of ANSI, so 1 is 34 and 4 is
// 31. From 8 on, the code is that of the number eight lower plus 100: 9 gives 134. Text that
// matches no number exactly gives 0; blanks count, so a caller has to trim first, as loading does.
TEST(ColorNumberToCodeTest, ExactColourNumbers) {
  const std::pair<std::string, int> cases[] = {
      {"0", 30},   {"1", 34},
      {"2", 32},   {"3", 36},
      {"4", 31},   {"5", 35},
      {"6", 33},   {"7", 37},
      {"8", 130},  {"9", 134},
      {"10", 132}, {"11", 136},
      {"12", 131}, {"13", 135},
      {"14", 133}, {"15", 137},
      {"", 0},     {"07", 0},
      {" 7", 0},   {"7 ", 0},
      {"16", 0},   {"-1", 0},
      {"1O", 0},   {"F", 0},
      {"0x7", 0},  {std::string(1, '\0'), 0},
  };
  for (const auto& [number, code] : cases) EXPECT_EQ(code, ColorNumberToCode(number)) << number;
}

// Converts values without any file, which separates the layout of the record from the parsing. 258
// has two different bytes and -2 a sign, so a swapped byte order or a wrong width would show. The
// texts differ from one another, so exchanged fields are noticed as well.
TEST(SettingsRecordTest, FieldsSitAtTheirOffsets) {
  ConfigurationValues values;
  values.sysop = "S";
  values.bbsName = "B";
  values.pathToFile = "P";
  values.ansExt = "A";
  values.asciiExt = "C";
  values.textExt = "T";
  values.useClear = "YES";
  values.pauseCode = "@";
  values.background = "258";
  values.boxType = "-2";
  values.custBox1 = "1";
  values.custBox2 = "2 2";
  values.custBox3 = "3";
  values.boxColor = "1";
  values.headerColor = "12";
  values.mainTextColor = "15";
  values.runAtMidnight = "YES";
  values.separator = "---";
  SettingsRecord settings = ConvertConfiguration(values);
  ExpectedRecord expected;
  expected.Sysop("S").BbsName("B").OutputPath("P").AnsiExtension("A").AsciiExtension("C");
  expected.TextExtension("T").ClearScreen(-1).PauseCode("@").Background(258).BoxType(-2);
  expected.Box1("1").Box2("22").Box3("3").BoxColor(34).HeaderColor(131).MainTextColor(137);
  expected.Maintenance(-1).Separator("---");
  // Reading the object as raw bytes works only while the record has no padding and is exactly as
  // long as it is in the file.
  EXPECT_EQ(expected.bytes(), std::string(reinterpret_cast<const char*>(&settings), 217));
}

// These tests write heraldn.dat themselves and never load a configuration, so they can give the
// readers files that LoadConfiguration would not produce.
class SettingsFileTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    EnterBoard();
  }
};

// The bytes after the first 217 are ignored here. The record keeps the blanks around the separator
// as stored, and SeparatorText is what removes them.
TEST_F(SettingsFileTest, ReadSettingsGivesRecord1) {
  ExpectedRecord expected;
  expected.Sysop("Owl").Separator(" *** ");
  WriteFile("heraldn.dat", expected.bytes() + "second record");
  SettingsRecord settings = ReadSettings();
  EXPECT_EQ(expected.bytes(), std::string(reinterpret_cast<const char*>(&settings), 217));
  EXPECT_EQ("***", SeparatorText(settings));
  EXPECT_EQ(1, AvailableFileNumber());
}

// A record that reads back as zeros was lost after the run wrote it: the error says
// so instead of blaming a setting of heraldn.cfg for the zeros.
TEST_F(SettingsFileTest, ASettingsFileThatLostItsRecordStopsTheRunSayingSo) {
  struct Case {
    const char* name;
    const char* bytes;  // nullptr: no file
    int number;
    std::string message;
  };
  // Both messages end in this text and differ in the cause they name.
  const std::string lost = ", so the settings read from heraldn.cfg are lost; run heraldn again";
  const Case cases[] = {
      {"removed", nullptr, 53,
       "heraldn.dat changed during the run: another program removed it" + lost},
      {"emptied", "", 62,
       "heraldn.dat changed during the run: another program replaced or emptied it" + lost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file of the previous case is removed first; a null bytes pointer then leaves it missing,
    // while an empty string creates a file of length zero.
    unlink(PathOf("heraldn.dat").c_str());
    if (c.bytes != nullptr) WriteFile("heraldn.dat", c.bytes);
    try {
      ReadSettings();
      // Reached only if ReadSettings returns, which would mean that zeros or leftovers were taken
      // for settings.
      ADD_FAILURE() << "no stop";
    } catch (const RunError& error) {
      EXPECT_EQ(c.number, error.number());
      EXPECT_EQ("heraldn.dat", error.context().file);
      EXPECT_EQ(0, error.context().line);
      EXPECT_EQ(c.message, error.context().message);
    }
    EXPECT_EQ(1, AvailableFileNumber()) << "the file is closed";
  }
}

// A heraldn.dat that ends after record 1 is a normal one: reading record 2 then gives unset
// values, not an error.
TEST_F(SettingsFileTest, OutputSettingsAreRecord2AndNoneWithoutIt) {
  WriteFile("heraldn.dat", ExpectedRecord().bytes());
  OutputSettingsRecord outputs = ReadOutputSettings();
  EXPECT_EQ("", Utf8Extension(outputs));
  EXPECT_EQ("", HtmlFileName(outputs));
  EXPECT_FALSE(outputs.utf8Glyphs.IsSet());
  EXPECT_FALSE(outputs.AnySet());

  // The blanks around the file name are written as they stand, since the expected bytes contain
  // them, and HtmlFileName trims them on reading. Writing record 2 leaves record 1 untouched.
  outputs.utf8Extension.Store("utf8ans");
  outputs.htmlFile.Store(" news.html ");
  WriteOutputSettings(outputs);
  EXPECT_EQ(ExpectedRecord().bytes() + OutputsRecord("utf8ans", 0, " news.html"),
            ReadFile("heraldn.dat"));
  outputs = ReadOutputSettings();
  EXPECT_EQ("utf8ans", Utf8Extension(outputs));
  EXPECT_EQ("news.html", HtmlFileName(outputs));
  EXPECT_EQ(1, AvailableFileNumber());
}

// The one read of both records gives what the two reads give, stops included.
TEST_F(SettingsFileTest, BothRecordsReadAtOnceAreWhatTheTwoReadsGive) {
  ExpectedRecord record1;
  record1.Sysop("Owl").Separator("---");
  const std::string both = record1.bytes() + OutputsRecord("utf8ans", 1, "news.html");
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // nullopt: no file
  };
  // The third case ends within record 2, and the fourth has more bytes than both records, so short
  // and surplus input are covered along with the plain ones.
  const Case cases[] = {
      {"record 1 alone", record1.bytes()},
      {"both records", both},
      {"part of record 2", record1.bytes() + "\xFF\xFFutf8"},
      {"a third record after them", both + std::string(217, 'x')},
      {"removed", std::nullopt},
      {"emptied", ""},
  };
  const auto place = [this](const Case& c) {
    unlink(PathOf("heraldn.dat").c_str());
    // An empty string is still a value here, so it creates an empty file; only nullopt leaves the
    // file missing.
    if (c.bytes) WriteFile("heraldn.dat", *c.bytes);
  };
  const auto asBytes = [](const auto& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
  };
  // Turns a stop into its number and message, and a normal return into an empty string, so one
  // comparison covers whether the reads stop and with what.
  const auto stopOf = [](auto&& read) {
    try {
      read();
    } catch (const RunError& error) {
      return std::to_string(error.number()) + " " + error.context().message;
    }
    return std::string();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is placed again before the single read, so that it starts from the same bytes as
    // the two reads did.
    place(c);
    std::string twoReads;
    const std::string twoStop = stopOf([&] {
      // The first record is assigned before the second is read. If only the second read stopped,
      // twoReads would hold 217 bytes and oneRead none, and the comparison would fail.
      twoReads = asBytes(ReadSettings());
      twoReads += asBytes(ReadOutputSettings());
    });
    place(c);
    std::string oneRead;
    const std::string oneStop = stopOf([&] { oneRead = asBytes(ReadSettingsAndOutputs()); });
    EXPECT_EQ(twoStop, oneStop);
    EXPECT_EQ(twoReads, oneRead);
    EXPECT_EQ(1, AvailableFileNumber()) << "the file is closed";
  }
}

// Of the 300 bytes the first 217 are replaced and the last 83 stay, so WriteSettings neither
// shortens the file nor touches what follows record 1.
TEST_F(SettingsFileTest, WriteSettingsWritesRecord1Only) {
  WriteFile("heraldn.dat", std::string(300, 'x'));
  ExpectedRecord expected;
  expected.BoxType(3);
  SettingsRecord settings;
  // Copying the expected bytes straight into the record keeps ConvertConfiguration out of this
  // test.
  std::memcpy(&settings, expected.bytes().data(), 217);
  WriteSettings(settings);
  EXPECT_EQ(expected.bytes() + std::string(83, 'x'), ReadFile("heraldn.dat"));
}

}  // namespace
}  // namespace heraldn
