// What every command that reads or changes the board's news shares: it runs under
// the run's lock, after what an interrupted maintenance left is settled, so that it
// never meets a nightly run; it replaces news.txt whole; and it says what tonight's
// run will make of the result.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "config/settings_record.h"
#include "support/text/text.h"

namespace heraldn {

// What a command finds on the board: the settings as the run reads them.
struct NewsBoard {
  SettingsRecord settings;
  Text separator;
  bool maintenance = false;
};

// The command in the board, with the lock held and a pending maintenance settled
// (settle false: only looked at, nothing changed). Gives its exit status; 75 when
// the wait for another run timed out, and 1 after an error stop on the way, whose
// line goes to standard error.
int RunNewsCommand(int waitSeconds, bool settle,
                   const std::function<int(const NewsBoard&)>& command);

// news.txt replaced by the bytes: written under a temporary name, given the old
// file's mode and owner, made durable and renamed over it.
void ReplaceNewsSource(std::string_view bytes);

// "Tonight's run: the bulletins will show 4 items.", or what stops it.
std::string TonightLine();

// The text between double quotes for the sysop's terminal: code page 437 shown as
// UTF-8 where the locale uses it, control bytes escaped as the diagnostics do.
std::string QuotedForSysop(std::string_view text);

// "heraldn: message" on standard error.
void Complain(std::string_view message);
// The text on standard output.
void Say(std::string_view text);

}  // namespace heraldn
