// The script steps, one entry each.

#include <cmath>
#include <sstream>

#include "app/RowReport.h"
#include "app/Script.h"
#include "app/Snapshot.h"
#include "app/ValueEntry.h"

namespace vl::app {

namespace {

std::string joined(const std::vector<std::string>& items) {
  std::string s;
  for (const auto& i : items) s += (s.empty() ? "" : " ") + i;
  return s;
}

// Steps index their words without testing the size, so the argument counts in the table at the end
// must be enforced before a step is called.
bool open(ScriptContext& c, const std::vector<std::string>& a) {
  if (c.session.openPage(a[0])) return true;
  c.err << "no page \"" << a[0] << "\"\n";
  return false;
}

bool back(ScriptContext& c, const std::vector<std::string>&) {
  c.session.goBack();
  return true;
}

// currentPage can give null; the test before the dereference turns that into a failed step.
bool set(ScriptContext& c, const std::vector<std::string>& a) {
  PSListController* page = currentPage(c);
  return page && c.actions.setRow(*page, a[0], a[1]) == kOk;
}

bool press(ScriptContext& c, const std::vector<std::string>& a) {
  PSListController* page = currentPage(c);
  return page && c.actions.pressRow(*page, a[0]) == kOk;
}

bool wait(ScriptContext& c, const std::vector<std::string>& a) {
  std::istringstream in(a[0]);
  in.imbue(std::locale::classic());
  double seconds;
  // The whole word must be a number, so "2s" fails at the eof test. The cap of 1e6 seconds keeps
  // the product below at 1e12 or less, well inside 64 bits.
  if (!(in >> seconds) || !in.eof() || !std::isfinite(seconds) || seconds < 0 || seconds > 1e6) {
    c.err << "\"" << a[0] << "\" is not a number of seconds\n";
    return false;
  }
  // settle takes whole microseconds: 0.25 seconds becomes 250000.
  c.session.settle(static_cast<std::int64_t>(std::llround(seconds * 1e6)));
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
  // Groups are listed too, and order matters, as the two lists are compared whole. With no words
  // the step passes just on a page without rows.
  for (auto& r : page->specifiers()) ids.push_back(r->identifier());
  if (ids == a) return true;
  c.err << "expected rows: " << joined(a) << "\n  shown rows:  " << joined(ids) << '\n';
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
    // For "Double (2)" both "Double" and "2" match, but "Doub" does not, since a title must be
    // followed by a space and a bracket.
    same = shown->rfind(a[1] + " (", 0) == 0 || *shown == a[1] || shown->find("(" + a[1] + ")") != std::string::npos;
  }
  if (!same) {
    // The last try compares numbers, so "0.50" equals "0.5". Both texts must be numbers to their
    // end: "5" does not match "5 px".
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
  // Checked first, so a bad name fails before writeScreen is reached.
  if (!Snapshot::isPictureName(a[0])) {
    c.err << "\"" << a[0] << "\" is not a picture name; use FILE.png\n";
    return false;
  }
  return Snapshot::writeScreen(a[0], c.out, c.err, !c.json) == kOk;
}

// This step, type, negate and alert each build a ValueEntry for one call, so an open dialog's
// state cannot be kept in that object from step to step.
bool tapEntry(ScriptContext& c, const std::vector<std::string>& a) {
  PSListController* page = currentPage(c);
  return page && ValueEntry(c.actions).tapEntry(*page, a[0]) == kOk;
}

bool type(ScriptContext& c, const std::vector<std::string>& a) { return ValueEntry(c.actions).type(a[0]) == kOk; }

bool negate(ScriptContext& c, const std::vector<std::string>&) { return ValueEntry(c.actions).negate() == kOk; }

bool alert(ScriptContext& c, const std::vector<std::string>& a) {
  return ValueEntry(c.actions).pressAlertButton(a[0]) == kOk;
}

}  // namespace

const std::vector<ScriptStep>& scriptSteps() {
  // Built at the first call and kept, so references to its entries stay valid. A step missing from
  // this table is unknown to scripts and to the help text made from it.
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
  };
  return steps;
}

}  // namespace vl::app
