#pragma once
// A device root in a new temporary folder, removed afterwards whatever the
// test left in it (unreadable folders, links that loop, tens of thousands of
// files). A HostEnvironment scope makes it the current root.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>


namespace vl::test {

class TempRoot {
 public:
  TempRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vl-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    for (const char* folder : {"/User/Library/Preferences", "/Library/PreferenceBundles/VeluminePrefs.bundle",
                               "/Library/Application Support/Velumine/Themes", "/private/var/run/notifications"})
      makeFolder(folder);
  }
  ~TempRoot() { removeTree(path_); }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  const std::string& path() const { return path_; }
  // The real path of a device path under this root.
  std::string real(std::string_view devicePath) const {
    std::string out = path_;
    for (const auto& part : std::filesystem::path(devicePath).lexically_normal().relative_path())
      if (!part.empty()) out += "/" + part.string();
    return out;
  }
  // A file by its path from the root ("User/Library/..."), as a TempDir names them.
  std::string file(const std::string& name) const { return real(name); }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void write(const std::string& name, std::string_view bytes) const { writeFile(name, bytes); }

  void makeFolder(std::string_view devicePath) const { std::filesystem::create_directories(real(devicePath)); }
  void writeFile(std::string_view devicePath, std::string_view content = {}) const {
    std::filesystem::path p = real(devicePath);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  void link(std::string_view devicePath, const std::string& target) const {
    std::filesystem::create_directories(std::filesystem::path(real(devicePath)).parent_path());
    std::filesystem::create_directory_symlink(target, real(devicePath));
  }

 private:
  // Opens up folders a test made unreadable and never follows links. (The
  // library's remove_all slows to minutes on folders of tens of thousands.)
  static void removeTree(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
      ::chmod(path.c_str(), 0700);
      std::vector<std::string> names;
      if (DIR* dir = opendir(path.c_str())) {
        while (dirent* e = readdir(dir))
          if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        closedir(dir);
      }
      for (const std::string& name : names) removeTree(path + "/" + name);
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }

  std::string path_;
};

}  // namespace vl::test
