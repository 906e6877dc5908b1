/*
 * Turns entry lists into loaded settings bundles. `entries` reads the lists into records; `load`
 * takes one, opens its module, shows the open descriptor to the caller's check and hands that same
 * descriptor to dlopen. While dlopen runs, the class registry holds the bundle's path, so pages
 * the module registers are tied to it, and the entry's page class is looked up only afterwards. A
 * static table of loaded modules lets a repeated load skip straight to that lookup.
 */
#include "host/prefs/BundleLoader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "host/foundation/FileSystem.h"
#include "host/foundation/PlistFile.h"
#include "host/foundation/PlistName.h"
#include "host/prefs/ClassRegistry.h"

namespace vl {

namespace {

// The name is used as a path component twice: "Foo" gives Foo.bundle/Foo. A slash would reach into
// another folder, and an embedded NUL would cut the path short at c_str().
bool plainName(const std::string& s) {
  return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos &&
         s.find('\0') == std::string::npos;
}

// A missing key and a value of another type both read as an empty string, so callers need only
// test for empty.
std::string stringAt(const Dictionary& d, const char* key) {
  auto it = d.find(key);
  if (it == d.end() || !it->second.asString()) return {};
  return *it->second.asString();
}

// The module opened for loading: a regular file, reached without following a
// link in the bundle folder or at the module's name, never blocking on a FIFO.
Result<int> openModule(const std::string& bundlePath, const std::string& name) {
  int folder = ::open(bundlePath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return Failure{"cannot open " + bundlePath + ": " + std::strerror(errno)};
  const std::string module = bundlePath + "/" + name;
  int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // Saved before close, which may overwrite errno.
  int why = errno;
  ::close(folder);
  if (fd < 0) return Failure{"cannot load " + module + ": " + std::strerror(why)};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Failure{"refusing " + module + ": not a regular file"};
  }
  return fd;
}

}  // namespace

std::vector<BundleLoader::Entry> BundleLoader::entries() {
  std::vector<std::string> names = FileSystem::contentsOfDirectory(kEntriesFolder);
  std::sort(names.begin(), names.end());
  std::vector<Entry> out;
  for (const std::string& name : names) {
    if (!isPlistName(name)) continue;
    std::string file = std::string(kEntriesFolder) + "/" + name;
    Result<Dictionary> list = PlistFile::read(FileSystem::real(file));
    if (!list.ok()) continue;
    auto e = list->find("entry");
    if (e == list->end() || !e->second.asDictionary()) continue;
    const Dictionary& d = *e->second.asDictionary();
    Entry entry{file, stringAt(d, "label"), stringAt(d, "bundle"), stringAt(d, "detail")};
    // `detail` wins; `controller` is read only when `detail` is missing, empty or no string.
    if (entry.controller.empty()) entry.controller = stringAt(d, "controller");
    out.push_back(std::move(entry));
  }
  return out;
}

Result<BundleLoader::Loaded> BundleLoader::load(const Entry& entry, const ModuleCheck& check) {
  static std::map<std::string, std::string> loaded;  // module path -> bundle path
  // The entry list comes from the device: its bundle name must stay a name.
  if (!plainName(entry.bundle)) return Failure{"entry " + entry.file + " names no valid bundle"};
  std::string bundlePath = FileSystem::real(std::string(kBundlesFolder) + "/" + entry.bundle + ".bundle");
  std::string module = bundlePath + "/" + entry.bundle;
  if (!loaded.count(module)) {
    VL_TRY_ASSIGN(const int fd, openModule(bundlePath, entry.bundle));
    if (check) {
      if (Status checked = check(fd, module); !checked.ok()) {
        ::close(fd);
        return Failure{checked.reason()};
      }
    }
    // dlopen runs the module's initialisers before it returns, so the path must be set before the
    // call and emptied right after it, or later registrations would be credited to this bundle.
    ClassRegistry::shared().setLoadingBundle(bundlePath);
    void* handle = dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
    ClassRegistry::shared().setLoadingBundle({});
    ::close(fd);
    if (!handle) {
      const char* why = dlerror();
      return Failure{"cannot load " + module + ": " + (why ? why : "unknown error")};
    }
    // Recorded only after success, so a failed load is tried again in full next time.
    loaded[module] = bundlePath;  // never unloaded: its classes stay registered
  }
  if (!ClassRegistry::shared().hasPage(entry.controller))
    return Failure{"bundle " + entry.bundle + " has no page class \"" + entry.controller + "\""};
  return Loaded{entry, bundlePath};
}

}  // namespace vl
