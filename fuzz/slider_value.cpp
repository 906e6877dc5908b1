// The text a user types into a slider row's value dialog. It reads as the
// integer of its leading digits, saturated; through the real cell, what gets
// stored lies within the row's bounds, and anything else brings the error
// alert, whose "OK" opens the dialog again.

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "cells/VLBetterSliderCell.h"
#include "fuzz/FuzzDevice.h"
#include "host/ui/EventGenerator.h"
#include "host/foundation/PlistFile.h"
#include "host/prefs/ClassRegistry.h"
#include "host/prefs/PSRootController.h"
#include "host/prefs/TableView.h"

namespace {

// The same reading, worked out in 128 bits.
std::int64_t reference(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  __int128 value = 0;
  const __int128 limit = static_cast<__int128>(std::numeric_limits<std::int64_t>::max()) + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) value = limit;
  }
  if (negative) value = -value;
  value = std::min<__int128>(value, std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Buttons are pressed as a finger does, where they are drawn.
  vl::EventGenerator finger;
  std::string text(reinterpret_cast<const char*>(data), size);
  const std::int64_t value = vl::VLBetterSliderCell::integerValueOfText(text);
  if (value != reference(text)) std::abort();

  auto& device = vl::fuzz::FuzzDevice::shared();
  std::filesystem::remove(device.real("/User/Library/Preferences/com.mirthwick.velumine.plist"));
  auto page = vl::ClassRegistry::shared().makePage("OffsetSettingsController");
  page->setBundlePath(device.bundle());
  vl::PSSpecifier* row = page->specifierForID("LSArtworkSize");
  if (!row) std::abort();
  page->table().reloadData();
  auto* cell = dynamic_cast<vl::VLBetterSliderCell*>(page->table().cellForRow(row));
  if (!cell) std::abort();
  if (!finger.tap(cell->entryButton())) std::abort();
  vl::AlertView* entry = vl::Application::shared().frontmostAlert();
  if (!entry || !entry->textFieldAtIndex(0)) std::abort();
  entry->textFieldAtIndex(0)->typeText(text);
  if (!finger.tapDialogButton(1)) std::abort();

  // The bounds as the cell takes them: read as real numbers, truncated toward zero.
  const std::int64_t low = vl::Value(row->propertyForKey("min").doubleValue()).integerValue();
  const std::int64_t high = vl::Value(row->propertyForKey("max").doubleValue()).integerValue();
  auto stored = vl::PlistFile::readEntry(vl::PSRootController::settingsPath("com.mirthwick.velumine"), "LSArtworkSize");
  if (low <= value && value <= high) {
    if (!stored || *stored != vl::Value(value)) std::abort();  // a valid value was not kept
  } else {
    if (stored) std::abort();  // a value out of bounds was stored
    vl::AlertView* error = vl::Application::shared().frontmostAlert();
    if (!error || error->tag() != vl::VLBetterSliderCell::kErrorAlertTag) std::abort();
    if (!finger.tapDialogButton(0)) std::abort();
    vl::AlertView* again = vl::Application::shared().frontmostAlert();
    if (!again || again->tag() != vl::VLBetterSliderCell::kEntryAlertTag) std::abort();
    if (!finger.tapDialogButton(0)) std::abort();
  }
  if (!vl::Application::shared().visibleAlerts().empty()) std::abort();
  device.settle();
  return 0;
}
