// Completion in a real interactive bash (readline on a terminal): what the Tab
// key puts on the line is quoted so that the line then runs as completed.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

struct Shell {
  std::string transcript;
  int status = -1;
};

// Types `input` into `bash -i` on a terminal of its own and collects what the
// terminal shows until the shell exits.
Shell typeIntoBash(const std::string& input, const std::string& home) {
  Shell shell;
  int terminal = -1;
  const std::string path = "PATH=" + std::filesystem::path(VL_APP_PATH).parent_path().string() + ":/usr/bin:/bin";
  const std::string homeVar = "HOME=" + home;
  pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) return shell;
  if (pid == 0) {
    const char* env[] = {path.c_str(), homeVar.c_str(), "PS1=$ ", "TERM=dumb", "INPUTRC=/dev/null",
                         "HISTFILE=/dev/null", nullptr};
    execle("/bin/bash", "bash", "--norc", "--noprofile", "-i", nullptr, env);
    _exit(127);
  }
  if (write(terminal, input.data(), input.size()) < 0) {
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  char buf[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{terminal, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    ssize_t n = read(terminal, buf, sizeof buf);
    if (n <= 0) break;  // the shell has gone: the terminal reads EIO
    shell.transcript.append(buf, static_cast<std::size_t>(n));
  }
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  shell.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return shell;
}

TEST(CompletionInBash, ChoicesAndNamesAreQuotedSoTheCompletedLineRuns) {
  test::TempDir home;
  // A root whose path needs quoting too: the words before the one completed are read as the shell reads them.
  const std::string root = home.file("device root");
  ASSERT_EQ(test::runProgram({"--root", root, "init"}).status, 0);
  ASSERT_EQ(test::runProgram({"--root", root, "set", "LockOtherPrefs", "ArtworkBG", "on"}).status, 0);
  const std::string theme = "Rock & Roll's $HOME `x`";
  std::filesystem::create_directories(root + "/Library/Application Support/Velumine/Themes/" + theme + "/iPhone");

  struct Case {
    std::string typed, inserted, page, row, stored;
  } cases[] = {
      {"set LockOtherPrefs LSBackgroundMode Pl", R"(Plain\ artwork )", "LockOtherPrefs", "LSBackgroundMode", "2"},
      {"set LockOtherPrefs LSBackgroundMode Dimmed\\ a", R"(Dimmed\ artwork )", "LockOtherPrefs",
       "LSBackgroundMode", "1"},
      {"set LockOtherPrefs LSBackgroundMode 'So", "'Solid artwork colour' ", "LockOtherPrefs", "LSBackgroundMode",
       "3"},
      {"set LockOtherPrefs LSBackgroundMode \"Bl", "\"Blurred artwork\" ", "LockOtherPrefs", "LSBackgroundMode", "0"},
      {"set VeluminePrefs LSTheme Ro", R"(Rock\ \&\ Roll\'s\ \$HOME\ \`x\` )", "VeluminePrefs", "LSTheme", theme},
      {"set VeluminePrefs LSTheme 'Ro", R"('Rock & Roll'\''s $HOME `x`' )", "VeluminePrefs", "LSTheme", theme},
      {"set VeluminePrefs LSTheme \"Ro", R"("Rock & Roll's \$HOME \`x\`" )", "VeluminePrefs", "LSTheme", theme},
  };
  const std::string script = VL_SOURCE_DIR "/app/cli/velumine-prefs.bash";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_EQ(test::runProgram({"--root", root, "reset", c.page, c.row}).status, 0);
    const std::string line = "velumine-prefs --root '" + root + "' " + c.typed;
    // The completed line runs, then its exit status and the line as the shell took it are shown.
    Shell shell = typeIntoBash("source '" + script + "'\n" + line + "\t\n" + "echo \"status=$?\"\nfc -ln -2 -2\nexit\n",
                               home.path());
    EXPECT_EQ(shell.status, 0) << shell.transcript;
    EXPECT_NE(shell.transcript.find("status=0"), std::string::npos) << shell.transcript;
    // What was typed before the word completed: "set PAGE ROW ".
    std::size_t words = 0, at = 0;
    while (words < 3 && (at = c.typed.find(' ', at) + 1) != 0) ++words;
    EXPECT_NE(shell.transcript.find(c.typed.substr(0, at) + c.inserted), std::string::npos) << shell.transcript;
    auto stored = test::runProgram({"--root", root, "get", c.page, c.row});
    EXPECT_EQ(stored.out, c.stored + "\n") << stored.err;
  }
}

}  // namespace
}  // namespace vl
