/*
 * Recognises a file name by its suffix and cuts that suffix off, with one check deciding the
 * answer of both functions.
 */
#include "host/foundation/PlistName.h"

namespace vl {

namespace {

constexpr std::string_view kSuffix = ".plist";

}  // namespace

bool isPlistName(std::string_view fileName) {
  return fileName.size() > kSuffix.size() && fileName.ends_with(kSuffix);
}

std::string_view plistStem(std::string_view fileName) {
  return isPlistName(fileName) ? fileName.substr(0, fileName.size() - kSuffix.size()) : std::string_view();
}

}  // namespace vl
