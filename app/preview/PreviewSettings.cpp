/*
 * Builds the settings of both preview screens from stored entries and row defaults. One lookup
 * finds the entry for a key, and small typed readers built on it overwrite a field only when they
 * get a usable value. Whatever a field held before is therefore its last fallback, so starting
 * values must be set before the readers run.
 */
#include "app/preview/PreviewSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "app/driver/RowCatalog.h"

namespace vl::app {

const char* screenName(PreviewScreen screen) { return screen == PreviewScreen::Lock ? "lock" : "music"; }

std::optional<Colour> colourFromCode(const std::string& code) {
  // Only the length and the six digits are checked, not the first character. "#34aadc" gives v =
  // 0x34aadc, which splits into 52, 170 and 220, each divided by 255.
  if (code.size() != 7) return std::nullopt;
  unsigned v = 0;
  for (std::size_t i = 1; i < 7; ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    v = v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10);
  }
  return Colour{(v >> 16) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0, 1};
}

PreviewSettings PreviewSettings::read(const Dictionary& stored, const std::vector<RowFacts>& rows) {
  // The entry in the file's sense: stored, else the row's default, else none.
  auto entry = [&](const std::string& key) -> std::optional<Value> {
    // A stored entry wins even when its type is wrong; the typed readers then keep the field's old
    // value and do not try the row's default.
    if (auto it = stored.find(key); it != stored.end()) return it->second;
    for (const RowFacts& row : rows)
      if (row.key == key && !row.defaultValue.isNone()) return row.defaultValue;
    return std::nullopt;
  };
  auto flag = [&](const std::string& key, bool& into) {
    if (auto v = entry(key)) into = v->boolValue();
  };
  // A number no slider could give (past any screen, not a number at all) is
  // held to what a screen can show, so no file makes a picture of no size or
  // of gigabytes.
  auto number = [&](const std::string& key, double& into) {
    // The finite test comes first because clamp would let a NaN through.
    if (auto v = entry(key); v && v->isNumber() && std::isfinite(v->doubleValue()))
      into = std::clamp(v->doubleValue(), -10000.0, 10000.0);
  };
  auto text = [&](const std::string& key, std::string& into) {
    if (auto v = entry(key); v && v->isString()) into = *v->asString();
  };
  auto colour = [&](const std::string& key, Colour& into) {
    if (auto v = entry(key); v && v->isString())
      if (auto c = colourFromCode(*v->asString())) into = *c;
  };
  auto screen = [&](const std::string& p, ScreenSettings& s) {
    flag(p + "Enabled", s.enabled);
    text(p + "Theme", s.theme);
    flag(p + "LargeArtwork", s.largeArtwork);
    flag(p + "RoundedArtwork", s.roundedArtwork);
    flag(p + "CustomOffsets", s.customOffsets);
    number(p + "ArtworkOffsetX", s.offsetX);
    number(p + "ArtworkOffsetY", s.offsetY);
    number(p + "ArtworkSize", s.artworkSize);
    flag(p + "ColourFromArtwork", s.colourFromArtwork);
    flag(p + "ArtworkBG", s.artworkAsBackground);
    double mode = s.backgroundMode;
    number(p + "BackgroundMode", mode);
    // The cast drops the fraction, so 2.9 becomes 2; the clamp in the number reader keeps the
    // value within int's range.
    s.backgroundMode = static_cast<int>(mode);
    colour(p + "PrimaryColour", s.primary);
    colour(p + "SecondaryColour", s.secondary);
  };
  PreviewSettings settings;
  // Set before the music keys are read, so 320 replaces the struct's 280 only when no usable size
  // is found.
  settings.music.artworkSize = 320;
  screen("LS", settings.lock);
  screen("Music", settings.music);
  // The file keeps the shadow's switch negated: it holds "no shadow".
  bool noShadow = !settings.lock.shadow;
  // Seeded with the negated field, so a missing key leaves the shadow as it was.
  flag("LSNoArtworkShadow", noShadow);
  settings.lock.shadow = !noShadow;
  flag("LSNoBlur", settings.lock.noBlur);
  flag("LSHideGrabbers", settings.lock.hideGrabbers);
  flag("LSControlBlending", settings.lock.controlBlending);
  flag("MusicHideVolume", settings.music.hideVolume);
  settings.music.largeArtwork = true;
  flag("MusicLargeArtwork", settings.music.largeArtwork);
  return settings;
}

}  // namespace vl::app
