#pragma once

#include <optional>
#include <string>
#include <vector>
// The painters of the host's own kinds, listed in Painters::standard().

#include "host/prefs/PSTableCell.h"
#include "host/prefs/TableView.h"
#include "host/render/PaintContext.h"
#include "host/ui/AlertView.h"
#include "host/ui/BarButtonItem.h"
#include "host/ui/Button.h"
#include "host/ui/ComposeViewController.h"
#include "host/ui/GradientLayer.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/MailComposeViewController.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Slider.h"
#include "host/ui/Switch.h"
#include "host/ui/TextField.h"
#include "host/ui/Toolbar.h"
#include "host/ui/ViewController.h"

namespace vl::painters {

void label(const Label& view, PaintContext& context);
void imageView(const ImageView& view, PaintContext& context);
void button(const Button& view, PaintContext& context);
void toggle(const Switch& view, PaintContext& context);
void slider(const Slider& view, PaintContext& context);
void textField(const TextField& view, PaintContext& context);
void toolbar(const Toolbar& view, PaintContext& context);

void gradient(const GradientLayer& layer, PaintContext& context);

void table(const TableView& view, PaintContext& context);
void tableCell(const PSTableCell& view, PaintContext& context);

// The system's composers, over the screen.
void mailComposer(MailComposeViewController& mail, PaintContext& context, const Rect& screen);
void postComposer(ComposeViewController& post, PaintContext& context, const Rect& screen);
// A presented controller of a kind without its own entry: its view, under a bar with its title.
void presentedController(ViewController& controller, PaintContext& context, const Rect& screen);

// The screen's own parts, drawn by the ScreenRenderer in screen coordinates.
void statusBar(PaintContext& context, double width);
// The bar of a navigation stack with its top page's title, back button and right button.
void navigationBar(NavigationController& navigation, const Colour& tint, PaintContext& context, double width);
// A bar like the navigation bar's for a presented screen: a title and items on either side.
void simpleBar(const std::string& title, const std::string& left, const std::string& right, const Colour& tint,
               PaintContext& context, double width);
// The dialog, centred in `area` (the screen above any keyboard).
void alert(const AlertView& dialog, PaintContext& context, const Rect& area);
// A keyboard of the type filling `box`.
void keyboard(KeyboardType type, PaintContext& context, const Rect& box);
// The keyboard's height on this device.
double keyboardHeight();

// Where the bars' buttons are drawn, in screen points: the one place both the
// painters and the touches on the screen (DrawnParts) take them from.
struct NavigationBarLayout {
  std::optional<Rect> back;  // the chevron and title, when a page lies below
  std::string backTitle;
  std::optional<Rect> right;  // the top page's right item
};
NavigationBarLayout navigationBarLayout(NavigationController& navigation, TextPainter& text, double width);
struct SimpleBarLayout {
  std::optional<Rect> left, right;
};
SimpleBarLayout simpleBarLayout(const std::string& left, const std::string& right, TextPainter& text, double width);
// The post composer's card and its two buttons.
struct PostComposerLayout {
  Rect card, bar, cancel, post;
};
PostComposerLayout postComposerLayout(const Rect& screen);
// A keyboard's keys as drawn in `box` ("\u232B" is delete).
struct KeyFrame {
  std::string label;
  Rect frame;
  bool special = false;
};
std::vector<KeyFrame> keyboardKeys(KeyboardType type, const Rect& box, double hairline);
// A toolbar's items, in its own coordinates, in order.
std::vector<Rect> toolbarItemFrames(const Toolbar& view, TextPainter& text);
// A bar button item's width as drawn.
double barButtonItemWidth(const BarButtonItem& item, TextPainter& text);

// A bar button item (title or template image) with its left edge or right
// edge at `x`, centred in `bar`; returns its width.
double barButtonItem(const BarButtonItem& item, double x, bool alignRight, const Rect& bar, const Colour& tint,
                     PaintContext& context);

// Shared by painters: a text field's text (or placeholder) and, while it
// takes typing, its caret, in `box`.
void fieldText(const TextField& field, const Rect& box, PaintContext& context);

// Where `alert` draws the dialog's parts in `area`: its box, its title and
// message if it has them, its fields, and its buttons as (button index,
// frame), top or left first.
struct AlertFrames {
  Rect box;
  std::optional<Rect> title, message;
  std::vector<Rect> fields;
  std::vector<std::pair<long, Rect>> buttons;
};
AlertFrames alertFrames(const AlertView& dialog, TextPainter& text, const Rect& area);

}  // namespace vl::painters
