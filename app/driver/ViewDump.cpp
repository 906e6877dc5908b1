/*
 * Describes a view tree, and the parts drawn without views, either as indented text or as JSON.
 * Both forms recurse the same way: a view's own properties, then its layer's sublayers, then its
 * subviews. They share the helpers that find a view's place on the screen and the rectangle a
 * transform leaves it in, but text rounds numbers and colours while JSON keeps the values as they
 * are. Nothing is stored between calls; depth and stream are passed down.
 */
#include "app/driver/ViewDump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/foundation/Printable.h"
#include "host/ui/Label.h"
#include "host/ui/ScrollView.h"
#include "host/ui/TextField.h"

namespace vl::app {

namespace {

// Six significant digits are kept, so 320 prints as "320" and 1/3 as "0.333333". Negative zero
// compares equal to 0 and is replaced too.
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v == 0 ? 0.0 : v);  // no "-0"
  return buf;
}

std::string rect(const Rect& r) {
  return "(" + number(r.x()) + ", " + number(r.y()) + ", " + number(r.width()) + ", " + number(r.height()) + ")";
}

// A braced list of plain numbers becomes a JSON array, here [x, y, width, height]. Only a list
// made up of pairs that start with a string becomes an object.
nlohmann::json rectJson(const Rect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// Where the view is on the screen (its window's points), as touches find it.
Rect onScreen(const View& view) { return {view.convertPoint(view.boundsOrigin(), nullptr), view.frame().size}; }

// Components go out unrounded, unlike the two-digit form of `describeColour`.
nlohmann::json colourJson(const std::optional<Colour>& c) {
  if (!c) return nullptr;
  return {c->red(), c->green(), c->blue(), c->alpha()};
}

// Where a frame is drawn once the transform (scale about its centre, then a
// move) has been applied.
Rect shownFrame(const Rect& f, const Transform& t) {
  // The centre stays fixed under the scale and is then moved. A frame (10, 20, 100, 40) scaled by
  // 0.5 both ways and moved by (5, 0) has its centre go from (60, 40) to (65, 40) and is shown at
  // (40, 30, 50, 20).
  const double w = f.width() * t.sx, h = f.height() * t.sy;
  return {f.midX() + t.tx - w / 2, f.midY() + t.ty - h / 2, w, h};
}

// The identity gives an empty string and anything else starts with a space, so callers append the
// result without a test of their own.
std::string transformText(const Rect& frame, const Transform& t) {
  if (t.isIdentity()) return {};
  return " transform scale " + number(t.sx) + " " + number(t.sy) + " move " + number(t.tx) + " " + number(t.ty) +
         " shown " + rect(shownFrame(frame, t));
}

nlohmann::json transformJson(const Rect& frame, const Transform& t) {
  const Rect s = shownFrame(frame, t);
  return {{"scale", {t.sx, t.sy}}, {"translation", {t.tx, t.ty}}, {"shown", {s.x(), s.y(), s.width(), s.height()}}};
}

// Prints the sublayers only, never `layer` itself; for a view's layer, the view's own line already
// carries those values.
void printLayers(const Layer& layer, int depth, std::ostream& out) {
  for (const auto& sub : layer.sublayers()) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << "layer " << sub->className() << " "
        << rect(sub->frame()) << (sub->hidden() ? " hidden" : "") << " opacity " << number(sub->opacity())
        << (sub->contents() ? " contents" : "") << transformText(sub->frame(), sub->transform()) << '\n';
    printLayers(*sub, depth + 1, out);
  }
}

nlohmann::json layersJson(const Layer& layer) {
  // Created as an array explicitly, so a layer without sublayers gives [] and not null.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& sub : layer.sublayers()) {
    const Rect f = sub->frame();
    nlohmann::json j = {{"class", std::string(sub->className())},
                        {"frame", {f.x(), f.y(), f.width(), f.height()}},
                        {"hidden", sub->hidden()},
                        {"opacity", sub->opacity()},
                        {"contents", sub->contents() != nullptr},
                        {"sublayers", layersJson(*sub)}};
    // The key is left out for an identity transform, so a reader has to test for it.
    if (!sub->transform().isIdentity()) j["transform"] = transformJson(f, sub->transform());
    list.push_back(std::move(j));
  }
  return list;
}

// The pointer leads to the view's own string and is good only while the view keeps it. Null means
// a kind of view that has no text; an empty label returns a pointer to an empty string and is
// still listed with its text.
const std::string* textOf(const View& view) {
  if (const auto* label = dynamic_cast<const Label*>(&view)) return &label->text();
  if (const auto* field = dynamic_cast<const TextField*>(&view)) return &field->text();
  return nullptr;
}

void printView(const View& view, int depth, std::ostream& out) {
  const Layer& layer = view.layer();
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << view.className() << " " << rect(view.frame())
      << " screen " << rect(onScreen(view));
  if (const auto* scroll = dynamic_cast<const ScrollView*>(&view))
    out << " offset (" << number(scroll->contentOffset().x) << ", " << number(scroll->contentOffset().y)
        << ") content (" << number(scroll->contentSize().width) << ", " << number(scroll->contentSize().height) << ")";
  out << (view.hidden() ? " hidden" : "") << " alpha " << number(view.alpha()) << " bg "
      << describeColour(view.backgroundColor()) << " corner " << number(layer.cornerRadius()) << " border "
      << number(layer.borderWidth());
  // Text names the border colour only when there is a border to see; the JSON form always has the
  // key.
  if (layer.borderWidth() > 0) out << " " << describeColour(layer.borderColor());
  out << " opacity " << number(layer.opacity()) << (layer.contents() ? " contents" : "")
      << transformText(view.frame(), view.transform());
  // `printable` is applied in the text form only; JSON takes the string as it is and does its own
  // escaping when written out.
  if (const std::string* text = textOf(view)) out << " text \"" << printable(*text) << "\"";
  out << '\n';
  // Sublayers and subviews are both indented one step deeper than the view, sublayers first.
  printLayers(layer, depth + 1, out);
  for (const auto& child : view.subviews()) printView(*child, depth + 1, out);
}

}  // namespace

std::string describeColour(const std::optional<Colour>& colour) {
  if (!colour) return "none";
  // Tested before the hex form, so the clear colour gets its word and not digits with an alpha.
  if (*colour == Colour::clear()) return "clear";
  // Clamping keeps each component to two hex digits even when it is outside 0 to 1. Red 1, green
  // 0.5, blue 0 with alpha 0.5 gives 255, 128 (127.5 rounded up) and 0, so "#ff8000/0.5".
  auto byte = [](double c) { return static_cast<unsigned>(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(colour->red()), byte(colour->green()), byte(colour->blue()));
  std::string s = buf;
  if (colour->alpha() != 1) s += "/" + number(colour->alpha());
  return s;
}

void printViewTree(const View& view, std::ostream& out) { printView(view, 0, out); }

nlohmann::json viewTreeJson(const View& view) {
  const Layer& layer = view.layer();
  const Rect f = view.frame();
  nlohmann::json j = {
      {"class", std::string(view.className())},
      {"frame", {f.x(), f.y(), f.width(), f.height()}},
      {"screen", rectJson(onScreen(view))},
      {"hidden", view.hidden()},
      {"alpha", view.alpha()},
      {"backgroundColor", colourJson(view.backgroundColor())},
      {"layer",
       {{"cornerRadius", layer.cornerRadius()},
        {"borderWidth", layer.borderWidth()},
        {"borderColor", colourJson(layer.borderColor())},
        {"opacity", layer.opacity()},
        {"contents", layer.contents() != nullptr},
        {"sublayers", layersJson(layer)}}},
  };
  // These two keys exist for scroll views only.
  if (const auto* scroll = dynamic_cast<const ScrollView*>(&view)) {
    j["contentOffset"] = {scroll->contentOffset().x, scroll->contentOffset().y};
    j["contentSize"] = {scroll->contentSize().width, scroll->contentSize().height};
  }
  if (!view.transform().isIdentity()) j["transform"] = transformJson(f, view.transform());
  if (const std::string* text = textOf(view)) j["text"] = *text;
  nlohmann::json children = nlohmann::json::array();
  for (const auto& child : view.subviews()) children.push_back(viewTreeJson(*child));
  j["subviews"] = std::move(children);
  return j;
}

void printDrawnParts(const std::vector<ScreenPart>& parts, std::ostream& out) {
  out << "drawn without views:\n";
  for (const ScreenPart& part : parts) {
    out << "  " << printable(part.name) << " " << rect(part.frame) << (part.action ? " touches" : "");
    if (!part.text.empty()) out << " text \"" << printable(part.text) << "\"";
    out << '\n';
  }
}

nlohmann::json drawnPartsJson(const std::vector<ScreenPart>& parts) {
  nlohmann::json list = nlohmann::json::array();
  for (const ScreenPart& part : parts) {
    nlohmann::json j = {{"name", part.name}, {"frame", rectJson(part.frame)}, {"touches", bool(part.action)}};
    // The key is missing when there is no text, just as the text form leaves the field out.
    if (!part.text.empty()) j["text"] = part.text;
    list.push_back(std::move(j));
  }
  return list;
}

// Compares the exact class name, starting with `root` itself. A match deep inside an early subview
// wins over a shallower one in a later subview; null means there is none.
const View* findView(const View& root, std::string_view className) {
  if (root.className() == className) return &root;
  for (const auto& child : root.subviews())
    if (const View* found = findView(*child, className)) return found;
  return nullptr;
}

}  // namespace vl::app
