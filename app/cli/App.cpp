#include "app/cli/App.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <iostream>

#include "app/cli/Completion.h"
#include "app/cli/ManPage.h"
#include "app/cli/Watch.h"
#include "app/device/DeviceRoot.h"
#include "app/driver/ColourEntry.h"
#include "app/driver/ExitCodes.h"
#include "app/driver/RowCatalog.h"
#include "app/driver/RowReport.h"
#include "app/driver/Session.h"
#include "app/driver/StoredSettings.h"
#include "app/driver/UserActions.h"
#include "app/driver/ValueEntry.h"
#include "app/pictures/AllPictures.h"
#include "app/pictures/Snapshot.h"
#include "app/script/Script.h"
#include "app/simulator/SimulatorServer.h"
#include "host/foundation/Joined.h"
#include "host/foundation/ParseNumber.h"
#include "host/foundation/PlistCodec.h"
#include "host/foundation/Printable.h"
#include "host/ui/Application.h"

namespace vl::app {

namespace {

const std::vector<std::string>& deviceNames() {
  static const std::vector<std::string> names{"iphone", "iphone6plus", "ipad"};
  return names;
}

const std::vector<std::string>& orientationNames() {
  static const std::vector<std::string> names{orientationName(Orientation::Portrait),
                                              orientationName(Orientation::Landscape)};
  return names;
}

// A number option's check, worded for a person: CLI11's own range checks print
// the largest double when a limit is open. Seconds are capped so a deadline
// stays within the clock's range.
CLI::Validator numberFrom(double least, double most, bool whole, const std::string& what) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        auto n = parseNumber(text);
        if (n && *n >= least && *n <= most && (!whole || *n == std::floor(*n))) return {};
        return "expected " + what + ", not \"" + printable(text) + "\"";
      },
      "");
}

struct Globals {
  std::string root;
  std::string device = "iphone";
  std::string orientation = orientationName(Orientation::Portrait);
  std::string systemVersion;
  bool noMail = false, noPostService = false, openLinks = false;
  std::vector<std::string> withApps, withoutApps;

  std::string rootPath() const { return root.empty() ? DeviceRoot::defaultPath() : root; }
  // The options as given, but the device, for another run of this program.
  std::vector<std::string> argsBesidesDevice() const {
    std::vector<std::string> args{"--root", rootPath(), "--orientation", orientation};
    if (!systemVersion.empty()) args.insert(args.end(), {"--system-version", systemVersion});
    if (noMail) args.push_back("--no-mail");
    if (noPostService) args.push_back("--no-post-service");
    for (const auto& a : withApps) args.insert(args.end(), {"--with-app", a});
    for (const auto& a : withoutApps) args.insert(args.end(), {"--without-app", a});
    return args;
  }
};

// One command's run: a session on the chosen device, and the user's actions on it.
class Command {
 public:
  Command(const Globals& g, std::ostream& out, std::ostream& err) : g_(g), out_(out), err_(err) {}

  // The chosen device profile with the options' changes.
  Result<DeviceProfile> profile() const {
    auto profile = DeviceProfile::named(g_.device);
    if (!profile)
      return badRequest("unknown device \"" + g_.device + "\"; choose " + joined(deviceNames()));
    auto orientation = orientationNamed(g_.orientation);
    if (!orientation)
      return badRequest("unknown orientation \"" + g_.orientation + "\"; choose " + joined(orientationNames()));
    profile->orientation = *orientation;
    if (!g_.systemVersion.empty()) profile->systemVersion = g_.systemVersion;
    if (g_.noMail) profile->canSendMail = false;
    if (g_.noPostService) profile->canPost = false;
    for (const auto& app : g_.withApps) profile->openableSchemes.insert(app);
    for (const auto& app : g_.withoutApps) profile->openableSchemes.erase(app);
    return *profile;
  }

  // A session on the device root, the pane loaded.
  Status open() {
    auto chosen = profile();
    if (!chosen.ok()) return chosen.failure();
    auto opened = Session::open({g_.rootPath(), *chosen, true});
    if (!opened.ok()) return opened.failure();
    session_ = std::move(opened).value();
    Application::shared().setOpensWebLinksOnDesktop(g_.openLinks);
    actions_ = std::make_unique<UserActions>(*session_, out_, err_);
    catalog_ = std::make_unique<RowCatalog>(*session_);
    return {};
  }

  bool start() {
    Status opened = open();
    if (!opened.ok()) status_ = report(opened, err_);
    return opened.ok();
  }

  PSListController* page(const std::string& name) {
    auto p = catalog_->openPage(name);
    if (!p.ok()) {
      status_ = report(p, err_);
      return nullptr;
    }
    return *p;
  }

  // Failed saves seen so far, reported with their path and reason.
  int saveStatus(int status) {
    auto failures = session_->takeWriteFailures();
    for (const auto& f : failures)
      err_ << "error: could not save " << printable(f.path) << ": " << printable(f.reason) << '\n';
    return failures.empty() ? status : kFailure;
  }

  // The pane reads a settings file it cannot read as empty, as on the device;
  // a command that shows values says so, so defaults are not taken for stored ones.
  // Before a page is opened: listing the rows opens pages of its own.
  void warnOfUnreadableSettings() {
    std::set<std::string> domains;
    for (const RowFacts& row : catalog_->settingRows()) domains.insert(row.domain);
    for (const std::string& domain : domains)
      if (auto read = StoredSettings::read(domain); !read.ok())
        err_ << "warning: " << printable(read.reason()) << "; rows show their defaults\n";
  }

  int show(const std::string& name, bool json) {
    if (!start()) return status_;
    warnOfUnreadableSettings();
    PSListController* p = page(name);
    if (!p) return status_;
    session_->settle(0);
    actions_->printPage(*p, json);
    return kOk;
  }

  int set(const std::string& pageName, const std::string& rowId, const std::string& value, bool json) {
    if (!start()) return status_;
    PSListController* p = page(pageName);
    if (!p) return status_;
    if (Status done = actions_->setRow(*p, rowId, value); !done.ok()) return saveStatus(report(done, err_));
    session_->settle();
    // The page may have been rebuilt: print whatever is on top now.
    actions_->printPage(session_->top() ? *session_->top() : *p, json);
    return saveStatus(kOk);
  }

  int press(const std::string& pageName, const std::string& rowId) {
    if (!start()) return status_;
    PSListController* p = page(pageName);
    if (!p) return status_;
    int status = report(actions_->pressRow(*p, rowId), err_);
    session_->settle();
    return saveStatus(status);
  }

  int snapshot(const std::string& pageName, const std::string& file) {
    if (!Snapshot::isPictureName(file)) {
      err_ << "error: \"" << file << "\" is not a picture name; pictures are PNG files: use FILE.png\n";
      return kBadRequest;
    }
    if (!start()) return status_;
    PSListController* p = page(pageName);
    if (!p) return status_;
    session_->settle();
    return report(Snapshot::writeScreen(file, out_), err_);
  }

  int serve(const std::string& bind, int port, const std::vector<std::string>& allowedHosts) {
    auto profile = this->profile();
    if (!profile.ok()) return report(profile, err_);
    SimulatorServer::Options options;
    options.bind = bind;
    options.port = port;
    options.allowedHosts = allowedHosts;
    options.device = g_.device;
    options.session = {g_.rootPath(), *profile, false};
    options.relaunchArgs = g_.argsBesidesDevice();
    if (g_.openLinks) options.relaunchArgs.push_back("--open-links");
    Application::shared().setOpensWebLinksOnDesktop(g_.openLinks);
    return SimulatorServer::run(options, out_, err_);
  }

  int snapshotAll(const std::string& folder) {
    if (!start()) return status_;
    return report(AllPictures::ofDevice(*session_, g_.device, folder, out_), err_);
  }

  int enter(const std::string& pageName, const std::string& rowId, const std::string& text, bool negate) {
    if (!start()) return status_;
    PSListController* p = page(pageName);
    if (!p) return status_;
    return saveStatus(report(ValueEntry(*actions_).enter(*p, rowId, text, negate), err_));
  }

  int colour(const std::string& pageName, const std::string& rowId, const std::string& code) {
    if (!start()) return status_;
    PSListController* p = page(pageName);
    if (!p) return status_;
    return saveStatus(report(ColourEntry(*actions_).enter(*p, rowId, code), err_));
  }

  int run(const std::string& file, bool json) {
    std::ifstream in;
    std::istream* script = &std::cin;
    if (file != "-") {
      in.open(file);
      if (!in) {
        err_ << "error: cannot read script " << file << '\n';
        return kBadRequest;
      }
      script = &in;
    }
    if (!start()) return status_;
    session_->openRoot();
    ScriptContext context{*session_, *actions_, out_, err_, json};
    int status = runScript(*script, file == "-" ? "stdin" : file, context);
    return saveStatus(status);
  }

  // --- Settings by name: each returns its failure to the one place that tells it.

  struct PageRow {
    PSListController* page;
    RowFacts row;
  };
  // The named page, reached as a user reaches it, and the named row on it.
  Result<PageRow> pageRow(const std::string& pageName, const std::string& rowId) {
    auto page = catalog_->openPage(pageName);
    if (!page.ok()) return page.failure();
    auto row = catalog_->row(**page, rowId);
    if (!row.ok()) return row.failure();
    return PageRow{*page, std::move(row).value()};
  }
  // A session opened to read a row's value: the row, after any warning that its file cannot be read.
  Result<PageRow> rowToRead(const std::string& pageName, const std::string& rowId) {
    if (Status opened = open(); !opened.ok()) return opened.failure();
    warnOfUnreadableSettings();
    return pageRow(pageName, rowId);
  }

  Status get(const std::string& pageName, const std::string& rowId, bool json) {
    auto found = rowToRead(pageName, rowId);
    if (!found.ok()) return found.failure();
    PSListController& page = *found->page;
    const RowFacts& row = found->row;
    if (!row.holdsSetting() && row.row->getter().empty())
      return badRequest("row \"" + rowId + "\" (" + row.cell + ") holds no value");
    Value value = RowCatalog::value(page, row);
    if (json)
      out_ << nlohmann::json{{"page", row.page}, {"row", row.id}, {"value", toJson(value)}}.dump() << '\n';
    else
      out_ << valueText(row, value) << '\n';
    return {};
  }

  Status list(const std::string& pageName, bool json) {
    if (Status opened = open(); !opened.ok()) return opened;
    if (pageName.empty()) {
      const auto& pages = catalog_->pages();
      if (json) {
        nlohmann::json a = nlohmann::json::array();
        for (const PageEntry& e : pages) {
          nlohmann::json j{{"page", e.page}, {"controller", e.controller}, {"title", e.title}};
          if (!e.fromPage.empty()) j["from"] = {{"page", e.fromPage}, {"row", e.fromRow}};
          a.push_back(std::move(j));
        }
        out_ << a.dump(2) << '\n';
      } else {
        RowCatalog::printPages(pages, out_);
      }
      return {};
    }
    auto page = catalog_->openPage(pageName);
    if (!page.ok()) return page.failure();
    std::vector<RowFacts> rows = catalog_->rows(**page);
    if (json) {
      nlohmann::json a = nlohmann::json::array();
      for (const RowFacts& r : rows) a.push_back(r.toJson());
      out_ << a.dump(2) << '\n';
    } else {
      RowCatalog::printRows(rows, out_);
    }
    return {};
  }

  Status describe(const std::string& pageName, const std::string& rowId, bool json) {
    auto found = rowToRead(pageName, rowId);
    if (!found.ok()) return found.failure();
    PSListController& page = *found->page;
    const RowFacts& row = found->row;
    Value value = RowCatalog::value(page, row);
    if (json) {
      nlohmann::json j = row.toJson();
      if (!value.isNone()) j["value"] = toJson(value);
      out_ << j.dump(2) << '\n';
    } else {
      RowCatalog::printRow(row, value, out_);
    }
    return {};
  }

  Status reset(const std::string& pageName, const std::string& rowId, bool all) {
    if (all && (!pageName.empty() || !rowId.empty()))
      return badRequest("reset --all puts back every row; name no PAGE or ROW");
    if (!all && rowId.empty()) return badRequest("name a PAGE and a ROW to reset, or use --all");
    if (Status opened = open(); !opened.ok()) return opened;
    if (all) {
      std::vector<RowFacts> rows = catalog_->settingRows();
      auto domain = StoredSettings::domainOf(rows);
      if (!domain.ok()) return domain.failure();
      auto change = StoredSettings::resetAll(*domain, rows);
      if (!change.ok()) return change.failure();
      if (change->changed.empty())
        out_ << "Nothing stored: every row reads its default\n";
      else
        out_ << "Removed " << joined(change->changed) << " from " << change->path << ": every row reads its default\n";
      for (const std::string& name : change->posted) out_ << "Posted " << name << '\n';
      return {};
    }
    auto found = pageRow(pageName, rowId);
    if (!found.ok()) return found.failure();
    PSListController& page = *found->page;
    const RowFacts& row = found->row;
    if (!row.holdsSetting()) return badRequest("row \"" + rowId + "\" (" + row.cell + ") keeps no setting");
    auto changes = StoredSettings::reset({row});
    if (!changes.ok()) return changes.failure();
    const SettingsChange& change = changes->front();
    std::string shown = valueText(row, RowCatalog::value(page, row));
    out_ << rowId << (change.changed.empty() ? " already reads its default" : " reads its default again")
         << (shown.empty() ? "" : ": " + shown) << '\n';
    for (const std::string& name : change.posted) out_ << "Posted " << name << '\n';
    return {};
  }

  Status dump(const std::string& domainName, bool json) {
    if (Status opened = open(); !opened.ok()) return opened;
    auto domain = StoredSettings::domainOf(catalog_->settingRows(), domainName);
    if (!domain.ok()) return domain.failure();
    auto entries = StoredSettings::read(*domain);
    if (!entries.ok()) return entries.failure();
    if (json) {
      out_ << toJson(Value(*entries)).dump(2) << '\n';
      return {};
    }
    std::optional<std::string> xml = PlistCodec::encodeXml(Value(*entries));
    if (!xml) {
      // Say which entries, so the user knows what to look at (or to use --json).
      std::vector<std::string> odd;
      for (const auto& [key, value] : *entries)
        if (!PlistCodec::encodeXml(value)) odd.push_back(printable(key));
      return Failure{"the settings of " + *domain + " cannot be written as XML: entries that hold what XML cannot "
                     "(a control character, say): " + joined(odd) + "; dump --json shows them"};
    }
    out_ << *xml;
    return {};
  }

  Status load(const std::string& file, const std::string& domainName) {
    if (Status opened = open(); !opened.ok()) return opened;
    std::vector<RowFacts> rows = catalog_->settingRows();
    auto domain = StoredSettings::domainOf(rows, domainName);
    if (!domain.ok()) return domain.failure();
    auto change = StoredSettings::load(file, *domain, rows);
    if (!change.ok()) return change.failure();
    out_ << "Loaded " << file << " into " << change->path << ": ";
    if (change->changed.empty())
      out_ << "nothing changed\n";
    else
      out_ << "changed " << joined(change->changed) << '\n';
    for (const std::string& name : change->posted) out_ << "Posted " << name << '\n';
    return {};
  }

  // Candidates for the word being completed; never fails aloud.
  void complete(const CLI::App& cli, const std::vector<std::string>& words) {
    CompletionSource source;
    source.pages = [&]() -> std::vector<std::string> {
      if (!std::filesystem::is_directory(g_.rootPath()) || !open().ok()) return {};
      return catalog_->pageNames();
    };
    source.rows = [&](const std::string& pageName) -> std::vector<RowFacts> {
      if (!session_ && (!std::filesystem::is_directory(g_.rootPath()) || !open().ok())) return {};
      auto page = catalog_->openPage(pageName);
      if (!page.ok()) return {};
      return catalog_->rows(**page);
    };
    for (const std::string& c : completions(cli, words, source)) out_ << c << '\n';
  }

 private:
  const Globals& g_;
  std::ostream& out_;
  std::ostream& err_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<UserActions> actions_;
  std::unique_ptr<RowCatalog> catalog_;
  int status_ = kOk;
};

std::string stepsHelp() {
  std::string s = "Steps, one a line (# starts a comment):";
  for (const ScriptStep& step : scriptSteps()) s += "\n  " + step.name + (step.usage.empty() ? "" : " " + step.usage);
  return s;
}

// Completion answers for the root and device the line being completed names.
int completeLine(const CLI::App& cli, const std::vector<std::string>& words, std::ostream& out) {
  Globals g;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    for (auto [name, value] : {std::pair{"--root", &g.root}, std::pair{"--device", &g.device}}) {
      std::string option = name;
      if (words[i] == option)
        *value = words[i + 1];
      else if (words[i].rfind(option + "=", 0) == 0)
        *value = words[i].substr(option.size() + 1);
    }
  }
  if (!g.root.empty() && !DeviceRoot::acceptableRoot(g.root).ok()) return kOk;
  std::ostringstream quiet;
  Command(g, out, quiet).complete(cli, words);
  return kOk;
}

}  // namespace

int run(int argc, char** argv, std::ostream& out, std::ostream& err) {
  CLI::App cli{"velumine-prefs: loads the Velumine settings pane from a device root and uses its pages as the "
               "settings app would.\nWith no command, shows the pane's first page."};
  cli.name("velumine-prefs");
  Globals g;
  cli.add_option("--root", g.root,
                 "Device root folder (default: $XDG_DATA_HOME/velumine-prefs/device, or "
                 "~/.local/share/velumine-prefs/device)");
  cli.add_option("--device", g.device,
                 "Device profile: iphone (320x568 @2x), iphone6plus (414x736 @3x), ipad (768x1024 @2x)")
      ->check(CLI::IsMember(deviceNames()));
  cli.add_option("--orientation", g.orientation,
                 "How the device is held: portrait (default) or landscape, where the screen is wider than tall; "
                 "every command starts so turned")
      ->check(CLI::IsMember(orientationNames()));
  cli.add_option("--system-version", g.systemVersion, "System version the device reports (default 8.1.2)");
  cli.add_flag("--no-mail", g.noMail, "The device cannot send mail");
  cli.add_flag("--no-post-service", g.noPostService, "No post composer is available for the Twitter service");
  cli.add_option("--with-app", g.withApps, "An app that opens links of this scheme is installed (e.g. twitter)");
  cli.add_option("--without-app", g.withoutApps, "No app opens links of this scheme");
  cli.add_flag("--open-links", g.openLinks, "Hand web links the pane opens to the desktop's opener (xdg-open)");
  cli.footer(
      "Exit status: 0 done; 1 a failure (a setting could not be saved: the message names the file and the "
      "reason; a failing script step, named by its line); 2 a bad request (an unknown page, row, value or "
      "option: the message lists the valid choices).\n"
      "Settings: DEVICE-ROOT/User/Library/Preferences/com.mirthwick.velumine.plist.");
  bool man = false;
  cli.add_flag("--man", man, "Print this help as a manual page (roff)")->group("");
  cli.require_subcommand(0, 1);

  auto* init = cli.add_subcommand(
      "init", "Create or refresh the device root: install the pane's bundle where it is missing or from another "
              "build, and say what changed. Files you changed in the root are kept and named");
  DeviceRoot::Request initRequest;
  initRequest.listEdits = true;
  init->add_flag("--demo-themes", initRequest.demoThemes,
                 "Also install the demo themes (a new device root gets them anyway); existing files are kept");
  init->add_flag("--reset", initRequest.reset,
                 "Reinstall the bundle and the entry list over your changes and restore the demo themes (themes "
                 "you added and your settings stay)");

  std::string pageName, rowId, value, file;
  bool json = false;
  auto* show = cli.add_subcommand("show", "Print the rows a page shows now, with their values");
  show->add_option("PAGE", pageName, "Resource list or page class (default: the first page)");
  show->add_flag("--json", json, "Print one JSON object");

  auto* set = cli.add_subcommand("set", "Change a row as a user would, let delayed work run, print the page");
  set->add_option("PAGE", pageName, "Resource list or page class")->required();
  set->add_option("ROW", rowId, "The row's id")->required();
  set->add_option("VALUE", value, "on/off for a switch, a number for a slider, a value or title for a list")
      ->required();
  set->add_flag("--json", json, "Print the page as one JSON object");

  auto* press = cli.add_subcommand("press", "Tap a button or link row (or the heart button: ROW heart); print what happened");
  press->add_option("PAGE", pageName, "Resource list or page class")->required();
  press->add_option("ROW", rowId, "The row's id, or heart")->required();

  std::string text;
  bool negate = false;
  auto* enter = cli.add_subcommand(
      "enter", "Type a value into a row's entry dialog (tap its right end, type, press Enter); print the dialog "
               "and what followed. Exits 1 when the pane refuses the value");
  enter->add_option("PAGE", pageName, "Resource list or page class")->required();
  enter->add_option("ROW", rowId, "The row's id")->required();
  enter->add_option("TEXT", text,
                    "What to type (may be empty: \"\"). Text that starts with - or -- follows a lone --: "
                    "enter PAGE ROW -- --5")
      ->required();
  enter->add_flag("--negate", negate, "Press \"Negate\" above the keyboard before \"Enter\" (not on a pad)");

  std::string code;
  auto* colour = cli.add_subcommand(
      "colour", "Type a hex code for a colour row (open its page, tap the colour's code, replace the \"#\", press "
                "Enter); print the dialog, the notifications, the stored value and the row's swatch. Exits 1 when "
                "the pane refuses the code");
  colour->add_option("PAGE", pageName, "Resource list or page class")->required();
  colour->add_option("ROW", rowId, "The colour row's id")->required();
  colour->add_option("CODE", code, "What to type, e.g. #1f334a")->required();

  auto* runCmd = cli.add_subcommand("run", "Run a script of steps in one session (time moves only with wait)");
  runCmd->add_option("SCRIPT", file, "Script file, or - for standard input")->required();
  runCmd->add_flag("--json", json, "Each show prints its page as one JSON object on a line");
  runCmd->footer(stepsHelp());

  std::string output;
  bool all = false;
  auto* snapshot = cli.add_subcommand(
      "snapshot", "Open a page, let its delayed work run, and draw the device's screen (status bar, navigation "
                  "bar, the page) into a PNG file at the device's pixel size");
  snapshot->add_option("PAGE", pageName, "Resource list or page class (default: the first page)");
  snapshot->add_option("-o,--output", output, "The PNG file to write; with --all, the folder")->required();
  snapshot->add_flag("--all", all,
                     "Every page on every device profile: FOLDER/DEVICE/PAGE.png, a contact sheet per device and "
                     "FOLDER/" + std::string(AllPictures::kSheetName) +
                         " of them all. With --device, that profile only: FOLDER/PAGE.png and its sheet");

  auto* get = cli.add_subcommand("get", "Print a row's value alone: on or off for a switch, a number for a slider, "
                                        "a colour's code, a choice's stored value");
  get->add_option("PAGE", pageName, "Resource list or page class")->required();
  get->add_option("ROW", rowId, "The row's id")->required();
  get->add_flag("--json", json, "Print one JSON object");

  auto* reset = cli.add_subcommand(
      "reset", "Remove a row's stored value so it reads its default again, and post the row's notification");
  reset->add_option("PAGE", pageName, "Resource list or page class");
  reset->add_option("ROW", rowId, "The row's id");
  reset->add_flag("--all", all, "Every row: empty the settings file");

  auto* list = cli.add_subcommand(
      "list", "With no PAGE, every page and the row that opens it; with PAGE, every row of the page with its "
              "key, kind, default and range or choices, hidden rows too");
  list->add_option("PAGE", pageName, "Resource list or page class");
  list->add_flag("--json", json, "Print one JSON array");

  auto* describe = cli.add_subcommand("describe", "Print all that is known of one row, and its value now");
  describe->add_option("PAGE", pageName, "Resource list or page class")->required();
  describe->add_option("ROW", rowId, "The row's id")->required();
  describe->add_flag("--json", json, "Print one JSON object");

  std::string domain;
  auto* dump = cli.add_subcommand(
      "dump", "Print the whole settings file as a property list (XML), to keep, edit and load back");
  dump->add_flag("--json", json, "Print one JSON object instead");
  dump->add_option("--domain", domain, "The settings domain, when the rows keep settings in more than one");

  auto* load = cli.add_subcommand(
      "load", "Replace the settings file with FILE (a property list holding a dictionary, as dump prints it), "
              "and post the notifications of the rows it changed");
  load->add_option("FILE", file, "The property list to load")->required();
  load->add_option("--domain", domain, "The settings domain, when the rows keep settings in more than one");

  auto* completeCmd = cli.add_subcommand(
      "complete", "Print the candidates for the last of the words that follow (the command line after the "
                  "program's name, as the shell has it), one a line");
  completeCmd->group("");
  completeCmd->set_help_flag();
  completeCmd->prefix_command();

  std::optional<int> count;
  std::optional<double> timeout;
  auto* watchCmd = cli.add_subcommand("watch", "Print each change notification with the settings it changed");
  watchCmd->add_option("--count", count, "Stop after N notifications")->check(numberFrom(1, 1e9, true, "a whole number from 1 up"));
  watchCmd->add_option("--timeout", timeout, "Stop after S seconds")->check(numberFrom(0, 1e9, false, "a number of seconds from 0 to 1000000000"));

  std::string bind = "127.0.0.1";
  int port = SimulatorServer::kDefaultPort;
  auto* serve = cli.add_subcommand(
      "serve", "Run the simulator: a web page at the printed address shows the device's screen, live, and takes "
               "clicks as taps, presses and moves as drags and typing into dialogs; beside it the settings file "
               "and the change notifications. Time follows the wall clock. Ctrl-C stops it");
  serve->add_option("--port", port, "TCP port to listen on (0: any free port)")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
  serve->add_option("--bind", bind,
                    "Address to listen on; the default answers this machine only. The page needs the printed "
                    "address, which carries the session's token: share it only with whoever may drive")
      ->capture_default_str();
  std::vector<std::string> allowedHosts;
  serve->add_option("--allow-host", allowedHosts,
                    "A host name the page may be opened under besides the bound address (repeatable); other "
                    "names are refused, so a page elsewhere cannot reach the server through a name it controls");

  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e, out, err);
  } catch (const CLI::CallForAllHelp& e) {
    return cli.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    cli.exit(e, out, err);
    return kBadRequest;
  }

  if (man) {
    printManPage(cli, out);
    return kOk;
  }
  if (*completeCmd) {
    // Everything after the command is the line being completed, options and all.
    return completeLine(cli, completeCmd->remaining(), out);
  }

  if (cli.get_option("--root")->count() > 0) {
    if (Status acceptable = DeviceRoot::acceptableRoot(g.root); !acceptable.ok()) {
      err << "error: --root: " << acceptable.reason() << '\n';
      return kBadRequest;
    }
  }

  Command command(g, out, err);
  if (*init) {
    DeviceRoot::Report report;
    if (Status prepared = DeviceRoot::prepare(g.rootPath(), initRequest, &report); !prepared.ok()) {
      err << "error: " << prepared.reason() << '\n';
      return kFailure;
    }
    if (report.changes.empty())
      out << "Device root is up to date: " << g.rootPath() << '\n';
    else
      out << "Prepared device root " << g.rootPath() << ":\n";
    for (const std::string& line : report.changes) out << "  " << line << '\n';
    for (const std::string& line : report.kept) out << "  " << line << '\n';
    return kOk;
  }
  if (*serve) return command.serve(bind, port, allowedHosts);
  if (*get) return report(command.get(pageName, rowId, json), err);
  if (*reset) return report(command.reset(pageName, rowId, all), err);
  if (*list) return report(command.list(pageName, json), err);
  if (*describe) return report(command.describe(pageName, rowId, json), err);
  if (*dump) return report(command.dump(domain, json), err);
  if (*load) return report(command.load(file, domain), err);
  if (*set) return command.set(pageName, rowId, value, json);
  if (*press) return command.press(pageName, rowId);
  if (*enter) return command.enter(pageName, rowId, text, negate);
  if (*colour) return command.colour(pageName, rowId, code);
  if (*runCmd) return command.run(file, json);
  if (*snapshot) {
    if (!all) return command.snapshot(pageName, output);
    if (!pageName.empty()) {
      err << "error: snapshot --all draws every page; name no PAGE (" << pageName << ")\n";
      return kBadRequest;
    }
    if (cli.get_option("--device")->count() > 0) return command.snapshotAll(output);
    return report(AllPictures::ofEveryDevice(g.argsBesidesDevice(), output, out, err), err);
  }
  if (*watchCmd) {
    if (Status prepared = DeviceRoot::prepare(g.rootPath()); !prepared.ok()) {
      err << "error: " << prepared.reason() << '\n';
      return kFailure;
    }
    return watch(count, timeout, out);
  }
  return command.show(pageName, json);
}

}  // namespace vl::app
