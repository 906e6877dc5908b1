#include "app/device/DeviceRoot.h"

#include <cairo.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "host/foundation/AtomicFile.h"
#include "host/foundation/FileLock.h"
#include "host/foundation/FileSystem.h"
#include "host/foundation/Folder.h"

namespace vl::app {

namespace {

constexpr const char* kBundleFolder = "Library/PreferenceBundles/VeluminePrefs.bundle";
constexpr const char* kEntriesFolder = "Library/PreferenceLoader/Preferences";
constexpr const char* kModuleName = "VeluminePrefs";
constexpr std::size_t kBlock = 1 << 16;
// Temporary files of the install are named for it, so one a killed install
// left is told apart from anything of the user's.
constexpr std::string_view kInstalling = "installing";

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
Result<std::uint64_t> hashFile(int fd, const std::string& path, AtomicFile* to = nullptr) {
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
    if (to) VL_TRY(to->append({reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n)}));
  }
  return hasher.value();
}

std::string hex(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// A failed write of the installer, said as the installer says it.
// One whose folder flush alone failed is in place: said so, not as unwritten.
Failure cannotWrite(const Failure& failed) {
  if (AtomicFile::isNotFlushed(failed)) return Failure{failed.path + ": " + failed.reason};
  return Failure{"cannot write " + failed.path + ": " + failed.reason};
}

// Writes `bytes` to `name` in `folder` whole.
Status writeWhole(const Folder& folder, const std::string& name, std::string_view bytes) {
  Status written = AtomicFile::write(folder, name, bytes, {.mode = 0644, .tag = kInstalling});
  if (!written.ok()) return cannotWrite(written.failure());
  return {};
}

using Identity = DeviceRoot::FileIdentity;

Identity identityOf(const struct stat& st) {
  auto ns = [](const struct timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::int64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

// A file's hash as last computed, and what the file was then.
struct Known {
  std::uint64_t hash = 0;
  Identity identity;
};

// The record in the root: the build installed last ("build HASH", the first
// line, as every version reads it), then the hash of each of the build's files
// and of the installed module with what each file was when it was hashed, so
// a start hashes only a file that changed since.
struct Record {
  std::optional<std::uint64_t> build;
  std::map<std::string, Known> from;  // by the build's path
  std::optional<Known> module;        // the installed module
  std::string text;                   // as read

  static constexpr std::size_t kLimit = 1 << 16;

  static Record read(const Folder& root) {
    Record r;
    auto opened = root.openFile(DeviceRoot::kRecordName);
    if (!opened.ok()) return r;
    const int fd = *opened;
    r.text.resize(kLimit);
    std::size_t length = 0;
    for (ssize_t n; length < kLimit && (n = ::read(fd, r.text.data() + length, kLimit - length)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      length += static_cast<std::size_t>(n);
    }
    ::close(fd);
    r.text.resize(length);
    std::istringstream lines(r.text);
    std::string line;
    while (std::getline(lines, line)) r.parse(line);
    return r;
  }

  std::string write() const {
    std::ostringstream out;
    if (build) out << "build " << hex(*build) << '\n';
    for (const auto& [path, known] : from) out << "from " << line(known) << ' ' << path << '\n';
    if (module) out << "installed " << line(*module) << '\n';
    return out.str();
  }

 private:
  static std::string line(const Known& k) {
    const Identity& i = k.identity;
    return hex(k.hash) + ' ' + std::to_string(i.dev) + ' ' + std::to_string(i.ino) + ' ' + std::to_string(i.size) +
           ' ' + std::to_string(i.mtime) + ' ' + std::to_string(i.ctime);
  }

  // A line not understood is dropped: the record only spares reading files.
  void parse(const std::string& text) {
    std::istringstream in(text);
    std::string word, hash;
    in >> word >> hash;
    if (hash.size() != 16 || hash.find_first_not_of("0123456789abcdef") != std::string::npos) return;
    const std::uint64_t value = std::strtoull(hash.c_str(), nullptr, 16);
    if (word == "build" && !build) {
      build = value;
      return;
    }
    Known k{value, {}};
    Identity& i = k.identity;
    if (!(in >> i.dev >> i.ino >> i.size >> i.mtime >> i.ctime)) return;
    if (word == "installed") {
      module = k;
    } else if (word == "from") {
      std::string path;
      std::getline(in >> std::ws, path);
      if (!path.empty()) from[path] = k;
    }
  }
};

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// A round artwork mask: opaque inside the circle, clear outside.
Status writeMask(const Folder& folder, const std::string& name) {
  const int side = 96;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  cairo_t* cr = cairo_create(surface);
  cairo_arc(cr, side / 2.0, side / 2.0, side / 2.0 - 2, 0, 6.283185307179586);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::string png;
  const cairo_status_t drawn = cairo_surface_write_to_png_stream(surface, appendPng, &png);
  cairo_surface_destroy(surface);
  if (drawn != CAIRO_STATUS_SUCCESS)
    return Failure{"cannot write " + folder.pathOf(name) + ": " + cairo_status_to_string(drawn)};
  return writeWhole(folder, name, png);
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
    VL_TRY_ASSIGN(const Folder folder, themes.openBelow(e.folder, true, &created));
    changed = changed || !created.empty();
    if (!e.mask) continue;
    AtomicFile::removeLeftovers(folder, kInstalling);
    if (folder.stat(e.mask, st)) continue;
    VL_TRY(writeMask(folder, e.mask));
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
  Identity identity;  // of the build's file when hashed
  bool install = false;
  std::optional<AtomicFile> staged;  // written whole beside its place, not yet renamed
};

// Copies the item to a temporary file of its own beside its place.
Status stage(Item& item) {
  VL_TRY_ASSIGN(const int from, item.from->openFile(item.name));
  auto begun = AtomicFile::begin(*item.to, item.name, {.mode = item.mode, .tag = kInstalling});
  if (!begun.ok()) {
    ::close(from);
    return cannotWrite(begun.failure());
  }
  item.staged.emplace(std::move(begun).value());
  auto hash = hashFile(from, item.from->pathOf(item.name), &*item.staged);
  ::close(from);
  if (!hash.ok()) return hash.failure().path.empty() ? hash.failure() : cannotWrite(hash.failure());
  if (Status finished = item.staged->finish(); !finished.ok()) return cannotWrite(finished.failure());
  if (*hash != item.hash)
    return Failure{"the build's " + item.from->pathOf(item.name) + " changed while it was installed"};
  return {};
}

std::string devicePath(const Folder& root, const Folder& folder, const std::string& name) {
  return folder.pathOf(name).substr(root.path().size());
}

// Preparing a root, step by step; each step leaves what the next needs.
class Preparation {
 public:
  Preparation(const DeviceRoot::Request& request, DeviceRoot::Report& out) : request_(request), out_(out) {}

  Status run(const std::string& rootPath) {
    VL_TRY(openRoot(rootPath));
    VL_TRY(lockRoot());
    VL_TRY(openDeviceFolders());
    removeLeftovers();
    VL_TRY(readBuild());
    VL_TRY(chooseInstalls());
    VL_TRY(install());
    VL_TRY(record());
    return addDemoThemes();
  }

 private:
  // The root, made when missing.
  Status openRoot(const std::string& rootPath) {
    std::string path = rootPath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    FileSystem::setRoot(path);
    struct stat st {};
    const bool existed = ::stat(path.c_str(), &st) == 0;
    VL_TRY_ASSIGN(root_, Folder::openPath(path, true));
    if (!existed) out_.changes.push_back("created " + path);
    return {};
  }

  // A root on a read-only file system gets no lock: nobody can change it anyway.
  Status lockRoot() {
    auto lock = FileLock::take(root_, DeviceRoot::kLockName, FileLock::WhenNone::GoUnlocked);
    if (lock.ok()) {
      lock_ = std::move(lock).value();
      return {};
    }
    struct stat st {};
    if (root_.stat(DeviceRoot::kLockName, st) && !S_ISREG(st.st_mode))
      return Failure{"refusing " + lock.failure().path + ": it is " + Folder::kindName(st.st_mode) +
                     ", not a regular file"};
    return Failure{"cannot lock " + lock.failure().path + ": " + lock.reason()};
  }

  // The folders a device has, made without following a link on the way.
  Status openDeviceFolders() {
    for (const char* folder :
         {"User/Library/Preferences", kBundleFolder, kEntriesFolder, "private/var/run/notifications"}) {
      std::vector<std::string> created;
      VL_TRY_ASSIGN(Folder opened, root_.openBelow(folder, true, &created));
      if (!created.empty()) out_.changes.push_back("created /" + std::string(folder));
      if (folder == kBundleFolder) bundle_ = std::move(opened);
      if (folder == kEntriesFolder) entries_ = std::move(opened);
    }
    return {};
  }

  // A preparer killed mid-install (Ctrl-C, a crash) left its copies; under
  // the lock nobody else is writing them.
  void removeLeftovers() {
    for (const Folder* folder : {&root_, &bundle_, &entries_}) AtomicFile::removeLeftovers(*folder, kInstalling);
  }

  // The build's files, each hashed; together they name the build.
  Status readBuild() {
    const std::string share = DeviceRoot::shareFolder();
    auto buildBundle = Folder::openPath(share + "/VeluminePrefs.bundle", false);
    if (!buildBundle.ok()) return Failure{"the pane's bundle is not built: " + buildBundle.reason()};
    buildBundle_ = std::move(buildBundle).value();
    VL_TRY_ASSIGN(buildEntry_, Folder::openPath(share + "/entry", false));
    VL_TRY_ASSIGN(const std::vector<std::string> names, buildBundle_.list());
    for (const std::string& name : names)
      if (name.front() != '.')
        items_.push_back({&buildBundle_, &bundle_, name, static_cast<mode_t>(name == kModuleName ? 0755 : 0644)});
    items_.push_back({&buildEntry_, &entries_, "VeluminePrefs.plist", 0644});
    record_ = Record::read(root_);
    Hasher build;
    for (Item& item : items_) {
      const std::string path = item.from->pathOf(item.name);
      VL_TRY_ASSIGN(const int fd, item.from->openFile(item.name));
      struct stat st {};
      if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return Failure{"cannot read " + path + ": " + reason(error)};
      }
      item.identity = identityOf(st);
      item.size = st.st_size;
      auto known = record_.from.find(path);
      if (known != record_.from.end() && known->second.identity == item.identity) {
        item.hash = known->second.hash;
      } else {
        auto hash = hashFile(fd, path);
        if (!hash.ok()) {
          ::close(fd);
          return hash.failure();
        }
        item.hash = *hash;
      }
      ::close(fd);
      build.add(reinterpret_cast<const unsigned char*>(item.name.c_str()), item.name.size() + 1);
      build.add(reinterpret_cast<const unsigned char*>(&item.hash), sizeof item.hash);
      if (item.name == kModuleName && item.from == &buildBundle_) out_.moduleHash = item.hash;
    }
    buildHash_ = build.value();
    return {};
  }

  // Installed whole into a root that has none or another build's, or on
  // reset; otherwise only what is missing. The module is this build's code,
  // never the user's: one that differs is replaced.
  Status chooseInstalls() {
    recorded_ = record_.build;
    const bool whole = request_.reset || recorded_ != buildHash_;
    for (Item& item : items_) {
      const bool module = item.name == kModuleName && item.to == &bundle_;
      struct stat st {};
      if (!item.to->stat(item.name, st)) {
        item.install = true;
        continue;
      }
      if (!S_ISREG(st.st_mode))
        return Failure{"refusing " + item.to->pathOf(item.name) + ": it is " + Folder::kindName(st.st_mode) +
                       ", not a regular file; remove it and run velumine-prefs init"};
      if (whole || (module && st.st_size != item.size)) {
        item.install = true;
      } else if (module) {
        // Hashed here, under the lock, only when it changed since it was last
        // found whole; the loader then knows it by what it is.
        VL_TRY_ASSIGN(const bool same, installedModuleIsBuilt(item, st));
        if (!same && request_.listEdits) item.install = true;
      } else if (request_.listEdits) {
        VL_TRY_ASSIGN(const int fd, item.to->openFile(item.name));
        auto hash = hashFile(fd, item.to->pathOf(item.name));
        ::close(fd);
        VL_TRY(hash);
        if (*hash != item.hash)
          out_.kept.push_back("kept your changes to " + devicePath(root_, *item.to, item.name) +
                              " (init --reset installs it again)");
      }
    }
    return {};
  }

  // Whether the installed module holds the build's; one that does is told to the loader.
  Result<bool> installedModuleIsBuilt(const Item& item, const struct stat& st) {
    const Identity now = identityOf(st);
    if (record_.module && record_.module->identity == now && record_.module->hash == item.hash) {
      out_.module = now;
      return true;
    }
    VL_TRY_ASSIGN(const int fd, item.to->openFile(item.name));
    struct stat opened {};
    const bool statted = ::fstat(fd, &opened) == 0;
    auto hash = hashFile(fd, item.to->pathOf(item.name));
    ::close(fd);
    VL_TRY(hash);
    if (!statted || *hash != item.hash) return false;
    out_.module = identityOf(opened);
    return true;
  }

  // Every file is staged before any is renamed, so a failure (a full disk,
  // an unreadable file) leaves the root as it was: the staged copies not
  // renamed are removed with the items.
  // A folder flush that fails after a rename leaves that file in place: the
  // others are still placed, so the bundle stays whole, and the failure is
  // reported once all are.
  Status install() {
    for (Item& item : items_)
      if (item.install) VL_TRY(stage(item));
    std::optional<Failure> notFlushed;
    for (Item& item : items_) {
      if (!item.install) continue;
      if (Status placed = item.staged->commit(); !placed.ok()) {
        if (!AtomicFile::isNotFlushed(placed.failure()))
          return Failure{"cannot install " + placed.failure().path + ": " + placed.reason()};
        if (!notFlushed) notFlushed = cannotWrite(placed.failure());
      }
      out_.changes.push_back("installed " + devicePath(root_, *item.to, item.name));
      struct stat st {};
      if (item.name == kModuleName && item.to == &bundle_ && item.to->stat(item.name, st))
        out_.module = identityOf(st);
    }
    if (notFlushed) return *notFlushed;
    return {};
  }

  Status record() {
    Record next;
    next.build = buildHash_;
    for (const Item& item : items_) next.from[item.from->pathOf(item.name)] = {item.hash, item.identity};
    if (out_.module) next.module = Known{out_.moduleHash, *out_.module};
    const std::string text = next.write();
    if (text == record_.text) return {};
    Status written = writeWhole(root_, DeviceRoot::kRecordName, text);
    // With the same build recorded, only what spares the next start reading
    // files changed: a root that cannot keep it costs that start the reading.
    if (recorded_ == buildHash_) return {};
    return written;
  }

  // A new root gets the demo themes; a themes folder its user removed stays
  // removed until a reset; whatever else stands there is the user's.
  Status addDemoThemes() {
    const std::string themesPath = std::string(DeviceRoot::kThemesFolder).substr(1);
    struct stat st {};
    const bool themesStand = root_.stat(themesPath, st);
    if (!request_.reset && !request_.demoThemes && (themesStand || recorded_)) return {};
    if (themesStand && !S_ISDIR(st.st_mode)) {
      out_.kept.push_back("kept " + std::string(DeviceRoot::kThemesFolder) + ": it is " +
                          Folder::kindName(st.st_mode) + ", not a folder");
      return {};
    }
    VL_TRY_ASSIGN(const Folder themes, root_.openBelow(themesPath, true));
    VL_TRY_ASSIGN(const bool changed, installDemoThemes(themes, out_.kept));
    if (changed) out_.changes.push_back("added the demo themes to " + std::string(DeviceRoot::kThemesFolder));
    return {};
  }

  const DeviceRoot::Request& request_;
  DeviceRoot::Report& out_;
  Folder root_, bundle_, entries_, buildBundle_, buildEntry_;
  FileLock lock_;
  std::vector<Item> items_;
  std::uint64_t buildHash_ = 0;
  Record record_;
  std::optional<std::uint64_t> recorded_;
};

}  // namespace

std::string DeviceRoot::defaultPath() {
  // Relative values are ignored, as the base-directory convention says: the
  // root never lands in whatever folder the program runs from. With no home
  // known at all there is no default (the caller asks for --root).
  auto absolute = [](const char* path) { return path && path[0] == '/'; };
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); absolute(xdg)) return std::string(xdg) + "/velumine-prefs/device";
  const char* home = std::getenv("HOME");
  if (!absolute(home)) {
    const passwd* user = getpwuid(getuid());
    home = user ? user->pw_dir : nullptr;
  }
  if (!absolute(home)) return {};
  return std::string(home) + "/.local/share/velumine-prefs/device";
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

Status DeviceRoot::isInstalledModule(int fd, const Report& prepared, const std::string& path) {
  struct stat st {};
  if (prepared.module && ::fstat(fd, &st) == 0 && identityOf(st) == *prepared.module) return {};
  VL_TRY_ASSIGN(const std::uint64_t found, hashFile(fd, path));
  if (found == prepared.moduleHash) return {};
  return Failure{path + " is not the module this build installed: run velumine-prefs init to install it again"};
}

Status DeviceRoot::prepare(const std::string& rootPath, const Request& request, Report* report) {
  VL_TRY(acceptableRoot(rootPath));
  Report local;
  return Preparation(request, report ? *report : local).run(rootPath);
}

}  // namespace vl::app
