/*
 * Stops a run that keeps root's rights when a file or directory could have been written by another
 * user. TrustOnlyRoot sets the mode, and RequireTrustedDirectories does nothing without it; the
 * other checks act whenever they are called. The directory check walks a path one component at a
 * time through open descriptors, and remembers each directory whose walk was completed. The
 * refusals are worded by Untrusted, WayStop and LinkStop and end in TrustStop, with the same error
 * number.
 */
#include "support/access/root_trust.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <string_view>

#include "support/access/directory_listing.h"
#include "support/os/fd.h"
#include "support/report/diagnostics.h"
#include "support/report/run_error.h"

namespace heraldn {

namespace {

bool onlyRoot = false;
// Keyed by the directory's text as resolved, so two spellings of one directory are walked
// separately.
std::set<std::string> trustedDirectories;  // walked once a run: no other user can change them

constexpr std::string_view kWhy =
    "a run that keeps root's rights trusts only what root alone could have written: run heraldn "
    "as the board's owner (from that user's crontab, or with User= in its timer), or ";

std::string OwnerText(uid_t owner) {
  if (owner == 0) return "root";
  std::string id = "uid " + std::to_string(owner);
  if (const passwd* entry = getpwuid(owner)) return std::string(entry->pw_name) + " (" + id + ")";
  return id;
}

std::string ModeText(mode_t mode) {
  // The mask leaves at most four octal digits, such as "0755" or "1777", which fit with the
  // closing NUL.
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

[[noreturn]] void TrustStop(const std::string& name, std::string message, SourcePlace where) {
  ErrorStop(kPathFileAccessError, {name, 0, 0, std::move(message)}, where);
}

// What is wrong with a directory or file that root alone may not have written, and
// the ways out; "" when root alone could. shared: a directory outside the board.
std::string Untrusted(const struct stat& info, bool shared) {
  // Root's ownership is not enough: mode 0775 has the group write bit (020) set, so members of the
  // group could change the contents.
  const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (info.st_uid == 0 && !othersWrite) return "";
  std::string message = "belongs to " + OwnerText(info.st_uid) + " and has mode " +
                        ModeText(info.st_mode) + "; " + std::string(kWhy);
  if (info.st_uid != 0) return message + "chown root it and chmod go-w it";
  // A directory everyone shares, such as /tmp, is no place for the run's files.
  const mode_t everyone = S_ISVTX | S_IWOTH;
  // Both bits are required: 1777 has the sticky bit and write for others, while 1775 lacks the
  // latter and gets the chmod advice.
  if (shared && (info.st_mode & everyone) == everyone)
    return message + "keep the bulletins out of it";
  return message + "chmod go-w it";
}

// A directory on the way to name: the message names both, since a caller that knows
// the setting behind the name puts its own in the error's place.
[[noreturn]] void WayStop(const std::string& directory, const ResolvedName& name,
                          const std::string& what, SourcePlace where) {
  TrustStop(directory,
            "the directory " + Quoted(directory) + " on the way to " + Quoted(DisplayName(name)) +
                " " + what,
            where);
}

[[noreturn]] void LinkStop(const std::string& link, const ResolvedName& name, SourcePlace where) {
  WayStop(link, name,
          "is a symbolic link; " + std::string(kWhy) + "put the directory itself in its place",
          where);
}

}  // namespace

void TrustOnlyRoot(bool only) {
  onlyRoot = only;
  // Each change of mode drops what was remembered, so directories are walked again under the new
  // setting.
  trustedDirectories.clear();
}

bool TrustsOnlyRoot() { return onlyRoot; }

void RequireRootAlone(const struct stat& info, const std::string& name, SourcePlace where) {
  std::string wrong = Untrusted(info, false);
  if (!wrong.empty()) TrustStop(name, std::move(wrong), where);
}

void RequireRootAlone(const ResolvedName& name, SourcePlace where) {
  struct stat info;
  // A name that cannot be looked up is no error here; the later open reports it.
  if (lstat(name.path.c_str(), &info) != 0) return;
  if (S_ISLNK(info.st_mode)) {
    TrustStop(DisplayName(name),
              "is a symbolic link; " + std::string(kWhy) + "put the file itself in its place",
              where);
  }
  RequireRootAlone(info, DisplayName(name), where);
}

void RequireTrustedDirectories(const ResolvedName& name, SourcePlace where) {
  if (!onlyRoot) return;
  std::string directory, last;
  SplitPath(name.path, directory, last);
  // An empty directory part means the name lies in the current directory, so there is nothing to
  // walk.
  if (directory.empty() || trustedDirectories.contains(directory)) return;
  const bool absolute = directory.front() == '/';
  Fd at(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat info;
  // Returning early leaves the directory out of the remembered set, so the next name in it is
  // walked again.
  if (!at || fstat(at.get(), &info) != 0) return;
  const auto requireRootAlone = [&](const std::string& shown) {
    std::string wrong = Untrusted(info, true);
    if (!wrong.empty()) WayStop(shown, name, wrong, where);
  };
  std::string walked = absolute ? "/" : "";
  if (absolute) requireRootAlone(walked);
  std::size_t start = 0;
  while (start < directory.size()) {
    // For "MSGS/OLD" the first round takes "MSGS" (0 to 4) and sets start to 5; the second takes
    // "OLD" (5 to 8), and start 9 ends the loop.
    std::size_t end = directory.find('/', start);
    if (end == std::string::npos) end = directory.size();
    const std::string component = directory.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    if (!walked.empty() && walked.back() != '/') walked += '/';
    walked += component;
    ResolvedName shown{walked, true};
    // The look-up is relative to the descriptor of the directory just judged, so renaming a parent
    // meanwhile cannot lead the walk elsewhere.
    if (fstatat(at.get(), component.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (S_ISLNK(info.st_mode)) LinkStop(DisplayName(shown), name, where);
    if (!S_ISDIR(info.st_mode)) return;  // the open reports the missing directory
    Fd next(openat(at.get(), component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) {
      // The entry was a directory a moment ago, so either error means something else took its
      // place between the two calls.
      if (errno == ELOOP || errno == ENOTDIR) LinkStop(DisplayName(shown), name, where);
      return;
    }
    // Owner and mode are read again from the opened directory, since the earlier result may
    // describe an entry that has been replaced.
    if (fstat(next.get(), &info) != 0) return;
    requireRootAlone(DisplayName(shown));
    at = std::move(next);
  }
  // Reached only when every component passed.
  trustedDirectories.insert(directory);
}

void RequireSingleName(const ResolvedName& name, SourcePlace where) {
  struct stat info;
  if (lstat(name.path.c_str(), &info) != 0) return;
  if (S_ISLNK(info.st_mode)) {
    TrustStop(DisplayName(name),
              "is a symbolic link, and this run writes it in place; " + std::string(kWhy) +
                  "put the file itself in its place",
              where);
  }
  // A link count of 1 means this is the file's only name. Anything but a regular file is left for
  // the open to judge.
  if (!S_ISREG(info.st_mode) || info.st_nlink <= 1) return;
  TrustStop(DisplayName(name),
            "has " + std::to_string(info.st_nlink) +
                " hard links, so writing it in place would change the file under its other names "
                "too; remove the other links, or copy it to a file of its own and rename that over "
                "it",
            where);
}

}  // namespace heraldn
