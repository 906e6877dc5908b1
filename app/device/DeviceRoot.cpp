#include "app/device/DeviceRoot.h"

#include <cairo.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/device/Folder.h"
#include "host/foundation/FileSystem.h"

namespace vl::app {

namespace {

constexpr const char* kBundleFolder = "Library/PreferenceBundles/VeluminePrefs.bundle";
constexpr const char* kEntriesFolder = "Library/PreferenceLoader/Preferences";
constexpr const char* kModuleName = "VeluminePrefs";
constexpr std::size_t kBlock = 1 << 16;

std::string programFolder() {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return ".";
  std::string path(buf.data(), static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/'));
}

std::string reason(int error) { return std::strerror(error); }

// A fast 64-bit hash of a file's bytes, a word at a time. It tells builds and
// edits apart; it is no defence against someone who owns the root already.
class Hasher {
 public:
  void add(const unsigned char* p, std::size_t n) {
    length_ += n;
    while (n > 0 && tailLength_ > 0) {
      tail_[tailLength_++] = *p++;
      --n;
      if (tailLength_ == 8) mixTail();
    }
    for (; n >= 8; p += 8, n -= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      mix(word);
    }
    while (n-- > 0) tail_[tailLength_++] = *p++;
  }
  std::uint64_t value() {
    std::uint64_t word = 0;
    std::memcpy(&word, tail_, tailLength_);
    mix(word);
    mix(length_);
    return h_;
  }

 private:
  void mix(std::uint64_t word) {
    h_ ^= word;
    h_ *= 0xff51afd7ed558ccdULL;
    h_ ^= h_ >> 33;
  }
  void mixTail() {
    std::uint64_t word;
    std::memcpy(&word, tail_, 8);
    mix(word);
    tailLength_ = 0;
  }
  std::uint64_t h_ = 0x9e3779b97f4a7c15ULL, length_ = 0;
  unsigned char tail_[8] = {};
  std::size_t tailLength_ = 0;
};

// Hashes what `fd` holds from its start; optionally copies it to `to` as it goes.
Result<std::uint64_t> hashFile(int fd, const std::string& path, int to = -1) {
  std::vector<unsigned char> buf(kBlock);
  Hasher hasher;
  off_t offset = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buf.data(), buf.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure{"cannot read " + path + ": " + reason(errno)};
    if (n == 0) break;
    hasher.add(buf.data(), static_cast<std::size_t>(n));
    offset += n;
    for (ssize_t done = 0; to >= 0 && done < n;) {
      ssize_t w = ::write(to, buf.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return Failure{"cannot write " + path + ": " + reason(errno)};
      done += w;
    }
  }
  return hasher.value();
}

std::string hex(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// The exclusive lock every preparing process takes in the root. A root on a
// read-only file system gets none: nobody can change it anyway.
class RootLock {
 public:
  ~RootLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  Status take(const Folder& root) {
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const std::string path = root.pathOf(DeviceRoot::kLockName);
    fd_ = ::openat(root.fd(), DeviceRoot::kLockName, O_RDWR | O_CREAT | flags, 0644);
    if (fd_ < 0 && (errno == EROFS || errno == EACCES)) {
      fd_ = ::openat(root.fd(), DeviceRoot::kLockName, O_RDONLY | flags);
      if (fd_ < 0 && errno == ENOENT) return {};
    }
    struct stat st {};
    if (fd_ < 0 && errno == ELOOP && root.stat(DeviceRoot::kLockName, st))
      return Failure{"refusing " + path + ": it is a link, not a regular file"};
    if (fd_ < 0) return Failure{"cannot lock " + path + ": " + reason(errno)};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
      return Failure{"refusing " + path + ": it is " + Folder::kindName(st.st_mode) + ", not a regular file"};
    int r;
    while ((r = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (r != 0) return Failure{"cannot lock " + path + ": " + reason(errno)};
    return {};
  }

 private:
  int fd_ = -1;
};

// Writes `bytes` to `name` in `folder` whole: a temporary file of this
// process's own, renamed into place.
Status writeWhole(const Folder& folder, const std::string& name, const std::string& bytes) {
  auto created = folder.createTemporary(name, 0644);
  if (!created.ok()) return created.failure();
  const auto [fd, temp] = *created;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  int why = errno;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::renameat(folder.fd(), temp.c_str(), folder.fd(), name.c_str()) != 0) {
    ok = false;
    why = errno;
  }
  if (ok) return {};
  ::unlinkat(folder.fd(), temp.c_str(), 0);
  return Failure{"cannot write " + folder.pathOf(name) + ": " + reason(why)};
}

// The build installed last, as the record in the root names it.
std::optional<std::uint64_t> recordedBuild(const Folder& root) {
  auto opened = root.openFile(DeviceRoot::kRecordName);
  if (!opened.ok()) return std::nullopt;
  const int fd = *opened;
  char buf[64] = {};
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0 || std::strncmp(buf, "build ", 6) != 0) return std::nullopt;
  char* end = nullptr;
  std::uint64_t build = std::strtoull(buf + 6, &end, 16);
  if (end != buf + 22) return std::nullopt;
  return build;
}

cairo_status_t writeToFd(void* closure, const unsigned char* data, unsigned int length) {
  int fd = *static_cast<int*>(closure);
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return CAIRO_STATUS_WRITE_ERROR;
    data += n;
    length -= static_cast<unsigned int>(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

// A round artwork mask: opaque inside the circle, clear outside.
Status writeMask(const Folder& folder, const std::string& name) {
  auto created = folder.createTemporary(name, 0644);
  if (!created.ok()) return created.failure();
  auto [fd, temp] = *created;
  const int side = 96;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  cairo_t* cr = cairo_create(surface);
  cairo_arc(cr, side / 2.0, side / 2.0, side / 2.0 - 2, 0, 6.283185307179586);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_fill(cr);
  cairo_destroy(cr);
  bool ok = cairo_surface_write_to_png_stream(surface, writeToFd, &fd) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::renameat(folder.fd(), temp.c_str(), folder.fd(), name.c_str()) == 0;
  if (ok) return {};
  ::unlinkat(folder.fd(), temp.c_str(), 0);
  return Failure{"cannot write " + folder.pathOf(name)};
}

// Themes with an entry per device kind: "Default" (all kinds), "Vinyl"
// (phones only), "Midnight" (only "iPhone/Mask@3x.png"). Existing files are
// kept, and so is whatever of the user's stands where a theme's folder goes
// (a file, a link): named in `kept`. Whether anything was added.
Result<bool> installDemoThemes(const Folder& themes, std::vector<std::string>& kept) {
  struct Entry {
    const char* folder;
    const char* mask;  // a file in the folder, or none
  };
  static constexpr Entry kEntries[] = {
      {"Default/iPhone", nullptr}, {"Default/iPhone6+", nullptr}, {"Default/iPad", nullptr},
      {"Vinyl/iPhone", nullptr},   {"Vinyl/iPhone6+", nullptr},   {"Midnight/iPhone", "Mask@3x.png"},
  };
  bool changed = false;
  for (const Entry& e : kEntries) {
    // Each step on the way, looked at without following a link.
    const std::string path = e.folder;
    std::optional<std::string> occupied;
    struct stat st {};
    for (std::size_t end = path.find('/'); !occupied; end = path.find('/', end + 1)) {
      const std::string step = path.substr(0, end);
      if (themes.stat(step, st) && !S_ISDIR(st.st_mode)) occupied = step;
      if (end == std::string::npos) break;
    }
    if (occupied) {
      std::string note = "kept " + std::string(DeviceRoot::kThemesFolder) + "/" + *occupied + ": it is " +
                         Folder::kindName(st.st_mode) + ", not a folder";
      if (std::find(kept.begin(), kept.end(), note) == kept.end()) kept.push_back(std::move(note));
      continue;
    }
    std::vector<std::string> created;
    auto folder = themes.openBelow(e.folder, true, &created);
    if (!folder.ok()) return folder.failure();
    changed = changed || !created.empty();
    if (!e.mask) continue;
    folder->removeTemporaries();
    if (folder->stat(e.mask, st)) continue;
    if (Status written = writeMask(*folder, e.mask); !written.ok()) return written.failure();
    changed = true;
  }
  return changed;
}

// One file of the build's bundle and where it goes in the root.
struct Item {
  const Folder* from;
  const Folder* to;
  std::string name;
  mode_t mode;
  std::uint64_t hash = 0;
  off_t size = 0;
  bool install = false;
  std::string temp;
};

void removeTemporaries(const std::vector<Item>& items) {
  for (const Item& item : items)
    if (!item.temp.empty()) ::unlinkat(item.to->fd(), item.temp.c_str(), 0);
}

// Copies the item to a temporary file of its own beside its place.
Status stage(Item& item) {
  auto opened = item.from->openFile(item.name);
  if (!opened.ok()) return opened.failure();
  const int from = *opened;
  auto created = item.to->createTemporary(item.name, item.mode);
  if (!created.ok()) {
    ::close(from);
    return created.failure();
  }
  const int to = created->fd;
  item.temp = created->name;
  auto hash = hashFile(from, item.from->pathOf(item.name), to);
  ::close(from);
  Status staged = hash.ok() ? Status() : Status(hash.failure());
  if (staged.ok() && ::fchmod(to, item.mode) != 0)
    staged = Failure{"cannot write " + item.to->pathOf(item.temp) + ": " + reason(errno)};
  if (::close(to) != 0 && staged.ok())
    staged = Failure{"cannot write " + item.to->pathOf(item.temp) + ": " + reason(errno)};
  if (staged.ok() && *hash != item.hash)
    staged = Failure{"the build's " + item.from->pathOf(item.name) + " changed while it was installed"};
  return staged;
}

std::string devicePath(const Folder& root, const Folder& folder, const std::string& name) {
  return folder.pathOf(name).substr(root.path().size());
}

}  // namespace

std::string DeviceRoot::defaultPath() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/velumine-prefs/device";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/velumine-prefs/device";
}

std::string DeviceRoot::shareFolder() {
  // The install's layout, relative to its prefix (the build tree has the same).
  // Written without "..", so messages name the bundle's files plainly.
  std::string_view bin = VL_INSTALL_BINDIR;
  std::string prefix = programFolder();
  for (std::size_t i = 0; i <= static_cast<std::size_t>(std::count(bin.begin(), bin.end(), '/')); ++i)
    prefix = prefix.substr(0, prefix.rfind('/'));
  return prefix + "/" VL_INSTALL_DATADIR "/velumine";
}

Status DeviceRoot::acceptableRoot(const std::string& root) {
  if (root.empty()) return Failure{"the device root is empty: name a folder"};
  std::error_code failed;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(root, failed);
  if (!failed && resolved == "/")
    return Failure{"the device root cannot be the machine's root (" + root + "): name a folder of its own"};
  return {};
}

Status DeviceRoot::isInstalledModule(int fd, std::uint64_t hash, const std::string& path) {
  auto found = hashFile(fd, path);
  if (!found.ok()) return found.failure();
  if (*found == hash) return {};
  return Failure{path + " is not the module this build installed: run velumine-prefs init to install it again"};
}

Status DeviceRoot::prepare(const std::string& rootPath, const Request& request, Report* report) {
  Report local;
  Report& out = report ? *report : local;
  if (Status acceptable = acceptableRoot(rootPath); !acceptable.ok()) return acceptable;
  std::string path = rootPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  FileSystem::setRoot(path);
  struct stat st {};
  const bool existed = ::stat(path.c_str(), &st) == 0;
  auto root = Folder::openPath(path, true);
  if (!root.ok()) return root.failure();
  if (!existed) out.changes.push_back("created " + path);
  RootLock lock;
  if (Status locked = lock.take(*root); !locked.ok()) return locked;

  // The folders a device has, made without following a link on the way.
  std::optional<Folder> bundle, entries;
  for (const char* folder : {"User/Library/Preferences", kBundleFolder, kEntriesFolder, "private/var/run/notifications"}) {
    std::vector<std::string> created;
    auto opened = root->openBelow(folder, true, &created);
    if (!opened.ok()) return opened.failure();
    if (!created.empty()) out.changes.push_back("created /" + std::string(folder));
    if (folder == kBundleFolder) bundle = std::move(opened).value();
    if (folder == kEntriesFolder) entries = std::move(opened).value();
  }
  // A preparer killed mid-install (Ctrl-C, a crash) left its copies; under
  // the lock nobody else is writing them.
  for (const Folder* folder : {&*root, &*bundle, &*entries}) folder->removeTemporaries();

  // The build's files, each hashed; together they name the build.
  const std::string share = shareFolder();
  auto buildBundle = Folder::openPath(share + "/VeluminePrefs.bundle", false);
  if (!buildBundle.ok()) return Failure{"the pane's bundle is not built: " + buildBundle.reason()};
  auto buildEntry = Folder::openPath(share + "/entry", false);
  if (!buildEntry.ok()) return buildEntry.failure();
  auto names = buildBundle->list();
  if (!names.ok()) return names.failure();
  std::vector<Item> items;
  for (const std::string& name : *names)
    items.push_back({&*buildBundle, &*bundle, name, static_cast<mode_t>(name == kModuleName ? 0755 : 0644)});
  items.push_back({&*buildEntry, &*entries, "VeluminePrefs.plist", 0644});
  Hasher build;
  for (Item& item : items) {
    auto fd = item.from->openFile(item.name);
    if (!fd.ok()) return fd.failure();
    auto hash = hashFile(*fd, item.from->pathOf(item.name));
    const bool statted = ::fstat(*fd, &st) == 0;
    ::close(*fd);
    if (!hash.ok()) return hash.failure();
    if (!statted) return Failure{"cannot read " + item.from->pathOf(item.name) + ": " + reason(errno)};
    item.hash = *hash;
    item.size = st.st_size;
    build.add(reinterpret_cast<const unsigned char*>(item.name.c_str()), item.name.size() + 1);
    build.add(reinterpret_cast<const unsigned char*>(&item.hash), sizeof item.hash);
    if (item.name == kModuleName && item.from == &*buildBundle) out.moduleHash = item.hash;
  }
  const std::uint64_t buildHash = build.value();

  // Installed whole into a root that has none or another build's, or on
  // reset; otherwise only what is missing. The module is this build's code,
  // never the user's: one that differs is replaced.
  const std::optional<std::uint64_t> recorded = recordedBuild(*root);
  const bool whole = request.reset || recorded != buildHash;
  for (Item& item : items) {
    const bool module = item.name == kModuleName && item.to == &*bundle;
    if (!item.to->stat(item.name, st)) {
      item.install = true;
      continue;
    }
    if (!S_ISREG(st.st_mode))
      return Failure{"refusing " + item.to->pathOf(item.name) + ": it is " + Folder::kindName(st.st_mode) +
                     ", not a regular file; remove it and run velumine-prefs init"};
    if (whole || (module && st.st_size != item.size)) {
      item.install = true;
    } else if (request.listEdits) {
      auto fd = item.to->openFile(item.name);
      if (!fd.ok()) return fd.failure();
      auto hash = hashFile(*fd, item.to->pathOf(item.name));
      ::close(*fd);
      if (!hash.ok()) return hash.failure();
      if (*hash != item.hash && module) item.install = true;
      if (*hash != item.hash && !module)
        out.kept.push_back("kept your changes to " + devicePath(*root, *item.to, item.name) +
                           " (init --reset installs it again)");
    }
  }
  // Every file is staged before any is renamed, so a failure (a full disk,
  // an unreadable file) leaves the root as it was.
  for (Item& item : items) {
    if (!item.install) continue;
    if (Status staged = stage(item); !staged.ok()) {
      removeTemporaries(items);
      return staged;
    }
  }
  for (Item& item : items) {
    if (!item.install) continue;
    if (::renameat(item.to->fd(), item.temp.c_str(), item.to->fd(), item.name.c_str()) != 0) {
      Failure failed{"cannot install " + item.to->pathOf(item.name) + ": " + reason(errno)};
      removeTemporaries(items);
      return failed;
    }
    item.temp.clear();
    out.changes.push_back("installed " + devicePath(*root, *item.to, item.name));
  }
  if (recorded != buildHash)
    if (Status written = writeWhole(*root, kRecordName, "build " + hex(buildHash) + "\n"); !written.ok()) return written;

  // A new root gets the demo themes; a themes folder its user removed stays
  // removed until a reset; whatever else stands there is the user's.
  const std::string themesPath = std::string(kThemesFolder).substr(1);
  const bool themesStand = ::fstatat(root->fd(), themesPath.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (request.reset || request.demoThemes || (!themesStand && !recorded)) {
    if (themesStand && !S_ISDIR(st.st_mode)) {
      out.kept.push_back("kept " + std::string(kThemesFolder) + ": it is " + Folder::kindName(st.st_mode) +
                         ", not a folder");
    } else {
      auto themes = root->openBelow(themesPath, true);
      if (!themes.ok()) return themes.failure();
      auto changed = installDemoThemes(*themes, out.kept);
      if (!changed.ok()) return changed.failure();
      if (*changed) out.changes.push_back("added the demo themes to " + std::string(kThemesFolder));
    }
  }
  return {};
}

}  // namespace vl::app
