/*
 * Reads a command line with CLI11 and carries out one of init, show, set or watch, giving back an
 * exit code: 0 when done, 1 for a failure, 2 for a bad request. The init and watch branches
 * prepare the device root directly, while show and set go through Runner, which opens a session,
 * then a page on it, and then prints or changes that page. Runner's helpers print their own error
 * text and leave the code in status_ or return it, so callers stop and pass it on. With no
 * subcommand, control falls through to show with an empty page name.
 */
#include "app/App.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <sstream>

#include "app/DeviceRoot.h"
#include "app/RowReport.h"
#include "app/Session.h"
#include "app/Watch.h"
#include "host/foundation/FileSystem.h"
#include "host/prefs/PSListItemsController.h"
#include "host/prefs/PSSliderTableCell.h"
#include "host/prefs/PSSwitchTableCell.h"
#include "host/prefs/TableView.h"

namespace vl::app {

namespace {

constexpr int kFailure = 1;
constexpr int kBadRequest = 2;

// An empty root or systemVersion counts as not given: the root then falls back to
// DeviceRoot::defaultPath(), and the profile keeps its own version.
struct Globals {
  std::string root;
  std::string device = "iphone";
  std::string systemVersion;
};

std::string joined(const std::vector<std::string>& items, const char* sep = ", ") {
  // The separator goes in once s holds text, so "a" and "b" give "a, b", and an empty list gives
  // an empty string.
  std::string s;
  for (const auto& i : items) s += (s.empty() ? "" : sep) + i;
  return s;
}

std::optional<bool> parseSwitch(std::string v) {
  // tolower is undefined for negative values other than EOF, and a plain char may be negative,
  // hence the unsigned char parameter. "Yes" becomes "yes" and reads as on; "2" matches neither
  // list and gives nullopt.
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
  if (v == "on" || v == "true" || v == "1" || v == "yes") return true;
  if (v == "off" || v == "false" || v == "0" || v == "no") return false;
  return std::nullopt;
}

std::optional<double> parseNumber(const std::string& v) {
  std::istringstream in(v);
  // The classic locale keeps the decimal point a dot, whatever the global locale is.
  in.imbue(std::locale::classic());
  double d;
  // The eof test makes the number use up the whole text: "12" passes, while "12px" and "12 " leave
  // something over and fail, as does an empty string.
  if (!(in >> d) || !in.eof() || !std::isfinite(d)) return std::nullopt;
  return d;
}

class Runner {
 public:
  // The options are taken by value, so run can go on reading its own g. The streams are kept by
  // reference and must outlive the Runner.
  Runner(Globals g, std::ostream& out, std::ostream& err) : g_(std::move(g)), out_(out), err_(err) {}

  // Loads the pane on the chosen device; prints why not.
  bool start() {
    auto profile = DeviceProfile::named(g_.device);
    if (!profile) {
      err_ << "error: unknown device \"" << g_.device << "\"; choose iphone, iphone6plus or ipad\n";
      status_ = kBadRequest;
      return false;
    }
    // Has to come before Session::open, which is handed the profile as it stands then.
    if (!g_.systemVersion.empty()) profile->systemVersion = g_.systemVersion;
    std::string error;
    session_ = Session::open({g_.root.empty() ? DeviceRoot::defaultPath() : g_.root, *profile, true}, error);
    if (!session_) {
      err_ << "error: " << error << '\n';
      status_ = kFailure;
      return false;
    }
    return true;
  }

  // Needs a start() that returned true, since session_ is null until then. The first page comes as
  // a reference and cannot be missing; a named page can, and then status_ holds the code for the
  // caller to return.
  PSListController* page(const std::string& name) {
    PSListController* p = name.empty() ? &session_->openRoot() : session_->openPage(name);
    if (!p) {
      err_ << "error: no page \"" << name << "\". Pages: " << joined(session_->pageNames()) << '\n';
      status_ = kBadRequest;
    }
    return p;
  }

  int show(const std::string& name, bool json) {
    if (!start()) return status_;
    PSListController* p = page(name);
    if (!p) return status_;
    session_->settle(0);
    printPage(*p, json);
    return 0;
  }

  int set(const std::string& pageName, const std::string& rowId, const std::string& value, bool json) {
    if (!start()) return status_;
    PSListController* p = page(pageName);
    if (!p) return status_;
    PSSpecifier* row = p->specifierForID(rowId);
    if (!row) {
      std::vector<std::string> ids;
      for (auto& r : p->specifiers())
        if (r->cellType() != PSCellType::Group) ids.push_back(r->identifier());
      err_ << "error: no row \"" << rowId << "\" shown on " << Session::listNameOf(*p)
           << ". Rows: " << joined(ids) << '\n';
      return kBadRequest;
    }
    // Drops the row changes recorded up to now, so that the loop below reports just the rows that
    // this change moves.
    p->takeRowChanges();
    // change returns 0 on success. A refusal leaves here, before anything is settled or printed to
    // out_.
    if (int bad = change(*p, *row, value)) return bad;
    for (const auto& c : p->takeRowChanges())
      out_ << (c.kind == PSListController::RowChange::Inserted ? "+ " : "- ") << c.id
           << (c.kind == PSListController::RowChange::Inserted ? " slides in\n" : " slides out\n");
    session_->settle();
    // The page may have been rebuilt: print whatever is on top now.
    printPage(session_->top() ? *session_->top() : *p, json);
    // Collected after settle, so that saves made by delayed work count too. The page is printed
    // either way, and one failed save is enough to make the exit code 1.
    auto failures = session_->takeWriteFailures();
    for (const auto& f : failures) err_ << "error: could not save " << f.path << ": " << f.error << '\n';
    return failures.empty() ? 0 : kFailure;
  }

 private:
  // Changes the row as a finger would: through its cell's control, or on its choice page.
  int change(PSListController& p, PSSpecifier& row, const std::string& value) {
    TableView& table = p.table();
    PSTableCell* cell = table.cellForRow(&row);
    switch (row.cellType()) {
      case PSCellType::Switch: {
        auto on = parseSwitch(value);
        if (!on) {
          err_ << "error: \"" << value << "\" is not a switch value; use on or off\n";
          return kBadRequest;
        }
        // dynamic_cast gives null for a null cell as well as for a cell of another class, so both
        // end in unsupported().
        auto* sw = dynamic_cast<PSSwitchTableCell*>(cell);
        if (!sw) return unsupported(row);
        // The control is toggled, not assigned, so this must happen just when the state differs:
        // "on" for a switch that is already on changes nothing and still returns 0.
        if (sw->control().isOn() != *on) sw->control().toggle();
        return 0;
      }
      case PSCellType::Slider: {
        auto* sl = dynamic_cast<PSSliderTableCell*>(cell);
        auto number = parseNumber(value);
        if (!sl) return unsupported(row);
        float lo = sl->control().minimumValue(), hi = sl->control().maximumValue();
        // Both bounds are included: with a range of 0 to 1, "1" is taken and "1.5" is refused.
        // Text that is no number leaves the optional empty, which is tested before it is
        // dereferenced.
        if (!number || *number < lo || *number > hi) {
          err_ << "error: \"" << value << "\" is not a value for " << row.identifier() << "; choose a number from "
               << lo << " to " << hi << '\n';
          return kBadRequest;
        }
        sl->control().slide(static_cast<float>(*number));
        return 0;
      }
      case PSCellType::LinkList: {
        std::optional<std::size_t> index;
        std::vector<std::string> choices;
        for (std::size_t i = 0; i < row.values().size(); ++i) {
          std::string v = row.values()[i].asString() ? *row.values()[i].asString() : row.values()[i].describe();
          // The titles may be fewer than the values, or hold something other than text; the value
          // then serves as its own title.
          std::string t = i < row.titles().size() && row.titles()[i].asString() ? *row.titles()[i].asString() : v;
          // Either the value or the title picks a choice, and the first match wins. A value 2
          // titled Double answers to both words and is listed as "Double (2)".
          if (!index && (value == v || value == t)) index = i;
          choices.push_back(t == v ? v : t + " (" + v + ")");
        }
        if (!index) {
          err_ << "error: \"" << value << "\" is not a choice of " << row.identifier() << ". Choices: "
               << (choices.empty() ? std::string("none") : joined(choices)) << '\n';
          return kBadRequest;
        }
        auto* items = dynamic_cast<PSListItemsController*>(session_->openRow(p, row));
        if (!items) return unsupported(row);
        // The index counts positions in row.values(), in the order the loop above walked them.
        items->listItemSelected(*index);
        // Leaves the choice page, so that set, which prints the page on top, does not print the
        // list of choices.
        session_->goBack();
        return 0;
      }
      case PSCellType::EditText:
        // No cell or control takes part here: the word goes to the page as typed, with no check of
        // its form.
        p.setValueForSpecifier(Value(value), row);
        return 0;
      default: return unsupported(row);
    }
  }

  int unsupported(PSSpecifier& row) {
    err_ << "error: row \"" << row.identifier() << "\" (" << PSSpecifier::cellTypeName(row.cellType())
         << ") holds no value to set\n";
    return kBadRequest;
  }

  void printPage(PSListController& p, bool json) {
    PageReport report = PageReport::of(p);
    if (json)
      out_ << report.toJson().dump(2) << '\n';
    else
      report.print(out_);
  }

  Globals g_;
  std::ostream& out_;
  std::ostream& err_;
  // Null until start() succeeds, which is why show and set call it before page().
  std::unique_ptr<Session> session_;
  // Set by start and page just before they signal failure with false or null; show and set return
  // it on those paths.
  int status_ = 0;
};

}  // namespace

int run(int argc, char** argv, std::ostream& out, std::ostream& err) {
  CLI::App cli{"velumine-prefs: loads the Velumine settings pane from a device root and uses its pages as the "
               "settings app would.\nWith no command, shows the pane's first page."};
  cli.name("velumine-prefs");
  Globals g;
  cli.add_option("--root", g.root, "Device root folder (default: " + DeviceRoot::defaultPath() + ")");
  cli.add_option("--device", g.device, "Device profile: iphone (320x568 @2x), iphone6plus (414x736 @3x), ipad (768x1024 @2x)")
      ->check(CLI::IsMember({"iphone", "iphone6plus", "ipad"}));
  cli.add_option("--system-version", g.systemVersion, "System version the device reports (default 8.1.2)");
  cli.require_subcommand(0, 1);

  auto* init = cli.add_subcommand("init", "Create or refresh the device root and install the pane's bundle");

  // Shared by show and set. A line may name one subcommand at most, so the two cannot overwrite
  // each other's words.
  std::string pageName;
  bool json = false;
  auto* show = cli.add_subcommand("show", "Print the rows a page shows now, with their values");
  show->add_option("PAGE", pageName, "Resource list or page class (default: the first page)");
  show->add_flag("--json", json, "Print one JSON object");

  std::string rowId, value;
  auto* set = cli.add_subcommand("set", "Change a row as a user would, let delayed work run, print the page");
  set->add_option("PAGE", pageName, "Resource list or page class")->required();
  set->add_option("ROW", rowId, "The row's id")->required();
  set->add_option("VALUE", value, "on/off for a switch, a number for a slider, a value or title for a list")
      ->required();
  set->add_flag("--json", json, "Print the page as one JSON object");

  // Empty when the option is absent, which a plain number could not tell from a timeout of 0.
  std::optional<int> count;
  std::optional<double> timeout;
  auto* watchCmd = cli.add_subcommand("watch", "Print each change notification with the settings it changed");
  watchCmd->add_option("--count", count, "Stop after N notifications")->check(CLI::PositiveNumber);
  watchCmd->add_option("--timeout", timeout, "Stop after S seconds")->check(CLI::NonNegativeNumber);

  // CLI11 derives its help requests from ParseError, so their handlers must stand first: behind
  // the last one, --help would return 2 instead of 0.
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e, out, err);
  } catch (const CLI::CallForAllHelp& e) {
    return cli.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    // Prints CLI11's message; the library's own exit code is dropped in favour of kBadRequest.
    cli.exit(e, out, err);
    return kBadRequest;
  }

  // Building a Runner opens nothing, so init and watch can pass it by without loading the pane.
  Runner runner(g, out, err);
  if (*init) {
    std::string error;
    bool changed = false;
    std::string root = g.root.empty() ? DeviceRoot::defaultPath() : g.root;
    if (!DeviceRoot::prepare(root, error, &changed)) {
      err << "error: " << error << '\n';
      return kFailure;
    }
    out << (changed ? "Prepared device root " : "Device root is up to date: ") << root << '\n';
    return 0;
  }
  if (*set) return runner.set(pageName, rowId, value, json);
  if (*watchCmd) {
    std::string error;
    std::string root = g.root.empty() ? DeviceRoot::defaultPath() : g.root;
    if (!DeviceRoot::prepare(root, error)) {
      err << "error: " << error << '\n';
      return kFailure;
    }
    return watch(count, timeout, out);
  }
  return runner.show(pageName, json);
}

}  // namespace vl::app
