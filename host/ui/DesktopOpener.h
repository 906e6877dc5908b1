#pragma once
// Hands a web link to the desktop's opener ("xdg-open" by default) as a
// separate program, with the link as its one argument: no shell is involved,
// so nothing in the link is ever read as a command.

#include <string>
#include <string_view>
#include <sys/types.h>

namespace vl {

class DesktopOpener {
 public:
  // Only http and https links, without spaces or control characters, are handed over.
  static bool isWebLink(std::string_view url);
  // Starts the opener and returns its process id, or -1 when the link is not a
  // web link or the program could not be started. Does not wait for it.
  static pid_t open(std::string_view url);
  // Waits for an opener started by `open` and returns its exit status (-1 if unknown).
  static int wait(pid_t pid);

  // The program to run (looked up on PATH unless it contains a slash).
  static void setProgram(std::string program);
  static const std::string& program();
};

}  // namespace vl
