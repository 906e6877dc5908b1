/*
 * Writes a PNG for each page and a contact sheet, for one device in this process or for all
 * profiles by running the program again for each. The parent learns which pictures a child made
 * from the child's standard output: the progress lines printed in `ofDevice` are what
 * `parseProgress` takes apart, so the two must change together. Runs follow one another, and the
 * first failure ends the work before the combined sheet is drawn.
 */
#include "app/pictures/AllPictures.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/driver/ExitCodes.h"
#include "app/pictures/Snapshot.h"
#include "app/preview/Preview.h"
#include "host/render/ContactSheet.h"
#include "host/render/ScreenRenderer.h"
#include "host/ui/Screen.h"

// POSIX leaves this declaration to the program; it is handed to the child so that it gets the same
// environment.
extern char** environ;

namespace vl::app {

namespace {

// This order is the order of the runs and of the devices on the combined sheet.
const char* const kProfiles[] = {"iphone", "iphone6plus", "ipad"};

Status makeFolder(const std::string& folder) {
  std::error_code ec;
  // A folder that already exists is not an error, so the return value is ignored. The error code
  // and the directory test decide, and a clear code on the failure path means something other than
  // a folder has that name.
  std::filesystem::create_directories(folder, ec);
  if (!ec && std::filesystem::is_directory(folder, ec)) return {};
  return Failure{"could not create folder " + folder + ": " + (ec ? ec.message() : "a file is in the way")};
}

Status writeSheet(const ContactSheet& sheet, const std::string& path, std::ostream& out) {
  Canvas picture = sheet.render();
  VL_TRY(Snapshot::written(picture.writePng(path)));
  out << "Wrote " << path << " (" << picture.pixelWidth() << " x " << picture.pixelHeight() << ")\n";
  return {};
}

// Size and scale come from the current screen, not from `device`, so that screen must already be
// set up. A 320 by 480 screen at scale 2 ends in "(320 x 480 @2x)".
std::string describeDevice(const std::string& device) {
  Size s = Screen::bounds().size;
  return device + " (" + std::to_string(static_cast<int>(s.width)) + " x " +
         std::to_string(static_cast<int>(s.height)) + " @" + std::to_string(static_cast<int>(Screen::scale())) +
         "x)";
}

// A progress line, "[i/n] DEVICE PAGE: PATH", read back: the page's name and picture.
struct Progress {
  std::string page, path;
};
std::optional<Progress> parseProgress(const std::string& line) {
  if (line.empty() || line[0] != '[') return std::nullopt;
  std::size_t afterCount = line.find("] ");
  // A search that fails passes npos down the chain, so one test at the end covers all three. In
  // "[3/9] ipad OffsetPrefs: out/a.png" the finds give 4, 10 and 22: the page is the 11 characters
  // from 11, the path starts at 24. The device name may hold no space and the page name no ": ",
  // but the path may hold both.
  std::size_t deviceEnd = afterCount == std::string::npos ? afterCount : line.find(' ', afterCount + 2);
  std::size_t nameEnd = deviceEnd == std::string::npos ? deviceEnd : line.find(": ", deviceEnd + 1);
  if (nameEnd == std::string::npos) return std::nullopt;
  return Progress{line.substr(deviceEnd + 1, nameEnd - deviceEnd - 1), line.substr(nameEnd + 2)};
}

// Runs this program with `args`, passing its output on as it comes and each
// whole line of its standard output to `onLine`. A run that could not start,
// or ended other than with status 0, is a failure (its own errors are already
// passed on).
Status runRelayed(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const std::function<void(const std::string&)>& onLine) {
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0) return Failure{std::string("could not run ") + args[0] + " again: " + std::strerror(errno)};
  if (pipe(errPipe) != 0) {
    // Kept because the `close` calls below may change `errno`.
    const int error = errno;
    close(outPipe[0]);
    close(outPipe[1]);
    return Failure{std::string("could not run ") + args[0] + " again: " + std::strerror(error)};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  // Runs in the child after the two duplications, which stay open as its outputs while the
  // original pipe ends go.
  for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  // The call wants writable strings, so they are copied. `raw` points into these copies, which
  // must stay unchanged until the spawn, and a null pointer ends the list.
  std::vector<std::string> argv = args;
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = -1;
  // The link names the running executable, so `args[0]` is only the name shown and no path search
  // takes place. The error is the return value, not `errno`.
  int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must let go of the write ends, or its reads would never see the end of the output
  // and the loop below would not finish.
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    return Failure{std::string("could not run ") + args[0] + " again: " + std::strerror(rc)};
  }
  // Both pipes are watched at once, so a child that fills one of them is not left blocked while
  // the parent waits on the other.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::ostream* sinks[2] = {&out, &err};
  int open = 2;
  char buf[4096];
  std::string pending;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->write(buf, n);
        sinks[i]->flush();
        if (i == 0) {
          pending.append(buf, static_cast<std::size_t>(n));
          // `pending` carries an unfinished line over to the next read, so a line that arrives in
          // two pieces is still handed on once and whole.
          for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
            onLine(pending.substr(0, nl));
        }
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        // `poll` skips entries with a negative descriptor, which retires this pipe while the other
        // goes on.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == kOk) return {};
    // Its errors are already passed on; keep what it said about the request.
    Failure failed{"drawing ended with status " + std::to_string(WEXITSTATUS(status))};
    // Keeps the child's verdict on the request, so the caller sees the same kind of failure as if
    // it had drawn the pages itself.
    if (WEXITSTATUS(status) == kBadRequest) failed.kind = FailureKind::BadRequest;
    return failed;
  }
  return Failure{"drawing stopped by signal " + std::to_string(WTERMSIG(status))};
}

}  // namespace

Status AllPictures::ofDevice(Session& session, const std::string& device, const std::string& folder,
                             std::ostream& out) {
  VL_TRY(makeFolder(folder));
  std::vector<std::string> pages = session.pageNames();
  ContactSheet sheet({describeDevice(device)});
  // The pages, then the two previews of what their settings do.
  const std::size_t count = pages.size() + 2;
  auto put = [&](std::size_t i, const std::string& name, const Canvas& picture) -> Status {
    std::string path = folder + "/" + name + ".png";
    VL_TRY(Snapshot::written(picture.writePng(path)));
    // `std::endl` flushes, so a parent reading through a pipe gets each line as soon as its
    // picture is written.
    out << "[" << i + 1 << "/" << count << "] " << device << " " << name << ": " << path << std::endl;
    sheet.add(name, picture.image());
    return {};
  };
  for (std::size_t i = 0; i < pages.size(); ++i) {
    std::string name = Snapshot::pageFileName(pages[i]);
    // The listed name is cut before " (", so "OffsetPrefs (OffsetSettingsController)" opens
    // "OffsetPrefs"; a name without it is used whole.
    if (!session.openPage(pages[i].substr(0, pages[i].find(" ("))))
      return Failure{"page " + pages[i] + " could not be opened again"};
    session.settle();
    VL_TRY(put(i, name, ScreenRenderer().render()));
  }
  const Artwork artwork;
  std::size_t i = pages.size();
  for (PreviewScreen screen : {PreviewScreen::Lock, PreviewScreen::Music}) {
    VL_TRY_ASSIGN(Canvas picture, Preview::draw(session, screen, artwork));
    VL_TRY(put(i++, std::string("preview-") + screenName(screen), picture));
  }
  return writeSheet(sheet, folder + "/" + kSheetName, out);
}

Status AllPictures::ofEveryDevice(const std::vector<std::string>& globalArgs, const std::string& folder,
                                  std::ostream& out, std::ostream& err) {
  VL_TRY(makeFolder(folder));
  // Each device's pages, in the order it drew them: a row each on the sheet.
  std::vector<std::pair<std::string, std::vector<Progress>>> drawn;
  for (const char* device : kProfiles) {
    std::vector<std::string> args{"velumine-prefs"};
    args.insert(args.end(), globalArgs.begin(), globalArgs.end());
    args.insert(args.end(), {"--device", device, "snapshot", "--all", "-o", folder + "/" + device});
    std::vector<Progress> pages;
    VL_TRY(runRelayed(args, out, err, [&](const std::string& line) {
      if (auto p = parseProgress(line)) pages.push_back(*p);
    }));
    drawn.emplace_back(device, std::move(pages));
  }
  std::size_t columns = 1;
  // The longest list of pages sets the width, 11 for lists of 9, 9 and 11. Starting from 1 keeps
  // it from being zero when no line was recognised.
  for (const auto& [device, pages] : drawn) columns = std::max(columns, pages.size());
  ContactSheet sheet({"Every page on every device", columns});
  for (const auto& [device, pages] : drawn) {
    for (const Progress& p : pages) {
      // The path is used as the child printed it; a relative one still fits because the child
      // starts in the same working directory.
      auto picture = Image::fromFile(p.path);
      if (!picture) return Failure{"could not read " + p.path + " back"};
      sheet.add(p.page + " \xC2\xB7 " + device, picture);
    }
  }
  return writeSheet(sheet, folder + "/" + kSheetName, out);
}

}  // namespace vl::app
