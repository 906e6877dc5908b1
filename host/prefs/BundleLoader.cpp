#include "host/prefs/BundleLoader.h"

#include <dlfcn.h>

#include <algorithm>
#include <map>

#include "host/foundation/FileSystem.h"
#include "host/foundation/PlistFile.h"
#include "host/foundation/PlistName.h"
#include "host/prefs/ClassRegistry.h"

namespace vl {

namespace {

bool plainName(const std::string& s) {
  return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos &&
         s.find('\0') == std::string::npos;
}

std::string stringAt(const Dictionary& d, const char* key) {
  auto it = d.find(key);
  if (it == d.end() || !it->second.asString()) return {};
  return *it->second.asString();
}

}  // namespace

std::vector<BundleLoader::Entry> BundleLoader::entries() {
  std::vector<std::string> names = FileSystem::contentsOfDirectory(kEntriesFolder);
  std::sort(names.begin(), names.end());
  std::vector<Entry> out;
  for (const std::string& name : names) {
    if (!isPlistName(name)) continue;
    std::string file = std::string(kEntriesFolder) + "/" + name;
    PlistFile::ReadResult list = PlistFile::read(FileSystem::real(file));
    if (!list.ok()) continue;
    auto e = list.dictionary.find("entry");
    if (e == list.dictionary.end() || !e->second.asDictionary()) continue;
    const Dictionary& d = *e->second.asDictionary();
    Entry entry{file, stringAt(d, "label"), stringAt(d, "bundle"), stringAt(d, "detail")};
    if (entry.controller.empty()) entry.controller = stringAt(d, "controller");
    out.push_back(std::move(entry));
  }
  return out;
}

Result<BundleLoader::Loaded> BundleLoader::load(const Entry& entry) {
  static std::map<std::string, std::string> loaded;  // module path -> bundle path
  // The entry list comes from the device: its bundle name must stay a name.
  if (!plainName(entry.bundle)) return Failure{"entry " + entry.file + " names no valid bundle"};
  std::string bundlePath = FileSystem::real(std::string(kBundlesFolder) + "/" + entry.bundle + ".bundle");
  std::string module = bundlePath + "/" + entry.bundle;
  if (!loaded.count(module)) {
    ClassRegistry::shared().setLoadingBundle(bundlePath);
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    ClassRegistry::shared().setLoadingBundle({});
    if (!handle) {
      const char* why = dlerror();
      return Failure{"cannot load " + module + ": " + (why ? why : "unknown error")};
    }
    loaded[module] = bundlePath;  // never unloaded: its classes stay registered
  }
  if (!ClassRegistry::shared().hasPage(entry.controller))
    return Failure{"bundle " + entry.bundle + " has no page class \"" + entry.controller + "\""};
  return Loaded{entry, bundlePath};
}

}  // namespace vl
