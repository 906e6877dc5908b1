/*
 * Gathers the fixed colours and measures for drawing the platform's look, so that drawing code
 * shares one set of values. Colours are red, green, blue and opacity from 0 to 1, and the bar
 * heights are asked of the classes that lay the bars out.
 */
#pragma once
// The platform's look where views leave it to the platform: the colours and
// sizes the host's controls, bars, table and dialogs are drawn with.

#include "host/ui/Colour.h"
#include "host/ui/NavigationBar.h"
#include "host/ui/Screen.h"

namespace vl::appearance {

// Equal to PSTableCell::kButtonTitleColour, which is a separate constant; change both to keep
// button rows in the same blue.
inline constexpr Colour kSystemBlue{0, 122 / 255.0, 1, 1};
// The divisor must stay a floating-point number: 76 / 255 in integers would be 0.
inline constexpr Colour kSwitchOn{76 / 255.0, 217 / 255.0, 100 / 255.0, 1};
inline constexpr Colour kSwitchOffBorder{229 / 255.0, 229 / 255.0, 234 / 255.0, 1};
inline constexpr Colour kSliderTrack{183 / 255.0, 183 / 255.0, 183 / 255.0, 1};
// Black at 12 percent opacity, so the result depends on what is drawn beneath it.
inline constexpr Colour kThumbEdge{0, 0, 0, 0.12};
inline constexpr Colour kSeparator{200 / 255.0, 199 / 255.0, 204 / 255.0, 1};
inline constexpr Colour kCellHighlight{217 / 255.0, 217 / 255.0, 217 / 255.0, 1};
inline constexpr Colour kGroupText{109 / 255.0, 109 / 255.0, 114 / 255.0, 1};
inline constexpr Colour kChevron{199 / 255.0, 199 / 255.0, 204 / 255.0, 1};
inline constexpr Colour kPlaceholder{199 / 255.0, 199 / 255.0, 205 / 255.0, 1};
inline constexpr Colour kDisabledText{0.6, 0.6, 0.6, 1};
inline constexpr Colour kBarBackground{247 / 255.0, 247 / 255.0, 247 / 255.0, 1};
inline constexpr Colour kBarHairline{0, 0, 0, 0.3};
inline constexpr Colour kDim{0, 0, 0, 0.4};
inline constexpr Colour kAlertBackground{248 / 255.0, 248 / 255.0, 248 / 255.0, 1};
inline constexpr Colour kFieldBorder{0, 0, 0, 0.25};
inline constexpr Colour kKeyboardBackground{209 / 255.0, 213 / 255.0, 219 / 255.0, 1};
inline constexpr Colour kKey{1, 1, 1, 1};
inline constexpr Colour kSpecialKey{172 / 255.0, 179 / 255.0, 188 / 255.0, 1};
inline constexpr Colour kKeyShadow{136 / 255.0, 138 / 255.0, 142 / 255.0, 1};

// The bars stand where the host lays them out.
inline double statusBarHeight() { return Screen::statusBarHeight(); }
inline double navigationBarHeight() { return NavigationBar::height(); }
// Matches the left edge of the title in PSTableCell::layoutSubviews, so separators line up with
// the text.
inline constexpr double kSeparatorInset = 15;
// footerLines in TableView.cpp assumes about 7 points a character and does not follow this value.
inline constexpr double kGroupTextSize = 13;

}  // namespace vl::appearance
