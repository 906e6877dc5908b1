// The script steps, one entry each.

#include <cmath>
#include <optional>
#include <sstream>

#include "app/driver/RowCatalog.h"
#include "app/driver/JsonText.h"
#include "app/driver/RowReport.h"
#include "app/driver/ValueEntry.h"
#include "app/driver/ViewDump.h"
#include "app/pictures/Snapshot.h"
#include "app/preview/Preview.h"
#include "app/script/Script.h"
#include "host/foundation/Joined.h"
#include "host/foundation/ParseNumber.h"
#include "host/ui/Application.h"
#include "host/foundation/RunLoop.h"
#include "host/prefs/TableView.h"
#include "host/ui/EventGenerator.h"
#include "host/ui/ScreenParts.h"
#include "host/ui/TouchLog.h"

namespace vl::app {

namespace {

Status open(ScriptContext& c, const std::vector<std::string>& a) {
  // Said as the commands say it: the pages, and the nearest name.
  auto page = RowCatalog(c.session).openPage(a[0]);
  if (!page.ok()) return page.failure();
  return {};
}

// A touch on the drawn way back. The first page has none, and nothing happens;
// under a dialog or a presented screen the touch lands nowhere, which is said.
Status back(ScriptContext& c, const std::vector<std::string>&) {
  if (c.session.navigation().viewControllers().size() < 2) return {};
  const bool touched = EventGenerator().tapPart(ScreenPart::kBack);
  TouchLog::shared().take();
  if (!touched) return Failure{"the way back is covered: answer what is shown first"};
  return {};
}

Status set(ScriptContext& c, const std::vector<std::string>& a) {
  VL_TRY_ASSIGN(PSListController* page, currentPage(c));
  return c.actions.setRow(*page, a[0], a[1]);
}

Status press(ScriptContext& c, const std::vector<std::string>& a) {
  VL_TRY_ASSIGN(PSListController* page, currentPage(c));
  return c.actions.pressRow(*page, a[0]);
}

Result<double> seconds(const std::string& word) {
  auto s = parseNumber(word);
  if (!s || *s < 0 || *s > 1e6) return Failure{"\"" + word + "\" is not a number of seconds"};
  return *s;
}

Status wait(ScriptContext& c, const std::vector<std::string>& a) {
  VL_TRY_ASSIGN(const double s, seconds(a[0]));
  c.session.settle(static_cast<std::int64_t>(std::llround(s * 1e6)));
  return {};
}

// A point in the current page's own view, whose top-left is the first point below the navigation bar.
Result<Point> point(const std::string& x, const std::string& y) {
  auto px = parseNumber(x), py = parseNumber(y);
  if (!px || !py) return Failure{"\"" + x + " " + y + "\" is not a point"};
  return Point{*px, *py};
}

std::string describe(Point p) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << "(" << p.x << ", " << p.y << ")";
  return out.str();
}

std::string describeNumber(double v) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << v;
  return out.str();
}

// The page's view, laid out as it is before it is shown.
Result<View*> screen(ScriptContext& c) {
  VL_TRY_ASSIGN(PSListController* page, currentPage(c));
  page->view().layoutIfNeeded();
  return &page->view();
}

// A finger on the screen: it finds what is drawn over the page (a dialog, the
// bars, a composer) before the page, as the simulator's pointer does.
std::shared_ptr<EventGenerator> finger() { return std::make_shared<EventGenerator>(); }

// Script points are the page's own; the finger takes the screen's.
Point onScreen(const View& page, Point p) { return {p.x + page.frame().x(), p.y + page.frame().y()}; }

Failure nothingTakesTouchesAt(Point p) { return Failure{"nothing at " + describe(p) + " takes touches"}; }

// The offset the page's table is scrolled to.
double scrolledTo(ScriptContext& c) {
  PSListController* page = c.session.top();
  return page ? page->table().contentOffset().y : 0;
}

// What a touch did: what the views and pages noted, what it brought up, and
// whether anything took it at all.
void printWhatTouchDid(ScriptContext& c, const EventGenerator& finger, const UserActions::Before& before) {
  for (const std::string& note : TouchLog::shared().take()) c.actions.out() << note << '\n';
  if (finger.scrolled()) c.actions.out() << "Scrolled to " << describeNumber(scrolledTo(c)) << '\n';
  c.actions.printWhatFollowed(before, false);
  if (!finger.handled()) c.actions.out() << "Nothing there responds to touches\n";
}

Status tap(ScriptContext& c, const std::vector<std::string>& a) {
  VL_TRY_ASSIGN(View* view, screen(c));
  VL_TRY_ASSIGN(const Point at, point(a[0], a[1]));
  const UserActions::Before before = c.actions.before();
  TouchLog::shared().take();
  auto f = finger();
  if (!f->tapOnScreen(onScreen(*view, at))) return nothingTakesTouchesAt(at);
  c.actions.out() << "Tapped " << f->touchedName() << " at " << describe(at) << '\n';
  printWhatTouchDid(c, *f, before);
  return {};
}

Result<int> dragSteps(const std::vector<std::string>& a) {
  if (a.size() <= 4) return 10;
  auto n = parseNumber(a[4]);
  if (!n || *n < 1 || *n > 10'000 || *n != std::floor(*n))
    return Failure{"\"" + a[4] + "\" is not a number of steps (1 to 10000)"};
  return static_cast<int>(*n);
}

Status drag(ScriptContext& c, const std::vector<std::string>& a) {
  VL_TRY_ASSIGN(View* view, screen(c));
  VL_TRY_ASSIGN(const Point from, point(a[0], a[1]));
  VL_TRY_ASSIGN(const Point to, point(a[2], a[3]));
  VL_TRY_ASSIGN(const int steps, dragSteps(a));
  VL_TRY_ASSIGN(const double over, a.size() > 5 ? seconds(a[5]) : Result<double>(0.5));
  const UserActions::Before before = c.actions.before();
  TouchLog::shared().take();
  auto f = finger();
  if (!f->dragOnScreen(onScreen(*view, from), onScreen(*view, to), steps, over)) return nothingTakesTouchesAt(from);
  c.actions.out() << "Dragged on " << f->touchedName() << " from " << describe(from) << " to " << describe(to) << '\n';
  printWhatTouchDid(c, *f, before);
  return {};
}

// A finger that stays down across steps, so a snapshot can show a drag half done.
Status touchDown(ScriptContext& c, const std::vector<std::string>& a) {
  if (c.heldFinger) return Failure{"a finger is already down (touch-up lifts it)"};
  VL_TRY_ASSIGN(View* view, screen(c));
  VL_TRY_ASSIGN(const Point at, point(a[0], a[1]));
  TouchLog::shared().take();
  auto f = finger();
  if (!f->touchDownOnScreen(onScreen(*view, at))) return nothingTakesTouchesAt(at);
  c.heldFinger = std::move(f);
  c.heldOn = c.session.top();
  c.heldBefore = c.actions.before();
  c.actions.out() << "Touching " << c.heldFinger->touchedName() << " at " << describe(at) << '\n';
  return {};
}

// The held finger, while the page it touched is still on top.
Result<EventGenerator*> heldFinger(ScriptContext& c) {
  if (!c.heldFinger) return Failure{"no finger is down (touch-down X Y puts one down)"};
  if (c.session.top() != c.heldOn) {
    c.heldFinger.reset();
    return Failure{"the page the finger touched is no longer on top"};
  }
  return c.heldFinger.get();
}

Status touchMove(ScriptContext& c, const std::vector<std::string>& a) {
  VL_TRY_ASSIGN(const Point to, point(a[0], a[1]));
  VL_TRY_ASSIGN(const double over, a.size() > 2 ? seconds(a[2]) : Result<double>(0.05));
  VL_TRY_ASSIGN(EventGenerator* finger, heldFinger(c));
  finger->wait(static_cast<std::int64_t>(std::llround(over * 1e6)));
  finger->touchMove(onScreen(c.heldOn->view(), to));
  return {};
}

Status touchUp(ScriptContext& c, const std::vector<std::string>&) {
  VL_TRY_ASSIGN(EventGenerator* finger, heldFinger(c));
  finger->touchUp();
  printWhatTouchDid(c, *finger, c.heldBefore);
  c.heldFinger.reset();
  return {};
}

// A mouse wheel over the page: positive moves the content up.
Status scroll(ScriptContext& c, const std::vector<std::string>& a) {
  VL_TRY_ASSIGN(View* view, screen(c));
  auto dy = parseNumber(a[0]);
  if (!dy) return Failure{"\"" + a[0] + "\" is not a number of points"};
  Rect b = view->bounds();
  EventGenerator f;
  if (!f.scrollOnScreen(onScreen(*view, {b.midX(), b.midY()}), *dy))
    c.actions.out() << "Nothing scrolls there\n";
  else
    c.actions.out() << "Scrolled to " << describeNumber(scrolledTo(c)) << '\n';
  return {};
}

Status dump(ScriptContext& c, const std::vector<std::string>& a) {
  if (!a.empty() && a[0] != "--json") return Failure{"usage: dump [--json]"};
  VL_TRY_ASSIGN(View* view, screen(c));
  const ScreenParts* drawn = Application::shared().screenParts();
  const std::vector<ScreenPart> parts = drawn ? drawn->drawn() : std::vector<ScreenPart>{};
  if (!a.empty() || c.json) {
    nlohmann::json tree = viewTreeJson(*view);
    tree["drawn"] = drawnPartsJson(parts);
    if (c.json)
      c.document.update(tree);
    else
      c.actions.out() << jsonText(tree) << '\n';
  } else {
    printViewTree(*view, c.actions.out());
    printDrawnParts(parts, c.actions.out());
  }
  return {};
}

// Turns the device, or sets how it is held; the page lays out for the new screen.
Status rotate(ScriptContext& c, const std::vector<std::string>& a) {
  Orientation to = c.session.orientation() == Orientation::Portrait ? Orientation::Landscape : Orientation::Portrait;
  if (!a.empty()) {
    auto named = orientationNamed(a[0]);
    if (!named)
      return Failure{"\"" + a[0] + "\" is not an orientation; choose " + orientationName(Orientation::Portrait) +
                     ", " + orientationName(Orientation::Landscape)};
    to = *named;
  }
  c.actions.out() << c.session.setOrientation(to) << '\n';
  return {};
}

Status show(ScriptContext& c, const std::vector<std::string>&) {
  VL_TRY_ASSIGN(PSListController* page, currentPage(c));
  if (c.json)
    c.document.update(c.actions.pageJson(*page));
  else
    c.actions.printPage(*page, false);
  return {};
}

Status expectRows(ScriptContext& c, const std::vector<std::string>& a) {
  VL_TRY_ASSIGN(PSListController* page, currentPage(c));
  std::vector<std::string> ids;
  for (auto& r : page->specifiers()) ids.push_back(r->identifier());
  if (ids == a) return {};
  return Failure{"expected rows: " + joined(a, " ") + "\n  shown rows:  " + joined(ids, " ")};
}

Status expectValue(ScriptContext& c, const std::vector<std::string>& a) {
  VL_TRY_ASSIGN(PSListController* page, currentPage(c));
  auto shown = c.actions.shownValue(*page, a[0]);
  if (!shown) return Failure{"no row \"" + a[0] + "\" is shown"};
  bool same = *shown == a[1];
  // A list row shows "Title (value)": either part matches.
  if (!same && shown->size() > a[1].size()) {
    same = shown->rfind(a[1] + " (", 0) == 0 || *shown == a[1] || shown->find("(" + a[1] + ")") != std::string::npos;
  }
  if (!same) {
    std::istringstream x(*shown), y(a[1]);
    double dx, dy;
    same = (x >> dx) && (y >> dy) && x.eof() && y.eof() && dx == dy;
  }
  if (same) return {};
  return Failure{"row " + a[0] + " shows " + *shown + ", expected " + a[1]};
}

// The screen as the script has left it: nothing runs first, so a dialog, a
// drag or a half-finished delay shows as it is.
Status snapshot(ScriptContext& c, const std::vector<std::string>& a) {
  if (!Snapshot::isPictureName(a[0])) return Failure{"\"" + a[0] + "\" is not a picture name; use FILE.png"};
  return Snapshot::writeScreen(a[0], c.actions.out());
}

// The artwork later previews show; one that cannot be read fails the step
// and the one chosen before stays.
Status artwork(ScriptContext& c, const std::vector<std::string>& a) { return c.artwork.choose(a[0]); }

Status preview(ScriptContext& c, const std::vector<std::string>& a) {
  const std::string& file = a.back();
  VL_TRY_ASSIGN(const PreviewScreen screen, Preview::screenNamed(a.size() == 2 ? a[0] : "lock"));
  if (!Snapshot::isPictureName(file)) return Failure{"\"" + file + "\" is not a picture name; use FILE.png"};
  std::vector<std::string> warnings;
  VL_TRY_ASSIGN(Canvas picture, Preview::draw(c.session, screen, c.artwork, &warnings));
  for (const std::string& w : warnings) c.err << "warning: " << w << '\n';
  VL_TRY(Snapshot::written(picture.writePng(file)));
  c.actions.out() << "Wrote " << file << " (" << picture.pixelWidth() << " x " << picture.pixelHeight() << ")\n";
  return {};
}

Status tapEntry(ScriptContext& c, const std::vector<std::string>& a) {
  VL_TRY_ASSIGN(PSListController* page, currentPage(c));
  return ValueEntry(c.actions).tapEntry(*page, a[0]);
}

Status type(ScriptContext& c, const std::vector<std::string>& a) { return ValueEntry(c.actions).type(a[0]); }

Status negate(ScriptContext& c, const std::vector<std::string>&) { return ValueEntry(c.actions).negate(); }

Status alert(ScriptContext& c, const std::vector<std::string>& a) {
  return ValueEntry(c.actions).pressAlertButton(a[0]);
}

}  // namespace

const std::vector<ScriptStep>& scriptSteps() {
  static const std::vector<ScriptStep> steps = {
      {"open", "PAGE", 1, 1, open},
      {"back", "", 0, 0, back},
      {"set", "ROW VALUE", 2, 2, set},
      {"press", "ROW", 1, 1, press},
      {"wait", "SECONDS", 1, 1, wait},
      {"show", "", 0, 0, show},
      {"expect-rows", "ID...", 0, 1000, expectRows},
      {"expect-value", "ROW VALUE", 2, 2, expectValue},
      {"tap-entry", "ROW", 1, 1, tapEntry},
      {"type", "TEXT", 1, 1, type},
      {"negate", "", 0, 0, negate},
      {"alert", "BUTTON-TITLE", 1, 1, alert},
      {"snapshot", "FILE.png", 1, 1, snapshot},
      {"artwork", "NAME|FILE.png", 1, 1, artwork},
      {"preview", "[lock|music] FILE.png", 1, 2, preview},
      {"tap", "X Y", 2, 2, tap},
      {"touch-down", "X Y", 2, 2, touchDown},
      {"touch-move", "X Y [SECONDS]", 2, 3, touchMove},
      {"touch-up", "", 0, 0, touchUp},
      {"drag", "X1 Y1 X2 Y2 [STEPS] [SECONDS]", 4, 6, drag},
      {"scroll", "DY", 1, 1, scroll},
      {"dump", "[--json]", 0, 1, dump},
      {"rotate", "[portrait|landscape]", 0, 1, rotate},
  };
  return steps;
}

}  // namespace vl::app
