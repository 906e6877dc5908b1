#pragma once
// The device root the host program works on: the folders a device has, with
// the pane's bundle and its entry list installed from this build.
//
// A root belongs to its user once made: the bundle is installed into a root
// that lacks it or holds another build's (a record of what was installed is
// kept in the root), and is otherwise left as the user has it. Preparation
// runs under an exclusive lock in the root, so processes started together
// on one root install once and never see a file half-written.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/foundation/Result.h"

namespace vl::app {

class DeviceRoot {
 public:
  // "$XDG_DATA_HOME/velumine-prefs/device", else "~/.local/share/velumine-prefs/device".
  static std::string defaultPath();
  // Where this build or install keeps the bundle to install:
  // "<prefix>/share/velumine" for "<prefix>/bin/velumine-prefs".
  static std::string shareFolder();

  struct Request {
    // Reinstall the bundle and the entry list whatever they hold, and restore
    // the demo themes (a removed themes folder is made again).
    bool reset = false;
    // Add the demo themes to the themes folder; existing files are kept.
    bool demoThemes = false;
    // Compare the installed files with the record, to name the ones a user
    // changed (init does; other commands only look for missing files).
    bool listEdits = false;
  };
  // What tells a file's bytes unchanged without reading them: a file written
  // again gets new modification and change times, a file put in its place
  // another inode; the change time cannot be set back by hand.
  struct FileIdentity {
    std::uint64_t dev = 0, ino = 0;
    std::int64_t size = 0, mtime = 0, ctime = 0;  // times in nanoseconds
    bool operator==(const FileIdentity&) const = default;
  };
  // What preparing did, for `init` to say.
  struct Report {
    std::vector<std::string> changes;  // "created ...", "installed ...", one a change
    std::vector<std::string> kept;     // device paths of installed files the user changed
    std::uint64_t moduleHash = 0;      // the content the installed module must have
    std::optional<FileIdentity> module;  // the installed module, when found to hold it
  };

  // Fails, naming the path and the reason, when the root cannot be used:
  // empty or the machine's root, not a folder, not writable where a write is
  // needed, or holding a link, FIFO or device where the bundle goes. A failed
  // install leaves the files that were there and no record of it.
  static Status prepare(const std::string& root, const Request& request, Report* report = nullptr);
  static Status prepare(const std::string& root) { return prepare(root, {}); }

  // Whether `root` may be a device root: neither empty nor the machine's own root.
  static Status acceptableRoot(const std::string& root);
  // Whether the open file `fd` holds the module `prepare` reported: the file
  // it found whole, unchanged since, or one with the same bytes.
  static Status isInstalledModule(int fd, const Report& prepared, const std::string& path);

  static constexpr const char* kThemesFolder = "/Library/Application Support/Velumine/Themes";
  // In the root: the lock preparation holds, and the record of what was installed.
  static constexpr const char* kLockName = ".velumine-prefs.lock";
  static constexpr const char* kRecordName = ".velumine-prefs.installed";
};

}  // namespace vl::app
