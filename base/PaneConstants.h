#pragma once
// The pane's fixed names, addresses and texts, kept in one place. The
// resource lists use the same identifier and notification name.

namespace vl {

// The settings file's domain, and the notification that tells the extension to re-read it.
inline constexpr const char* kPreferencesIdentifier = "com.mirthwick.velumine";
inline constexpr const char* kReloadNotification = "com.mirthwick.velumine/ReloadPrefs";

inline constexpr const char* kVersionText = "1.7.1";

inline constexpr const char* kBundleName = "VeluminePrefs";
inline constexpr const char* kBundleFolder = "/Library/PreferenceBundles/VeluminePrefs.bundle";
inline constexpr const char* kThemesFolder = "/Library/Application Support/Velumine/Themes";

// Support and contact.
inline constexpr const char* kSupportAddress = "support@mirthwick.com";
inline constexpr const char* kDeveloperProfileLink = "twitter:///user?screen_name=mirthwick";
inline constexpr const char* kDeveloperWebProfile = "https://twitter.com/mirthwick";
inline constexpr const char* kPostText =
    "I'm using Velumine (by @mirthwick) to make my music app and lockscreen look awesome!";

}  // namespace vl
