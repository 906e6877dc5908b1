#pragma once
// Pane-wide facts about the device, taken once when the pane loads, and the
// tint every page of the pane wears.

#include <optional>
#include <string>
#include <string_view>

#include "host/ui/Colour.h"

namespace vl {

// Set once by initialiseDeviceFlags, at load, before any page exists.
extern bool isPad;
extern bool isIOS81OrLater;
// The version from which `isIOS81OrLater` holds.
inline constexpr const char* kIOS81Version = "8.1";

void initialiseDeviceFlags();

// Compares version strings: runs of digits as numbers, any other character
// by itself. Negative, zero or positive as `a` is before, equal to or after `b`.
int compareVersionsNumerically(std::string_view a, std::string_view b);

// The hardware model identifier (uname's machine field); "Unknown" when the
// system cannot say.
std::string machineName();

// Red 52, green 170, blue 220 of 255.
inline constexpr Colour kPaneTint{52 / 255.0, 170 / 255.0, 220 / 255.0, 1};

// The navigation bar's tint before the pane first changed it; absent until a
// page of the pane appears over a bar that reports one. Never cleared.
std::optional<Colour>& savedHostTint();

}  // namespace vl
