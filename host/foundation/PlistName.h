#pragma once
// Property-list files found by listing a folder: a name, then ".plist".

#include <string_view>

namespace vl {

// True for "<name>.plist" with a name before the suffix.
bool isPlistName(std::string_view fileName);
// The name before ".plist" (the settings domain, for a settings file); empty
// when `fileName` is no property-list file's name.
std::string_view plistStem(std::string_view fileName);

}  // namespace vl
