/*
 * Turns the command line into a ParsedOptions without printing or exiting: done, with its status
 * and text, tells the caller that there is nothing to run. ParseOptions first scans all words with
 * getopt_long, noting each mode and each option tied to a mode. Only after the scan does it check
 * how they go together, since options may come in any order. The first complaint ends the parse
 * through UsageError. The scan uses getopt's global variables, so two parses must not run at once.
 */
#include "app/options.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace heraldn {

namespace {

// Written by hand, so a change to kLongOptions or to a default has to be made here as well.
constexpr const char* kUsage =
    "Usage: heraldn [OPTION]...\n"
    "Turns the board's news.txt into its ANSI, ASCII and text bulletins, as heraldn.cfg\n"
    "sets them; run in the board's directory.\n"
    "\n"
    "  -n, --check            check the board and tell what a run would do; change nothing\n"
    "  -p, --preview[=FORM]   show the ANSI bulletin as an 80-column ANSI caller sees it;\n"
    "                         FORM utf8 shows the UTF-8 variant, html the web page\n"
    "      --list             list the items of news.txt and what tonight's run does with them\n"
    "      --json             with --list: the same as JSON\n"
    "      --add              add an item, checked first; its body from --body or standard input\n"
    "      --headline=TEXT    the new item's headline\n"
    "      --date-line=TEXT   the new item's date line, shown after the headline\n"
    "      --expires=DATE     the new item's expiry: a date, +DAYS from today, or never\n"
    "      --first            the new item goes first, not last\n"
    "      --body=FILE        the new item's body lines\n"
    "      --expire=N         move item N to News.old now, as the maintenance would\n"
    "      --remove=N         delete item N, without keeping it in News.old\n"
    "      --edit             edit news.txt with $VISUAL or $EDITOR, saved only when it checks\n"
    "  -C, --directory=DIR    change to DIR first (each -C relative to the one before)\n"
    "  -w, --wait=SECONDS     wait at most SECONDS for another run here (default 600)\n"
    "  -q, --quiet            no warning or note lines\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Exit status: 0; 1 when --check, --preview or --list finds an error, or a change\n"
    "is refused; 2 for a usage error; 75 when the wait for another run timed out; 255\n"
    "for a run stopped by an error.\n"
    "The manual: man heraldn (options, diagnostics), man heraldn.cfg (the board's files).\n";

// Starts from a fresh ParsedOptions, so nothing read before the mistake reaches the caller.
ParsedOptions UsageError(const std::string& complaint) {
  ParsedOptions parsed;
  parsed.done = true;
  parsed.status = kUsageError;
  parsed.errors = "heraldn: " + complaint + "\nTry 'heraldn --help'.\n";
  return parsed;
}

// Reads a plain decimal number within the limits and leaves number untouched when it refuses. Both
// limits must fit an int, as the value is narrowed to one.
bool ReadNumber(const char* text, long lowest, long highest, int& number) {
  // strtol would skip blanks and take a sign, so " 5", "+5" and "-1" are refused here, and an
  // empty text too.
  if (text == nullptr || *text < '0' || *text > '9') return false;
  // strtol sets errno on overflow but never clears it, so an old value would look like a failure.
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  // end must have reached the closing zero: "12x" stops at the x and is refused.
  if (errno != 0 || *end != '\0' || value < lowest || value > highest) return false;
  number = static_cast<int>(value);
  return true;
}

bool ReadPreviewForm(const char* text, PreviewForm& form) {
  // No argument came: --preview stood without "=FORM", or the short -p was used, which takes none
  // in the option string.
  if (text == nullptr) {
    form = PreviewForm::kAnsi;
    return true;
  }
  const std::string_view name = text;
  if (name == "ansi") {
    form = PreviewForm::kAnsi;
  } else if (name == "utf8") {
    form = PreviewForm::kUtf8;
  } else if (name == "html") {
    form = PreviewForm::kHtml;
  } else {
    return false;
  }
  return true;
}

// "option '--ex' is ambiguous; possibilities: '--expire' '--expires'" for a long
// option that abbreviates several, "" for any other.
std::string AmbiguousOption(std::string_view given, const option* known) {
  if (given.substr(0, 2) != "--") return "";
  // The name without the dashes and any argument: "--ex=5" has its '=' at 4, which leaves the two
  // characters "ex". Without a '=' the length is far past the end, and substr cuts it there.
  const std::string_view name = given.substr(2, given.find('=') - 2);
  std::string possibilities;
  int matches = 0;
  for (; known->name != nullptr; ++known) {
    if (std::string_view(known->name).substr(0, name.size()) == name) {
      possibilities += std::string(" '--") + known->name + "'";
      ++matches;
    }
  }
  // Full names do not come this far: "--expire" also begins "--expires", but getopt_long takes an
  // exact match before it looks for abbreviations.
  if (matches < 2) return "";
  return "option '" + std::string(given) + "' is ambiguous; possibilities:" + possibilities;
}

// The options that take no short form.
enum LongOnly : int {
  // Starts above every char value, so no long-only option can be mistaken for a short one's
  // letter.
  kList = 256,
  kJson,
  kAdd,
  kHeadline,
  kDateLine,
  kExpires,
  kFirst,
  kBody,
  kExpire,
  kRemove,
  kEdit,
};

// The modes in the order their complaints name them.
constexpr std::pair<ProgramMode, const char*> kModeNames[] = {
    {ProgramMode::kCheck, "--check"},   {ProgramMode::kPreview, "--preview"},
    {ProgramMode::kList, "--list"},     {ProgramMode::kAdd, "--add"},
    {ProgramMode::kExpire, "--expire"}, {ProgramMode::kRemove, "--remove"},
    {ProgramMode::kEdit, "--edit"},
};

// An option that only one mode takes, and whether it was given.
struct ModeOption {
  const char* name;
  ProgramMode mode;
  // Kept apart from the value, so that an empty "--headline=" still counts as given.
  bool given = false;

  // The option's argument into value.
  void Take(std::string& value) {
    given = true;
    // optarg is overwritten by the next getopt_long call, so its text is copied at once.
    value = optarg;
  }
};

}  // namespace

ParsedOptions ParseOptions(int argc, char** argv) {
  static const option kLongOptions[] = {
      {"check", no_argument, nullptr, 'n'},
      {"preview", optional_argument, nullptr, 'p'},
      {"directory", required_argument, nullptr, 'C'},
      {"wait", required_argument, nullptr, 'w'},
      {"quiet", no_argument, nullptr, 'q'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {"list", no_argument, nullptr, kList},
      {"json", no_argument, nullptr, kJson},
      {"add", no_argument, nullptr, kAdd},
      {"headline", required_argument, nullptr, kHeadline},
      {"date-line", required_argument, nullptr, kDateLine},
      {"expires", required_argument, nullptr, kExpires},
      {"first", no_argument, nullptr, kFirst},
      {"body", required_argument, nullptr, kBody},
      {"expire", required_argument, nullptr, kExpire},
      {"remove", required_argument, nullptr, kRemove},
      {"edit", no_argument, nullptr, kEdit},
      {nullptr, 0, nullptr, 0},
  };
  ParsedOptions parsed;
  ProgramOptions& options = parsed.options;
  // Every mode met is kept, so that two different ones can be refused later while a repeated one
  // passes.
  std::vector<ProgramMode> modes;
  ModeOption json{"--json", ProgramMode::kList};
  ModeOption headline{"--headline", ProgramMode::kAdd};
  ModeOption dateLine{"--date-line", ProgramMode::kAdd};
  ModeOption expires{"--expires", ProgramMode::kAdd};
  ModeOption first{"--first", ProgramMode::kAdd};
  ModeOption body{"--body", ProgramMode::kAdd};
  bool help = false;
  bool version = false;
  optind = 0;  // a fresh scan, also when parsed more than once in a process
  opterr = 0;  // the complaints are the program's own
  for (;;) {
    int index = 0;
    // The leading ':' makes a missing argument come back as ':' and not as '?', which gives it a
    // message of its own.
    int option = getopt_long(argc, argv, ":npC:w:qhV", kLongOptions, &index);
    if (option == -1) break;
    switch (option) {
      case 'n': modes.push_back(ProgramMode::kCheck); break;
      case 'p':
        modes.push_back(ProgramMode::kPreview);
        if (!ReadPreviewForm(optarg, options.previewForm)) {
          return UsageError("invalid preview form '" + std::string(optarg) +
                            "' (ansi, utf8 or html)");
        }
        break;
      case kList: modes.push_back(ProgramMode::kList); break;
      case kAdd: modes.push_back(ProgramMode::kAdd); break;
      case kEdit: modes.push_back(ProgramMode::kEdit); break;
      case kExpire:
      case kRemove:
        modes.push_back(option == kExpire ? ProgramMode::kExpire : ProgramMode::kRemove);
        // Both options write the same itemNumber, which is harmless because giving both is refused
        // after the scan. index is valid here, since neither has a short form and getopt_long sets
        // it for long options.
        if (!ReadNumber(optarg, 1, 32767, options.itemNumber)) {
          return UsageError("invalid argument '" + std::string(optarg) + "' for '--" +
                            kLongOptions[index].name + "' (an item number from 1 to 32767)");
        }
        break;
      case kJson: json.given = options.json = true; break;
      case kFirst: first.given = options.item.first = true; break;
      case kHeadline: headline.Take(options.item.headline); break;
      case kDateLine: dateLine.Take(options.item.dateLine); break;
      case kExpires: expires.Take(options.item.expires); break;
      case kBody: body.Take(options.item.bodyFile); break;
      // The order is kept, because each directory is relative to the one before.
      case 'C': options.directories.emplace_back(optarg); break;
      case 'w':
        if (!ReadNumber(optarg, 0, INT_MAX, options.waitSeconds)) {
          return UsageError("invalid number of seconds to wait: '" + std::string(optarg) + "'");
        }
        break;
      case 'q': options.quiet = true; break;
      case 'h': help = true; break;
      case 'V': version = true; break;
      case ':':
        return UsageError("option '" + std::string(argv[optind - 1]) + "' needs an argument");
      // getopt_long gives '?' for several mistakes, told apart by optopt. It holds the option's
      // value for an argument that is not allowed, the letter for an unknown short option, and 0
      // for an unknown or ambiguous long one.
      default:
        // Every short option is valid, so one getopt names here came as "--check=yes".
        for (const auto* known = kLongOptions; known->name != nullptr; ++known) {
          if (optopt != 0 && known->val == optopt && known->has_arg == no_argument) {
            return UsageError("option '--" + std::string(known->name) +
                              "' doesn't allow an argument");
          }
        }
        if (optopt != 0)
          return UsageError(std::string("invalid option -- '") + static_cast<char>(optopt) + "'");
        // Tried before the general complaint, as getopt_long reports an ambiguous name in the same
        // way as an unknown one.
        if (std::string ambiguous = AmbiguousOption(argv[optind - 1], kLongOptions);
            !ambiguous.empty()) {
          return UsageError(ambiguous);
        }
        return UsageError("unrecognized option '" + std::string(argv[optind - 1]) + "'");
    }
  }
  // getopt_long moves words that are no options to the end, so the first of them stands at optind.
  // "--preview html" ends here too, since an optional argument has to be joined with '='.
  if (optind < argc) return UsageError("unexpected argument '" + std::string(argv[optind]) + "'");
  std::vector<const char*> given;
  // Goes through the table and not through modes, so the order typed does not matter and a repeat
  // counts once: "--edit --list" gives "--list and --edit cannot go together".
  for (const auto& [mode, name] : kModeNames) {
    if (std::find(modes.begin(), modes.end(), mode) != modes.end()) given.push_back(name);
  }
  if (given.size() > 1) {
    return UsageError(std::string(given[0]) + " and " + given[1] + " cannot go together");
  }
  if (!modes.empty()) options.mode = modes.front();
  // Needs the mode settled above. For example "--add --json" is refused with "--json goes only
  // with --list".
  for (const ModeOption* alone : {&json, &headline, &dateLine, &expires, &first, &body}) {
    if (alone->given && options.mode != alone->mode) {
      return UsageError(std::string(alone->name) + " goes only with " +
                        (alone->mode == ProgramMode::kList ? "--list" : "--add"));
    }
  }
  if (options.mode == ProgramMode::kAdd) {
    // --body is not among them, as the body may come from standard input.
    for (const ModeOption* needed : {&headline, &dateLine, &expires}) {
      if (!needed->given) return UsageError(std::string("--add needs ") + needed->name);
    }
  }
  // Comes after every check, so "--help" beside a mistake still gives the complaint. When both are
  // given, help wins over version.
  if (help || version) {
    parsed.done = true;
    // HERALDN_VERSION is joined to its neighbours by the compiler, so it must be defined as a
    // quoted string.
    parsed.output = help ? kUsage : "heraldn " HERALDN_VERSION "\n";
    return parsed;
  }
  return parsed;
}

}  // namespace heraldn
