/*
 * Maps device paths onto real ones below a single process-wide root, and answers simple questions
 * about what is there. The queries pass their argument through `real` first, so they take device
 * paths, while `makeDirectories` takes a path already mapped. Changing the root affects later
 * lookups only; strings handed out before keep the old one.
 */
#include "host/foundation/FileSystem.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace vl {

namespace {
std::string& rootStorage() {
  static std::string r = "/";
  return r;
}
}  // namespace

const std::string& FileSystem::root() { return rootStorage(); }

void FileSystem::setRoot(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // Trailing slashes are gone by now, so `real` can append "/name" without doubling one; "/"
  // itself survives the loop.
  rootStorage() = root.empty() ? "/" : std::move(root);
}

// Resolved by text alone, without touching the disk. With root "/dev1", "/a/./b/../c" keeps a and
// c and gives "/dev1/a/c"; a ".." with nothing left to drop is ignored, so "/../x" gives
// "/dev1/x".
std::string FileSystem::real(std::string_view devicePath) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < devicePath.size()) {
    std::size_t j = devicePath.find('/', i);
    if (j == std::string_view::npos) j = devicePath.size();
    std::string_view part = devicePath.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = root() == "/" ? "" : root();
  for (std::string_view p : parts) {
    out += '/';
    out += p;
  }
  return out.empty() ? "/" : out;
}

std::vector<std::string> FileSystem::contentsOfDirectory(std::string_view devicePath) {
  std::vector<std::string> names;
  DIR* dir = opendir(real(devicePath).c_str());
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool FileSystem::exists(std::string_view devicePath) {
  struct stat st {};
  return ::stat(real(devicePath).c_str(), &st) == 0;
}

bool FileSystem::isDirectory(std::string_view devicePath) {
  struct stat st {};
  return ::stat(real(devicePath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> FileSystem::readFile(std::string_view devicePath) {
  std::ifstream in(real(devicePath), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Makes each prefix in turn: "/a/b" tries "/a", then "/a/b", the empty piece before the first
// slash being skipped.
bool FileSystem::makeDirectories(const std::string& realPath) {
  std::string partial;
  std::size_t i = 0;
  while (i <= realPath.size()) {
    std::size_t j = realPath.find('/', i);
    if (j == std::string::npos) j = realPath.size();
    partial = realPath.substr(0, j);
    if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    i = j + 1;
  }
  // EEXIST is also what a plain file at the path gives, so only this check proves a folder is
  // there.
  struct stat st {};
  return ::stat(realPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace vl
