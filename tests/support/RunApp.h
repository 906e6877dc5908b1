/*
 * Gives the child its three standard streams as files in the caller's `scratch` folder instead of
 * pipes, so a long output can't fill a pipe and stall it while the parent waits. Both outputs are
 * read only after the child has ended. The file names are fixed, so runs that overlap need
 * separate folders.
 */
#pragma once
// Runs the built velumine-prefs with an argument vector (no shell), feeding
// it `input` and collecting what it prints.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace vl::test {

struct AppResult {
  int status = -1;
  std::string out, err;
};

inline AppResult runApp(const std::string& scratch, std::vector<std::string> args, const std::string& input = {}) {
  const std::string in = scratch + "/app.in", out = scratch + "/app.out", err = scratch + "/app.err";
  // The unnamed stream closes at the end of this statement, so the input is complete on disk
  // before the child opens it.
  std::ofstream(in) << input;
  args.insert(args.begin(), VL_APP_PATH);
  // These pointers reach into the strings of `args`, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  AppResult result;
  pid_t pid = -1;
  if (posix_spawn(&pid, VL_APP_PATH, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit code of 3 gives 3; death by a signal gives -1, as does a failed spawn.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  auto slurp = [](const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  };
  result.out = slurp(out);
  result.err = slurp(err);
  return result;
}

}  // namespace vl::test
