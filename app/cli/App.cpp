#include "app/cli/App.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>

#include "app/cli/Watch.h"
#include "app/device/DeviceRoot.h"
#include "app/driver/ColourEntry.h"
#include "app/driver/ExitCodes.h"
#include "app/driver/RowReport.h"
#include "app/driver/Session.h"
#include "app/driver/UserActions.h"
#include "app/driver/ValueEntry.h"
#include "app/pictures/AllPictures.h"
#include "app/pictures/Snapshot.h"
#include "app/script/Script.h"
#include "app/simulator/SimulatorServer.h"
#include "host/foundation/Joined.h"
#include "host/ui/Application.h"

namespace vl::app {

namespace {

struct Globals {
  std::string root;
  std::string device = "iphone";
  std::string systemVersion;
  bool noMail = false, noPostService = false, openLinks = false;
  std::vector<std::string> withApps, withoutApps;

  std::string rootPath() const { return root.empty() ? DeviceRoot::defaultPath() : root; }
  // The options as given, but the device, for another run of this program.
  std::vector<std::string> argsBesidesDevice() const {
    std::vector<std::string> args{"--root", rootPath()};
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
  std::optional<DeviceProfile> profileOrError() {
    auto profile = DeviceProfile::named(g_.device);
    if (!profile) {
      err_ << "error: unknown device \"" << g_.device << "\"; choose iphone, iphone6plus or ipad\n";
      status_ = kBadRequest;
      return std::nullopt;
    }
    if (!g_.systemVersion.empty()) profile->systemVersion = g_.systemVersion;
    if (g_.noMail) profile->canSendMail = false;
    if (g_.noPostService) profile->canPost = false;
    for (const auto& app : g_.withApps) profile->openableSchemes.insert(app);
    for (const auto& app : g_.withoutApps) profile->openableSchemes.erase(app);
    return profile;
  }

  bool start() {
    auto profile = profileOrError();
    if (!profile) return false;
    auto opened = Session::open({g_.rootPath(), *profile, true});
    if (!opened.ok()) {
      err_ << "error: " << opened.reason() << '\n';
      status_ = kFailure;
      return false;
    }
    session_ = std::move(opened).value();
    Application::shared().setOpensWebLinksOnDesktop(g_.openLinks);
    actions_ = std::make_unique<UserActions>(*session_, out_, err_);
    return true;
  }

  PSListController* page(const std::string& name) {
    PSListController* p = name.empty() ? &session_->openRoot() : session_->openPage(name);
    if (!p) {
      err_ << "error: no page \"" << name << "\". Pages: " << joined(session_->pageNames()) << '\n';
      status_ = kBadRequest;
    }
    return p;
  }

  // Failed saves seen so far, reported with their path and reason.
  int saveStatus(int status) {
    auto failures = session_->takeWriteFailures();
    for (const auto& f : failures) err_ << "error: could not save " << f.path << ": " << f.error << '\n';
    return failures.empty() ? status : kFailure;
  }

  int show(const std::string& name, bool json) {
    if (!start()) return status_;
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

  int serve(const std::string& bind, int port) {
    auto profile = profileOrError();
    if (!profile) return status_;
    SimulatorServer::Options options;
    options.bind = bind;
    options.port = port;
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

 private:
  const Globals& g_;
  std::ostream& out_;
  std::ostream& err_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<UserActions> actions_;
  int status_ = kOk;
};

std::string stepsHelp() {
  std::string s = "Steps, one a line (# starts a comment):";
  for (const ScriptStep& step : scriptSteps()) s += "\n  " + step.name + (step.usage.empty() ? "" : " " + step.usage);
  return s;
}

}  // namespace

int run(int argc, char** argv, std::ostream& out, std::ostream& err) {
  CLI::App cli{"velumine-prefs: loads the Velumine settings pane from a device root and uses its pages as the "
               "settings app would.\nWith no command, shows the pane's first page."};
  cli.name("velumine-prefs");
  Globals g;
  cli.add_option("--root", g.root, "Device root folder (default: " + DeviceRoot::defaultPath() + ")");
  cli.add_option("--device", g.device,
                 "Device profile: iphone (320x568 @2x), iphone6plus (414x736 @3x), ipad (768x1024 @2x)")
      ->check(CLI::IsMember({"iphone", "iphone6plus", "ipad"}));
  cli.add_option("--system-version", g.systemVersion, "System version the device reports (default 8.1.2)");
  cli.add_flag("--no-mail", g.noMail, "The device cannot send mail");
  cli.add_flag("--no-post-service", g.noPostService, "No post composer is available for the Twitter service");
  cli.add_option("--with-app", g.withApps, "An app that opens links of this scheme is installed (e.g. twitter)");
  cli.add_option("--without-app", g.withoutApps, "No app opens links of this scheme");
  cli.add_flag("--open-links", g.openLinks, "Hand web links the pane opens to the desktop's opener (xdg-open)");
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

  std::optional<int> count;
  std::optional<double> timeout;
  auto* watchCmd = cli.add_subcommand("watch", "Print each change notification with the settings it changed");
  watchCmd->add_option("--count", count, "Stop after N notifications")->check(CLI::PositiveNumber);
  watchCmd->add_option("--timeout", timeout, "Stop after S seconds")->check(CLI::NonNegativeNumber);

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
                    "Address to listen on; the default answers this machine only. Anyone who can reach "
                    "another address can open the page first and drive the session")
      ->capture_default_str();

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
  if (*serve) return command.serve(bind, port);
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
