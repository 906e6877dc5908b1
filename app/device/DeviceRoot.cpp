#include "app/device/DeviceRoot.h"

#include <cairo.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "host/foundation/FileSystem.h"

namespace vl::app {

namespace {

std::string programFolder() {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return ".";
  std::string path(buf.data(), static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/'));
}

// Whether two files hold the same bytes, read a block at a time: the module
// is megabytes, and the program checks it on every start.
bool sameContent(const std::string& a, const std::string& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  std::vector<char> p(1 << 16), q(1 << 16);
  for (;;) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount() || std::memcmp(p.data(), q.data(), static_cast<std::size_t>(x.gcount())) != 0)
      return false;
    if (x.gcount() == 0 || !x || !y) return !x && !y && x.eof() && y.eof();
  }
}

// Copies when the content differs, through a temporary file and a rename, so a
// process that has the old module mapped keeps a whole file.
Status install(const std::string& from, const std::string& to, mode_t mode, bool& changed) {
  if (!std::ifstream(from, std::ios::binary)) return Failure{"cannot read " + from};
  if (sameContent(from, to)) return {};
  std::string temp = to + ".installing";
  std::error_code failed;
  std::filesystem::copy_file(from, temp, std::filesystem::copy_options::overwrite_existing, failed);
  if (failed) {
    unlink(temp.c_str());
    return Failure{"cannot write " + temp + ": " + failed.message()};
  }
  chmod(temp.c_str(), mode);
  if (rename(temp.c_str(), to.c_str()) != 0) {
    Failure failure{"cannot install " + to + ": " + std::strerror(errno)};
    unlink(temp.c_str());
    return failure;
  }
  changed = true;
  return {};
}

// A round artwork mask: opaque inside the circle, clear outside.
Status writeMask(const std::string& path) {
  const int side = 96;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  cairo_t* cr = cairo_create(surface);
  cairo_arc(cr, side / 2.0, side / 2.0, side / 2.0 - 2, 0, 6.283185307179586);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_fill(cr);
  cairo_destroy(cr);
  bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) return Failure{"cannot write " + path};
  return {};
}

}  // namespace

Status DeviceRoot::installDemoThemes(bool* changedOut) {
  struct Entry {
    const char* theme;
    const char* path;  // a folder, or a file when it ends in ".png"
  };
  static constexpr Entry kEntries[] = {
      {"Default", "iPhone"}, {"Default", "iPhone6+"}, {"Default", "iPad"},
      {"Vinyl", "iPhone"},  {"Vinyl", "iPhone6+"},  {"Midnight", "iPhone/Mask@3x.png"},
  };
  bool changed = false;
  for (const Entry& e : kEntries) {
    std::string real = FileSystem::real(std::string(kThemesFolder) + "/" + e.theme + "/" + e.path);
    std::string_view path = e.path;
    bool file = path.size() > 4 && path.substr(path.size() - 4) == ".png";
    std::string folder = file ? real.substr(0, real.rfind('/')) : real;
    struct stat st {};
    if (stat(real.c_str(), &st) == 0) continue;
    if (!FileSystem::makeDirectories(folder)) return Failure{"cannot create " + folder + ": " + std::strerror(errno)};
    if (file)
      if (Status written = writeMask(real); !written.ok()) return written;
    changed = true;
  }
  if (changedOut) *changedOut = *changedOut || changed;
  return {};
}

std::string DeviceRoot::defaultPath() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/velumine-prefs/device";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/velumine-prefs/device";
}

std::string DeviceRoot::shareFolder() { return programFolder() + "/../share/velumine"; }

Status DeviceRoot::prepare(const std::string& root, bool* changedOut) {
  bool changed = false;
  bool newThemesFolder = false;
  FileSystem::setRoot(root);
  for (const char* folder : {"/User/Library/Preferences", "/Library/PreferenceBundles/VeluminePrefs.bundle",
                             "/Library/PreferenceLoader/Preferences", kThemesFolder,
                             "/private/var/run/notifications"}) {
    std::string real = FileSystem::real(folder);
    const bool themes = std::string_view(folder) == kThemesFolder;
    struct stat st {};
    if (stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    // Whatever stands where the themes folder goes (a file, a broken or
    // looping link) is the user's: the pane copes with it, so it is left alone.
    if (themes && lstat(real.c_str(), &st) == 0) continue;
    if (!FileSystem::makeDirectories(real)) return Failure{"cannot create " + real + ": " + std::strerror(errno)};
    changed = true;
    if (themes) newThemesFolder = true;
  }
  if (newThemesFolder)
    if (Status themes = installDemoThemes(); !themes.ok()) return themes;
  const std::string share = shareFolder();
  const std::string bundle = share + "/VeluminePrefs.bundle";
  DIR* dir = opendir(bundle.c_str());
  if (!dir) return Failure{"the pane's bundle is not built: " + bundle + " is missing"};
  std::vector<std::string> names;
  while (dirent* e = readdir(dir))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(dir);
  const std::string target = FileSystem::real("/Library/PreferenceBundles/VeluminePrefs.bundle");
  for (const std::string& name : names)
    if (Status installed = install(bundle + "/" + name, target + "/" + name, name == "VeluminePrefs" ? 0755 : 0644, changed);
        !installed.ok())
      return installed;
  if (Status installed = install(share + "/entry/VeluminePrefs.plist",
                                 FileSystem::real("/Library/PreferenceLoader/Preferences/VeluminePrefs.plist"), 0644,
                                 changed);
      !installed.ok())
    return installed;
  if (changedOut) *changedOut = changed;
  return {};
}

}  // namespace vl::app
