// vl-peak-memory PROGRAM [ARGS...]: runs the program with its output
// discarded and prints its peak resident size in KiB (or -1 when it fails).
// A child started straight from a large process inherits that process's
// peak in its own figure; started from this small one it does not.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vl-peak-memory PROGRAM [ARGS...]\n");
    return 2;
  }
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::printf("-1\n");
    return 1;
  }
  std::printf("%ld\n", usage.ru_maxrss);
  return 0;
}
