#include "app/options.h"

#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace heraldn {

namespace {

constexpr const char* kUsage =
    "Usage: heraldn [OPTION]...\n"
    "Turns the board's news.txt into its ANSI, ASCII and text bulletins, as heraldn.cfg\n"
    "sets them; run in the board's directory.\n"
    "\n"
    "  -n, --check            check the board and tell what a run would do; change nothing\n"
    "  -p, --preview[=FORM]   show the ANSI bulletin as an 80-column ANSI caller sees it;\n"
    "                         FORM utf8 shows the UTF-8 variant, html the web page\n"
    "  -C, --directory=DIR    change to DIR first (each -C relative to the one before)\n"
    "  -w, --wait=SECONDS     wait at most SECONDS for another run here (default 600)\n"
    "  -q, --quiet            no warning or note lines\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Exit status: 0; 1 when --check or --preview finds an error; 2 for a usage error;\n"
    "75 when the wait for another run timed out; 255 for a run stopped by an error.\n"
    "The manual: man heraldn (options, diagnostics), man heraldn.cfg (the board's files).\n";

ParsedOptions UsageError(const std::string& complaint) {
  ParsedOptions parsed;
  parsed.done = true;
  parsed.status = kUsageError;
  parsed.errors = "heraldn: " + complaint + "\nTry 'heraldn --help'.\n";
  return parsed;
}

bool ReadSeconds(const char* text, int& seconds) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < 0 || value > INT_MAX) return false;
  seconds = static_cast<int>(value);
  return true;
}

bool ReadPreviewForm(const char* text, PreviewForm& form) {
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

}  // namespace

ParsedOptions ParseOptions(int argc, char** argv) {
  static const option kLongOptions[] = {
      {"check", no_argument, nullptr, 'n'},           {"preview", optional_argument, nullptr, 'p'},
      {"directory", required_argument, nullptr, 'C'}, {"wait", required_argument, nullptr, 'w'},
      {"quiet", no_argument, nullptr, 'q'},           {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},         {nullptr, 0, nullptr, 0},
  };
  ParsedOptions parsed;
  ProgramOptions& options = parsed.options;
  bool check = false;
  bool preview = false;
  bool help = false;
  bool version = false;
  optind = 0;  // a fresh scan, also when parsed more than once in a process
  opterr = 0;  // the complaints are the program's own
  for (;;) {
    int index = 0;
    int option = getopt_long(argc, argv, ":npC:w:qhV", kLongOptions, &index);
    if (option == -1) break;
    switch (option) {
      case 'n': check = true; break;
      case 'p':
        preview = true;
        if (!ReadPreviewForm(optarg, options.previewForm)) {
          return UsageError("invalid preview form '" + std::string(optarg) +
                            "' (ansi, utf8 or html)");
        }
        break;
      case 'C': options.directories.emplace_back(optarg); break;
      case 'w':
        if (!ReadSeconds(optarg, options.waitSeconds)) {
          return UsageError("invalid number of seconds to wait: '" + std::string(optarg) + "'");
        }
        break;
      case 'q': options.quiet = true; break;
      case 'h': help = true; break;
      case 'V': version = true; break;
      case ':':
        return UsageError("option '" + std::string(argv[optind - 1]) + "' needs an argument");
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
        return UsageError("unrecognized option '" + std::string(argv[optind - 1]) + "'");
    }
  }
  if (optind < argc) return UsageError("unexpected argument '" + std::string(argv[optind]) + "'");
  if (check && preview) return UsageError("--check and --preview cannot go together");
  if (help || version) {
    parsed.done = true;
    parsed.output = help ? kUsage : "heraldn " HERALDN_VERSION "\n";
    return parsed;
  }
  if (check) options.mode = ProgramMode::kCheck;
  if (preview) options.mode = ProgramMode::kPreview;
  return parsed;
}

}  // namespace heraldn
