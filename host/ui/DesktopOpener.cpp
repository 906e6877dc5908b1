/*
 * Hands web links to a desktop program run as a child process. open() checks the link, collects
 * finished children, then spawns the program and remembers its pid; wait() claims a pid and
 * returns its exit code. The mutex guards the pid list and the program name as one is started.
 */
#include "host/ui/DesktopOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <mutex>
#include <vector>

extern char** environ;

namespace vl {

namespace {

std::mutex mutex;
std::vector<pid_t> running;  // started and not yet waited for

std::string& programStorage() {
  static std::string p = "xdg-open";
  return p;
}

// The prefix must be given in lower case, as only s is lowered.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// Openers that finished since the last call are collected, so none lingers as a zombie.
void reapFinishedLocked() {
  std::erase_if(running, [](pid_t pid) {
    int status = 0;
    // waitpid gives 0 while the child still runs. Its pid means it has just been collected, and -1
    // that there is nothing to wait for, so both leave the list.
    return waitpid(pid, &status, WNOHANG) != 0;
  });
}

}  // namespace

bool DesktopOpener::isWebLink(std::string_view url) {
  constexpr std::size_t kMaxLength = 8192;
  if (url.size() > kMaxLength) return false;
  std::size_t rest;
  if (startsWithNoCase(url, "https://"))
    rest = 8;
  else if (startsWithNoCase(url, "http://"))
    rest = 7;
  else
    return false;
  if (url.size() == rest) return false;
  return std::none_of(url.begin(), url.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    // Refuses spaces, control characters and DEL; bytes from 0x80 up pass.
    return u <= 0x20 || u == 0x7f;
  });
}

pid_t DesktopOpener::open(std::string_view url) {
  if (!isWebLink(url)) return -1;
  std::lock_guard lock(mutex);
  reapFinishedLocked();
  std::string prog = programStorage();
  // A copy, because argv needs writable, null-terminated text and a string_view promises neither.
  // The link is passed as one argument, with no shell to interpret it.
  std::string link(url);
  char* argv[] = {prog.data(), link.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The opener reads nothing from us and its chatter is not ours to print.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, prog.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself instead of setting errno.
  if (rc != 0) return -1;
  running.push_back(pid);
  return pid;
}

int DesktopOpener::wait(pid_t pid) {
  {
    std::lock_guard lock(mutex);
    auto it = std::find(running.begin(), running.end(), pid);
    // Also the result for a child that a later open() has already collected.
    if (it == running.end()) return -1;
    // Taken off the list first, so that open() cannot collect the child's status, and the lock is
    // released before the blocking wait below.
    running.erase(it);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit code and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void DesktopOpener::setProgram(std::string program) {
  std::lock_guard lock(mutex);
  programStorage() = std::move(program);
}

const std::string& DesktopOpener::program() { return programStorage(); }

}  // namespace vl
