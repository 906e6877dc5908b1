// The script steps, one entry each.

#include <cmath>
#include <optional>
#include <sstream>

#include "app/driver/RowReport.h"
#include "app/driver/ValueEntry.h"
#include "app/driver/ViewDump.h"
#include "app/pictures/Snapshot.h"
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

bool open(ScriptContext& c, const std::vector<std::string>& a) {
  if (c.session.openPage(a[0])) return true;
  c.err << "no page \"" << a[0] << "\"\n";
  return false;
}

// A touch on the drawn way back; on the first page, or under a dialog, there is none and nothing happens.
bool back(ScriptContext&, const std::vector<std::string>&) {
  EventGenerator().tapPart(ScreenPart::kBack);
  TouchLog::shared().take();
  return true;
}

bool set(ScriptContext& c, const std::vector<std::string>& a) {
  PSListController* page = currentPage(c);
  return page && report(c.actions.setRow(*page, a[0], a[1]), c.err) == kOk;
}

bool press(ScriptContext& c, const std::vector<std::string>& a) {
  PSListController* page = currentPage(c);
  return page && report(c.actions.pressRow(*page, a[0]), c.err) == kOk;
}

std::optional<double> seconds(ScriptContext& c, const std::string& word) {
  auto s = parseNumber(word);
  if (!s || *s < 0 || *s > 1e6) {
    c.err << "\"" << word << "\" is not a number of seconds\n";
    return std::nullopt;
  }
  return s;
}

bool wait(ScriptContext& c, const std::vector<std::string>& a) {
  auto s = seconds(c, a[0]);
  if (!s) return false;
  c.session.settle(static_cast<std::int64_t>(std::llround(*s * 1e6)));
  return true;
}

// A point in the current page's own view, whose top-left is the first point below the navigation bar.
std::optional<Point> point(ScriptContext& c, const std::string& x, const std::string& y) {
  auto px = parseNumber(x), py = parseNumber(y);
  if (!px || !py) {
    c.err << "\"" << x << " " << y << "\" is not a point\n";
    return std::nullopt;
  }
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
View* screen(ScriptContext& c) {
  PSListController* page = currentPage(c);
  if (!page) return nullptr;
  page->view().layoutIfNeeded();
  return &page->view();
}

// A finger on the screen: it finds what is drawn over the page (a dialog, the
// bars, a composer) before the page, as the simulator's pointer does.
std::shared_ptr<EventGenerator> finger() { return std::make_shared<EventGenerator>(); }

// Script points are the page's own; the finger takes the screen's.
Point onScreen(const View& page, Point p) { return {p.x + page.frame().x(), p.y + page.frame().y()}; }

// The offset the page's table is scrolled to.
double scrolledTo(ScriptContext& c) {
  PSListController* page = c.session.top();
  return page ? page->table().contentOffset().y : 0;
}

// What a touch did: what the views and pages noted, what it brought up, and
// whether anything took it at all.
void printWhatTouchDid(ScriptContext& c, const EventGenerator& finger, const UserActions::Before& before) {
  for (const std::string& note : TouchLog::shared().take()) c.out << note << '\n';
  if (finger.scrolled()) c.out << "Scrolled to " << describeNumber(scrolledTo(c)) << '\n';
  c.actions.printWhatFollowed(before, false);
  if (!finger.handled()) c.out << "Nothing there responds to touches\n";
}

bool tap(ScriptContext& c, const std::vector<std::string>& a) {
  View* view = screen(c);
  auto at = point(c, a[0], a[1]);
  if (!view || !at) return false;
  const UserActions::Before before = c.actions.before();
  TouchLog::shared().take();
  auto f = finger();
  if (!f->tapOnScreen(onScreen(*view, *at))) {
    c.err << "nothing at " << describe(*at) << " takes touches\n";
    return false;
  }
  c.out << "Tapped " << f->touchedName() << " at " << describe(*at) << '\n';
  printWhatTouchDid(c, *f, before);
  return true;
}

bool drag(ScriptContext& c, const std::vector<std::string>& a) {
  View* view = screen(c);
  auto from = point(c, a[0], a[1]);
  auto to = point(c, a[2], a[3]);
  if (!view || !from || !to) return false;
  int steps = 10;
  if (a.size() > 4) {
    auto n = parseNumber(a[4]);
    if (!n || *n < 1 || *n > 10'000 || *n != std::floor(*n)) {
      c.err << "\"" << a[4] << "\" is not a number of steps (1 to 10000)\n";
      return false;
    }
    steps = static_cast<int>(*n);
  }
  double over = 0.5;
  if (a.size() > 5) {
    auto s = seconds(c, a[5]);
    if (!s) return false;
    over = *s;
  }
  const UserActions::Before before = c.actions.before();
  TouchLog::shared().take();
  auto f = finger();
  if (!f->dragOnScreen(onScreen(*view, *from), onScreen(*view, *to), steps, over)) {
    c.err << "nothing at " << describe(*from) << " takes touches\n";
    return false;
  }
  c.out << "Dragged on " << f->touchedName() << " from " << describe(*from) << " to " << describe(*to) << '\n';
  printWhatTouchDid(c, *f, before);
  return true;
}

// A finger that stays down across steps, so a snapshot can show a drag half done.
bool touchDown(ScriptContext& c, const std::vector<std::string>& a) {
  if (c.heldFinger) {
    c.err << "a finger is already down (touch-up lifts it)\n";
    return false;
  }
  View* view = screen(c);
  auto at = point(c, a[0], a[1]);
  if (!view || !at) return false;
  TouchLog::shared().take();
  auto f = finger();
  if (!f->touchDownOnScreen(onScreen(*view, *at))) {
    c.err << "nothing at " << describe(*at) << " takes touches\n";
    return false;
  }
  c.heldFinger = std::move(f);
  c.heldOn = c.session.top();
  c.heldBefore = c.actions.before();
  c.out << "Touching " << c.heldFinger->touchedName() << " at " << describe(*at) << '\n';
  return true;
}

// The held finger, while the page it touched is still on top.
EventGenerator* heldFinger(ScriptContext& c) {
  if (!c.heldFinger) {
    c.err << "no finger is down (touch-down X Y puts one down)\n";
    return nullptr;
  }
  if (c.session.top() != c.heldOn) {
    c.err << "the page the finger touched is no longer on top\n";
    c.heldFinger.reset();
    return nullptr;
  }
  return c.heldFinger.get();
}

bool touchMove(ScriptContext& c, const std::vector<std::string>& a) {
  auto to = point(c, a[0], a[1]);
  double over = 0.05;
  if (a.size() > 2) {
    auto s = seconds(c, a[2]);
    if (!s) return false;
    over = *s;
  }
  EventGenerator* finger = heldFinger(c);
  if (!finger || !to) return false;
  finger->wait(static_cast<std::int64_t>(std::llround(over * 1e6)));
  finger->touchMove(onScreen(c.heldOn->view(), *to));
  return true;
}

bool touchUp(ScriptContext& c, const std::vector<std::string>&) {
  EventGenerator* finger = heldFinger(c);
  if (!finger) return false;
  finger->touchUp();
  printWhatTouchDid(c, *finger, c.heldBefore);
  c.heldFinger.reset();
  return true;
}

// A mouse wheel over the page: positive moves the content up.
bool scroll(ScriptContext& c, const std::vector<std::string>& a) {
  View* view = screen(c);
  auto dy = parseNumber(a[0]);
  if (!dy) {
    c.err << "\"" << a[0] << "\" is not a number of points\n";
    return false;
  }
  if (!view) return false;
  Rect b = view->bounds();
  EventGenerator f;
  if (!f.scrollOnScreen(onScreen(*view, {b.midX(), b.midY()}), *dy))
    c.out << "Nothing scrolls there\n";
  else
    c.out << "Scrolled to " << describeNumber(scrolledTo(c)) << '\n';
  return true;
}

bool dump(ScriptContext& c, const std::vector<std::string>& a) {
  if (!a.empty() && a[0] != "--json") {
    c.err << "usage: dump [--json]\n";
    return false;
  }
  View* view = screen(c);
  if (!view) return false;
  if (!a.empty() || c.json)
    c.out << viewTreeJson(*view).dump() << '\n';
  else
    printViewTree(*view, c.out);
  return true;
}

// Turns the device, or sets how it is held; the page lays out for the new screen.
bool rotate(ScriptContext& c, const std::vector<std::string>& a) {
  Orientation to = c.session.orientation() == Orientation::Portrait ? Orientation::Landscape : Orientation::Portrait;
  if (!a.empty()) {
    auto named = orientationNamed(a[0]);
    if (!named) {
      c.err << "\"" << a[0] << "\" is not an orientation; choose " << orientationName(Orientation::Portrait) << ", "
            << orientationName(Orientation::Landscape) << '\n';
      return false;
    }
    to = *named;
  }
  c.out << c.session.setOrientation(to) << '\n';
  return true;
}

bool show(ScriptContext& c, const std::vector<std::string>&) {
  PSListController* page = currentPage(c);
  if (page) c.actions.printPage(*page, c.json, true);
  return page != nullptr;
}

bool expectRows(ScriptContext& c, const std::vector<std::string>& a) {
  PSListController* page = currentPage(c);
  if (!page) return false;
  std::vector<std::string> ids;
  for (auto& r : page->specifiers()) ids.push_back(r->identifier());
  if (ids == a) return true;
  c.err << "expected rows: " << joined(a, " ") << "\n  shown rows:  " << joined(ids, " ") << '\n';
  return false;
}

bool expectValue(ScriptContext& c, const std::vector<std::string>& a) {
  PSListController* page = currentPage(c);
  if (!page) return false;
  auto shown = c.actions.shownValue(*page, a[0]);
  if (!shown) {
    c.err << "no row \"" << a[0] << "\" is shown\n";
    return false;
  }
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
  if (!same) c.err << "row " << a[0] << " shows " << *shown << ", expected " << a[1] << '\n';
  return same;
}

// The screen as the script has left it: nothing runs first, so a dialog, a
// drag or a half-finished delay shows as it is.
bool snapshot(ScriptContext& c, const std::vector<std::string>& a) {
  if (!Snapshot::isPictureName(a[0])) {
    c.err << "\"" << a[0] << "\" is not a picture name; use FILE.png\n";
    return false;
  }
  return report(Snapshot::writeScreen(a[0], c.out, !c.json), c.err) == kOk;
}

bool tapEntry(ScriptContext& c, const std::vector<std::string>& a) {
  PSListController* page = currentPage(c);
  return page && report(ValueEntry(c.actions).tapEntry(*page, a[0]), c.err) == kOk;
}

bool type(ScriptContext& c, const std::vector<std::string>& a) {
  return report(ValueEntry(c.actions).type(a[0]), c.err) == kOk;
}

bool negate(ScriptContext& c, const std::vector<std::string>&) {
  return report(ValueEntry(c.actions).negate(), c.err) == kOk;
}

bool alert(ScriptContext& c, const std::vector<std::string>& a) {
  return report(ValueEntry(c.actions).pressAlertButton(a[0]), c.err) == kOk;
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
