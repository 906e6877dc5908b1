/*
 * Turns what is drawn without views into named rectangles with actions, placed by the painters'
 * layout functions so that touches and the picture agree. `layers` looks up the dialog, the
 * presented controller and the navigation controller, and a helper for each appends its parts and,
 * on request, the scenery around them. `cover` hands on the front layer for touches, while `drawn`
 * flattens all layers into one list. No list is kept between calls. The actions hold pointers and
 * references to the live dialog, field and controllers, so they must run while those still exist.
 */
#include "host/render/DrawnParts.h"

#include <cctype>

#include "host/render/Appearance.h"
#include "host/render/Canvas.h"
#include "host/render/DialogGeometry.h"
#include "host/render/Renderer.h"
#include "host/render/StandardPainters.h"
#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"
#include "host/ui/TouchLog.h"

namespace vl {

namespace {

// Bar buttons answer a little beyond what they draw, over the bar's height.
constexpr double kBarReach = 8;
// Matches the label that `keyRows` and `kPadDigits` give the delete key; `dialogParts` recognises
// the key by comparing labels, so the bytes must stay the same.
const std::string kDelete = "\xE2\x8C\xAB";

// Widens both sides and leaves the height alone: a button drawn at x 10 with width 50 answers from
// x 2 with width 66.
Rect barReach(const Rect& drawn) {
  return {drawn.x() - kBarReach, drawn.y(), drawn.width() + 2 * kBarReach, drawn.height()};
}

// The controller presented frontmost, over the window's root or its top page.
ViewController* frontmostPresented(Window& window) {
  ViewController* base = window.rootViewController();
  // The top page replaces the root only when it presents something itself; otherwise the chain
  // starts at the navigation controller.
  if (auto* navigation = dynamic_cast<NavigationController*>(base))
    if (ViewController* page = navigation->topViewController(); page && page->presentedViewController()) base = page;
  // Stays null when nothing is presented, so the base controller is never mistaken for a presented
  // one.
  ViewController* top = nullptr;
  for (ViewController* p = base ? base->presentedViewController() : nullptr; p; p = p->presentedViewController())
    top = p;
  return top;
}

// The note is logged even when there is no presenter, in which case nothing is dismissed.
void dismiss(ViewController& shown, const std::string& note) {
  TouchLog::shared().note(note);
  if (ViewController* presenter = shown.presentingViewController()) presenter->dismissViewController(true);
}

}  // namespace

void DrawnParts::dialogParts(AlertView& dialog, TextPainter& text, std::vector<ScreenPart>& parts,
                             std::vector<ScreenPart>* shown) {
  DialogGeometry geometry(dialog);
  if (shown) {
    // Back to front, as the screen draws them: the keyboard, the bar above it, the dialog.
    if (auto keys = geometry.keyboardFrame()) shown->push_back({"Keyboard", *keys, {}});
    if (geometry.accessory()) shown->push_back({"Keyboard bar", geometry.accessoryFrame(), {}});
    shown->push_back({"Dialog", geometry.box(), {}});
    if (auto title = geometry.titleFrame()) shown->push_back({"Title", *title, {}, dialog.title()});
    if (auto message = geometry.messageFrame()) shown->push_back({"Message", *message, {}, dialog.message()});
    for (std::size_t i = 0; i < geometry.fieldFrames().size(); ++i)
      shown->push_back({"Field " + std::to_string(i + 1), geometry.fieldFrames()[i], {},
                        dialog.textFieldAtIndex(i)->text()});
  }
  for (const auto& b : geometry.buttons()) {
    std::string title = dialog.buttonTitles()[static_cast<std::size_t>(b.index)];
    // This is the button's place in `buttonTitles`, not its slot on the screen. With three buttons
    // and cancel at 0, `layOut` orders them 1, 2, 0, and a press on the bottom one must still
    // click 0.
    long index = b.index;
    parts.push_back({ScreenPart::button(title), b.frame, [&dialog, index, title] {
                       TouchLog::shared().note("Pressed \"" + title + "\"");
                       dialog.clickButton(index);
                     }, title});
  }
  // Looked up again because the geometry's `typingField` is const and typing changes the field. If
  // no field is first responder this stays null and no keys are added.
  TextField* field = nullptr;
  for (std::size_t i = 0; dialog.textFieldAtIndex(i); ++i)
    if (dialog.textFieldAtIndex(i)->isFirstResponder()) field = dialog.textFieldAtIndex(i);
  // The cast gives null for a missing accessory as well as for one that is not a toolbar, and
  // neither adds parts.
  if (auto* bar = dynamic_cast<Toolbar*>(geometry.accessory())) {
    Rect at = geometry.accessoryFrame();
    // These frames are relative to the bar and run parallel to its items, so the bar's x is added
    // below. With the bar at x 0, an item at 12 of width 40 answers from 4 with width 56, over the
    // bar's full height.
    std::vector<Rect> frames = painters::toolbarItemFrames(*bar, text);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const BarButtonItem& item = bar->items()[i];
      if (item.title().empty()) continue;
      Rect f(at.x() + frames[i].x() - kBarReach, at.y(), frames[i].width() + 2 * kBarReach, at.height());
      parts.push_back({ScreenPart::button(item.title()), f, [&item] {
                         TouchLog::shared().note("Pressed \"" + item.title() + "\"");
                         item.tap();
                       }, item.title()});
    }
  }
  if (auto keys = geometry.keyboardFrame(); keys && field) {
    // The hairline comes from the real screen, since the context used for measuring has scale 1.
    // On a 320-point number pad at scale 2 a key is (320 - 1) / 3 points wide; a hairline of 1
    // would give (320 - 2) / 3 and shift the keys off the picture.
    for (const painters::KeyFrame& k : painters::keyboardKeys(field->keyboardType(), *keys, 1 / Screen::scale())) {
      // The number pad's cell left of 0 has an empty label and so gets no part.
      if (k.label.empty()) continue;
      // Letter keys are labelled in capitals but type small letters: "Q" types "q". The length
      // test keeps longer labels out of the conversion.
      std::string typed = k.label == "space" ? " " : k.label;
      if (typed.size() == 1 && std::isalpha(static_cast<unsigned char>(typed[0])))
        typed[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(typed[0])));
      std::function<void()> action;
      // Tested before `special`, because the delete key is marked special too and would otherwise
      // get the action that does nothing.
      if (k.label == kDelete) {
        action = [field] {
          TouchLog::shared().note(field->deleteBackward() ? "Deleted: \"" + field->text() + "\"" : "Deleted nothing");
        };
      } else if (!k.special) {
        action = [field, typed] {
          // The condition runs first, so the text quoted in the note already includes what was
          // typed.
          TouchLog::shared().note(field->typeText(typed) ? "Typed " + typed + ": \"" + field->text() + "\""
                                                         : "The field refused " + typed);
        };
      } else {
        // The remaining special keys, such as "123" and "return", take the touch without effect.
        // The action is empty but callable, unlike the null one `drawn` gives to covered parts.
        action = [] {};
      }
      parts.push_back({"Key " + k.label, k.frame, std::move(action)});
    }
  }
}

namespace {

// A mail composer closes through its own `finish`, which carries a result; the other screens close
// through `dismiss`.
void presentedParts(ViewController& shown, TextPainter& text, double width, std::vector<ScreenPart>& parts,
                    std::vector<ScreenPart>* drawn) {
  if (drawn) {
    if (dynamic_cast<MailComposeViewController*>(&shown))
      drawn->push_back({"Mail composer", Screen::bounds(), {}});
    else if (dynamic_cast<ComposeViewController*>(&shown))
      drawn->push_back({"Post composer", painters::postComposerLayout(Screen::bounds()).card, {}});
    else
      drawn->push_back({std::string(shown.className()), Screen::bounds(), {}});
  }
  if (auto* mail = dynamic_cast<MailComposeViewController*>(&shown)) {
    painters::SimpleBarLayout bar = painters::simpleBarLayout("Cancel", "Send", text, width);
    // Captures the pointer by value and is itself copied into both actions, so they stay usable
    // after this function returns.
    auto finish = [mail](MailComposeResult result, const char* note) {
      TouchLog::shared().note(note);
      mail->finish(result);
    };
    parts.push_back({"Cancel", barReach(*bar.left), [finish] { finish(MailComposeResult::Cancelled, "Cancelled the mail"); }});
    parts.push_back({"Send", barReach(*bar.right), [finish] { finish(MailComposeResult::Sent, "Sent the mail"); }});
    return;
  }
  if (dynamic_cast<ComposeViewController*>(&shown)) {
    painters::PostComposerLayout card = painters::postComposerLayout(Screen::bounds());
    parts.push_back({"Cancel", card.cancel, [&shown] { dismiss(shown, "Cancelled the post"); }});
    parts.push_back({"Post", card.post, [&shown] { dismiss(shown, "Posted"); }});
    return;
  }
  painters::SimpleBarLayout bar = painters::simpleBarLayout("Cancel", "", text, width);
  parts.push_back({"Cancel", barReach(*bar.left),
                   [&shown] { dismiss(shown, "Closed " + std::string(shown.className())); }});
}

}  // namespace

void DrawnParts::navigationParts(NavigationController& navigation, TextPainter& text, double width,
                                 std::vector<ScreenPart>& parts, std::vector<ScreenPart>* shown) {
  painters::NavigationBarLayout bar = painters::navigationBarLayout(navigation, text, width);
  if (shown) {
    const double status = appearance::statusBarHeight();
    if (status > 0) shown->push_back({"Status bar", {0, 0, width, status}, {}});
    ViewController* top = navigation.topViewController();
    shown->push_back({"Page title", {0, status, width, appearance::navigationBarHeight()}, {}, top ? top->title() : ""});
  }
  if (bar.back) {
    // The way back answers from the screen's edge.
    Rect reach(0, bar.back->y(), bar.back->maxX() + kBarReach, bar.back->height());
    parts.push_back({ScreenPart::kBack, reach, [&navigation] {
                       // Pops before reading the top controller, so that the note names the page
                       // returned to.
                       navigation.popViewController(true);
                       ViewController* top = navigation.topViewController();
                       TouchLog::shared().note("Went back to " + (top ? top->title() : std::string("nothing")));
                     }, bar.backTitle});
  }
  if (bar.right) {
    ViewController* shownPage = navigation.topViewController();
    const BarButtonItem* right = shownPage ? shownPage->navigationItem().rightBarButtonItem() : nullptr;
    const std::string rightTitle = right ? right->title() : "";
    // Reaches from 8 points left of the button to the screen's right edge: with width 320 and the
    // button at 270, from 262 for 58 points.
    Rect reach(bar.right->x() - kBarReach, bar.right->y(), width - bar.right->x() + kBarReach, bar.right->height());
    parts.push_back({ScreenPart::kRightBarButton, reach, [&navigation] {
                       // The item is looked up again when touched, so a page or item that has
                       // changed since the list was made is respected, and a missing one does
                       // nothing.
                       ViewController* top = navigation.topViewController();
                       if (BarButtonItem* item = top ? top->navigationItem().rightBarButtonItem() : nullptr) {
                         TouchLog::shared().note("Pressed the right bar button");
                         item->tap();
                       }
                     }, rightTitle});
  }
}

const DrawnParts& DrawnParts::shared() {
  // Built on the first call, so the registration below can use it during static initialisation. It
  // lasts until the program ends, as the application keeps a pointer to it.
  static const DrawnParts parts;
  return parts;
}

namespace {
// Registered once, at start-up: no caller hands the parts to a finger, and none
// can touch the screen as if no dialog were shown.
[[maybe_unused]] const bool registered = [] {
  Application::shared().setScreenParts(&DrawnParts::shared());
  return true;
}();
}  // namespace

std::vector<DrawnParts::Layer> DrawnParts::layers(bool everything) {
  std::vector<Layer> layers;
  Application& app = Application::shared();
  const double width = Screen::bounds().width();
  // A one-pixel canvas is enough, as the context serves only to measure text for the layouts.
  Canvas scratch({1, 1}, 1);
  Renderer renderer;
  PaintContext context(scratch.cairo(), 1, renderer);
  AlertView* dialog = app.frontmostAlert();
  Window* window = app.keyWindow();
  ViewController* presented = window ? frontmostPresented(*window) : nullptr;
  auto* navigation = window ? dynamic_cast<NavigationController*>(window->rootViewController()) : nullptr;
  // Without `everything` the three conditions exclude one another, so at most one layer results: a
  // dialog wins over a presented screen, and that over the bars.
  if (navigation && (everything || (!dialog && !presented))) {
    // This reference is good only until the next `emplace_back`, which may move the layers, so
    // each block fills its own layer before another is added.
    Layer& bars = layers.emplace_back();
    navigationParts(*navigation, context.text(), width, bars.cover.parts, everything ? &bars.shown : nullptr);
    // The rest of the bars takes touches too, and does nothing with them.
    bars.cover.parts.push_back(
        {"Navigation bar", {0, 0, width, appearance::statusBarHeight() + appearance::navigationBarHeight()}, [] {}});
  }
  if (presented && (everything || !dialog)) {
    Layer& screen = layers.emplace_back();
    screen.cover.modal = true;
    presentedParts(*presented, context.text(), width, screen.cover.parts, everything ? &screen.shown : nullptr);
  }
  if (dialog) {
    Layer& over = layers.emplace_back();
    over.cover.modal = true;
    dialogParts(*dialog, context.text(), over.cover.parts, everything ? &over.shown : nullptr);
  }
  return layers;
}

ScreenParts::Cover DrawnParts::cover() const {
  std::vector<Layer> front = layers(false);
  // With no dialog, presented screen or navigation controller there is no layer, and an empty
  // cover is returned.
  return front.empty() ? Cover{} : std::move(front.back().cover);
}

std::vector<ScreenPart> DrawnParts::drawn() const {
  std::vector<Layer> all = layers(true);
  std::vector<ScreenPart> drawn;
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (ScreenPart& part : all[i].shown) drawn.push_back(std::move(part));
    // Touches reach only the frontmost layer's parts.
    for (ScreenPart& part : all[i].cover.parts) {
      // With bars and a dialog, the bars' parts are still reported but lose their actions, while
      // the dialog's keep theirs.
      if (i + 1 < all.size()) part.action = nullptr;
      drawn.push_back(std::move(part));
    }
  }
  return drawn;
}

}  // namespace vl
