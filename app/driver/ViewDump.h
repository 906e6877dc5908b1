#pragma once
// A page's view tree as it could be measured on the screen: every view with
// its class, frame, hidden flag, alpha, background colour, and its layer's
// corner radius, border, opacity and whether it has contents; a transform and
// the rectangle it puts the view in; the layer's own sublayers (frame,
// opacity, contents, transform); labels and fields with their text. Each view
// says where it is on the screen too, and a scroll view how far it is
// scrolled, so a script can find where a row is drawn after a scroll. What is
// drawn without views (bars, dialogs, keyboards, composers) is listed apart.

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>

#include "host/ui/Colour.h"
#include "host/ui/ScreenParts.h"
#include "host/ui/View.h"

namespace vl::app {

// "#rrggbb" (each component rounded to the nearest of 255), "/alpha" after it
// when the colour is not opaque, "clear" for the clear colour, "none" without one.
std::string describeColour(const std::optional<Colour>& colour);

// One view a line, indented by depth.
void printViewTree(const View& view, std::ostream& out);
// Colours as [red, green, blue, alpha], each 0 to 1; no colour as null.
nlohmann::json viewTreeJson(const View& view);

// What is drawn without views, back to front, with where and what it shows
// and whether a touch reaches it now: a heading, then one part a line.
void printDrawnParts(const std::vector<ScreenPart>& parts, std::ostream& out);
nlohmann::json drawnPartsJson(const std::vector<ScreenPart>& parts);

// The first view, depth first, whose class is `className`.
const View* findView(const View& root, std::string_view className);

}  // namespace vl::app
