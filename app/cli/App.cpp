/*
 * Turns a command line into one run against a device root and returns the process exit status. The
 * parser binds global options into Globals and the subcommands' words into one shared Words; a
 * table then maps the chosen subcommand to a Command member. Most members first open a session,
 * from which the row catalog and the user actions are built, and they work through those three.
 * Failures travel back as Status values to a single report at the end of run, while warnings go to
 * the error stream as they arise. Anything checkable without a device root tends to be checked
 * before the session opens.
 */
#include "app/cli/App.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <iostream>

#include "app/cli/Completion.h"
#include "app/cli/ManPage.h"
#include "app/cli/Watch.h"
#include "app/device/DeviceRoot.h"
#include "app/driver/ColourEntry.h"
#include "app/driver/ExitCodes.h"
#include "app/driver/NearestName.h"
#include "app/driver/JsonText.h"
#include "app/driver/RowCatalog.h"
#include "app/driver/RowReport.h"
#include "app/driver/Session.h"
#include "app/driver/StoredSettings.h"
#include "app/driver/UserActions.h"
#include "app/driver/ValueEntry.h"
#include "app/pictures/AllPictures.h"
#include "app/preview/Preview.h"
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

// Feeds both the --device check and the error text of Command::profile, so the two agree on the
// choices. The list is a function static: built on first use, and the reference stays valid for
// the rest of the run.
const std::vector<std::string>& deviceNames() {
  static const std::vector<std::string> names{"iphone", "iphone6plus", "ipad"};
  return names;
}

// The words come from orientationName, so what the parser accepts is what orientationNamed is
// later asked to turn back into a value.
const std::vector<std::string>& orientationNames() {
  static const std::vector<std::string> names{orientationName(Orientation::Portrait),
                                              orientationName(Orientation::Landscape)};
  return names;
}

// A number option's check, worded for a person: CLI11's own range checks print
// the largest double when a limit is open. Seconds are capped so a deadline
// stays within the clock's range.
CLI::Validator numberFrom(double least, double most, bool whole, const std::string& what) {
  // The lambda copies its captures, because the validator runs during the parse, long after this
  // call has returned.
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        // CLI11 takes an empty string as accepted and any other text as the error. With whole set,
        // "2.5" is refused because its floor, 2, differs from it, while "2" passes. A NaN would
        // fail both range comparisons and so be refused as well.
        auto n = parseNumber(text);
        if (n && *n >= least && *n <= most && (!whole || *n == std::floor(*n))) return {};
        return "expected " + what + ", not \"" + printable(text) + "\"";
      },
      "");
}

// What in `v` XML has no form for: an object only the binary form holds, else text.
std::string notXml(const Value& v) {
  // Call this with a value that encodeXml has already refused; it does not test v itself. It
  // descends into the first element that fails on its own until it reaches a leaf, so for an array
  // holding a dictionary holding one bad item, the answer describes that item and not the array.
  if (const Opaque* o = v.asOpaque()) return std::string(o->described());
  if (const Array* a = v.asArray())
    for (const Value& item : *a)
      if (!PlistCodec::encodeXml(item)) return notXml(item);
  if (const Dictionary* d = v.asDictionary())
    for (const auto& [k, item] : *d)
      if (!PlistCodec::encodeXml(item)) return notXml(item);
  // Also reached for a container whose items each encode by themselves, for instance when a
  // dictionary's key is what XML cannot hold.
  return "a control character, say, or a date past what XML writes";
}

// CLI11 writes straight into these fields, so the initial values are the defaults for options the
// line leaves out. Command keeps a reference to the object, which therefore has to outlive it.
struct Globals {
  std::string root;
  std::string device = "iphone";
  std::string orientation = orientationName(Orientation::Portrait);
  std::string systemVersion;
  bool noMail = false, noPostService = false, openLinks = false;
  std::vector<std::string> withApps, withoutApps;

  // An empty root stands for the default path. The result can still be empty when no default is
  // known, a case rootAcceptable turns into a bad request.
  std::string rootPath() const { return root.empty() ? DeviceRoot::defaultPath() : root; }
  // The options as given, but the device, for another run of this program.
  std::vector<std::string> argsBesidesDevice() const {
    // The root is passed resolved, so the other run uses the same folder even when this one fell
    // back on the default. openLinks is not carried over here; serve appends it itself.
    std::vector<std::string> args{"--root", rootPath(), "--orientation", orientation};
    if (!systemVersion.empty()) args.insert(args.end(), {"--system-version", systemVersion});
    if (noMail) args.push_back("--no-mail");
    if (noPostService) args.push_back("--no-post-service");
    for (const auto& a : withApps) args.insert(args.end(), {"--with-app", a});
    // Order matters to the receiving run no more than to this one: profile adds the --with-app
    // schemes before it takes the --without-app ones away.
    for (const auto& a : withoutApps) args.insert(args.end(), {"--without-app", a});
    return args;
  }
};

// What the command line names besides the global options: the subcommands'
// arguments and options, bound as CLI11 parses them.
struct Words {
  // Several subcommands bind the same field, page above all. That works because the parser accepts
  // at most one subcommand a line, so one of them at most fills it. Fields a subcommand does not
  // bind keep their defaults, which is how a member such as dump can rely on an empty domain
  // meaning none was named.
  std::string page, row, value, file, text, code, output, domain;
  std::string screen = "lock", artwork = Artwork::kDefaultName;
  bool json = false, negate = false, all = false, everything = false, dryRun = false;
  DeviceRoot::Request init{.listEdits = true};
  // Left empty when the option is not given, so watch can tell "no limit asked for" from a number.
  std::optional<int> count;
  std::optional<double> timeout;
  std::string bind = "127.0.0.1";
  int port = SimulatorServer::kDefaultPort;
  std::vector<std::string> allowedHosts;
};

// Shared by preview and serve, so both describe the same choices. The names come from Artwork
// itself and follow its list.
std::string artworkHelp() {
  return "A sample artwork (" + joined(Artwork::sampleNames()) + "; default " + Artwork::kDefaultName +
         ") or a PNG file; one that cannot be read is refused (status 2)";
}

// The step list is taken from scriptSteps, so a new step shows up in the help of run by itself. A
// step with no usage is printed as its bare name, without a trailing space.
std::string stepsHelp() {
  std::string s = "Steps, one a line (# starts a comment):";
  for (const ScriptStep& step : scriptSteps()) s += "\n  " + step.name + (step.usage.empty() ? "" : " " + step.usage);
  s += "\nPoints (tap, drag, touch-*) are the page's own: (0, 0) is its top-left corner, below the navigation bar. "
       "dump gives each view's frame in its superview, where it is on the screen (screen) and, for a scroll view, "
       "how far it is scrolled (offset) and its content's size; then what is drawn without views (the bars, a "
       "presented screen, a dialog's title, message, fields and buttons, the keyboard and its keys), marked "
       "\"touches\" where a touch reaches it now. What is at X Y on the screen is tapped with tap X-L Y-T, where L T "
       "is the page's own place on the screen (the first view dumped).\n"
       "Sample scripts (" VL_SAMPLE_SCRIPTS ") are installed in PREFIX/" VL_EXAMPLES_DIR
       ", PREFIX being the folder that holds the program's bin (/usr from the Debian package).";
  return s;
}

// One run of the program: a session on the chosen device, and the subcommand's work on it.
// Each subcommand is a member that returns its failure; `run` reports it.
class Command {
 public:
  // Stores references and does no work: the options, words and streams must outlive the object,
  // and session_, actions_ and catalog_ stay null until open succeeds.
  Command(const CLI::App& cli, const Globals& g, const Words& w, std::ostream& out, std::ostream& err)
      : cli_(cli), g_(g), w_(w), out_(out), err_(err) {}

  // The chosen device profile with the options' changes.
  Result<DeviceProfile> profile() const {
    // The parser has already checked --device for an ordinary run, but complete takes the device
    // from the raw words of the line being completed, so an unknown name can still arrive here.
    auto profile = DeviceProfile::named(g_.device);
    if (!profile)
      return badRequest("unknown device \"" + g_.device + "\"; choose " + joined(deviceNames()));
    auto orientation = orientationNamed(g_.orientation);
    if (!orientation)
      return badRequest("unknown orientation \"" + g_.orientation + "\"; choose " + joined(orientationNames()));
    profile->orientation = *orientation;
    // An empty version leaves the one the named profile came with.
    if (!g_.systemVersion.empty()) profile->systemVersion = g_.systemVersion;
    if (g_.noMail) profile->canSendMail = false;
    if (g_.noPostService) profile->canPost = false;
    // Additions come first and removals second, so a scheme given to both --with-app and
    // --without-app ends up not openable. Inserting one that is already there, or erasing one that
    // is not, changes nothing.
    for (const auto& app : g_.withApps) profile->openableSchemes.insert(app);
    for (const auto& app : g_.withoutApps) profile->openableSchemes.erase(app);
    return *profile;
  }

  // A session on the device root, the pane loaded.
  Status open() {
    // The profile is settled first, so a bad device or orientation is refused before a session is
    // started on the root.
    VL_TRY_ASSIGN(DeviceProfile chosen, profile());
    VL_TRY_ASSIGN(session_, Session::open({g_.rootPath(), std::move(chosen), true}));
    Application::shared().setOpensWebLinksOnDesktop(g_.openLinks);
    // A file a write keeps aside is said at once, so a script's step shows it.
    session_->onSetAside(
        [this](const PlistFile::SetAside& kept) { err_ << "warning: " << setAsideWarning(kept) << '\n'; });
    // Both hold on to the session opened above, so they are made after it, and made anew with each
    // open. Members that use them must call open first and return when it fails.
    actions_ = std::make_unique<UserActions>(*session_, out_, err_);
    catalog_ = std::make_unique<RowCatalog>(*session_);
    return {};
  }

  // A root named with --root must be one this program may fill; the line being
  // completed names its own.
  Status rootAcceptable() const {
    // The count is asked for, not whether g_.root is empty, so --root "" is judged as a root the
    // user named. With the option absent, the default path is accepted as long as there is one.
    if (cli_.get_option("--root")->count() == 0)
      return g_.rootPath().empty() ? badRequest("no home folder is known for the default device root: name one with --root")
                                   : Status{};
    if (Status acceptable = DeviceRoot::acceptableRoot(g_.root); !acceptable.ok())
      return badRequest("--root: " + acceptable.reason());
    return {};
  }

  // --- The subcommands.

  Status init() {
    DeviceRoot::Report report;
    // The request is what the --demo-themes and --reset flags filled in. The report is written by
    // prepare and printed below; on a failure the member returns here and prints none of it.
    VL_TRY(asFailure(DeviceRoot::prepare(g_.rootPath(), w_.init, &report)));
    if (report.changes.empty())
      out_ << "Device root is up to date: " << g_.rootPath() << '\n';
    else
      out_ << "Prepared device root " << g_.rootPath() << ":\n";
    // The changes come first and the kept files after them. Kept files are listed even under the
    // "up to date" heading, since a root can need no change and still hold files the user edited.
    for (const std::string& line : report.changes) out_ << "  " << line << '\n';
    for (const std::string& line : report.kept) out_ << "  " << line << '\n';
    return {};
  }

  // Also what runs when the line names no subcommand; w_.page is then empty, which stands for the
  // first page. The warnings go out before the page is printed, so a reader sees why rows read as
  // defaults ahead of the rows.
  Status show() {
    VL_TRY(open());
    VL_TRY_ASSIGN(PSListController* page, catalog_->openPage(w_.page));
    warnOfUnreadableSettings(catalog_->rows(*page));
    // Passes 0 where set, press and snapshot call settle without an argument; those are the
    // commands whose work includes letting delayed changes run.
    session_->settle(0);
    actions_->printPage(*page, w_.json);
    return {};
  }

  // The setting, the printing and the collecting of failed saves are separate steps: setAndShow
  // does the first two, and saved then replaces its outcome if a write failed in the meantime.
  Status set() {
    VL_TRY(open());
    VL_TRY_ASSIGN(PSListController* page, catalog_->openPage(w_.page));
    return saved(setAndShow(*page));
  }

  // The outcome of the press is held back while the session settles, so that even a refused press
  // has its delayed effects run, its report printed by said and its failed saves collected by
  // saved, in that order.
  Status press() {
    VL_TRY(open());
    VL_TRY_ASSIGN(PSListController* page, catalog_->openPage(w_.page));
    Status pressed = actions_->pressRow(*page, w_.row);
    session_->settle();
    return saved(said(pressed));
  }

  // Reads from the inside out: the entry is made, said prints what it wrote and posted, and saved
  // looks for failed saves last. Taking the failures any earlier would lose those the entry
  // causes.
  Status enter() {
    VL_TRY(open());
    VL_TRY_ASSIGN(PSListController* page, catalog_->openPage(w_.page));
    return saved(said(ValueEntry(*actions_).enter(*page, w_.row, w_.text, w_.negate)));
  }

  // Follows the same path as enter, with ColourEntry doing the typing.
  Status colour() {
    VL_TRY(open());
    VL_TRY_ASSIGN(PSListController* page, catalog_->openPage(w_.page));
    return saved(said(ColourEntry(*actions_).enter(*page, w_.row, w_.code)));
  }

  // The script is opened before the session, so an unreadable file is refused without touching the
  // device root.
  Status script() {
    VL_TRY_ASSIGN(ScriptInput script, ScriptInput::open(w_.file));
    VL_TRY(open());
    // Scripts start on the root page, as no PAGE is named on the line; the other subcommands reach
    // theirs through openPage.
    session_->openRoot();
    // The steps share this one context, and through it a single session, so what one step changes
    // is there for the next. With --json set, the steps print objects instead of text.
    ScriptContext context{*session_, *actions_, out_, err_, w_.json};
    return saved(runScript(script, w_.file == "-" ? "stdin" : printable(w_.file), context));
  }

  // With --all the output names a folder, so that case leaves before the picture-name check. For a
  // single picture the name is checked before the session is opened, and a wrong one costs
  // nothing.
  Status snapshot() {
    if (w_.all) return snapshotAll();
    if (!Snapshot::isPictureName(w_.output))
      return badRequest("\"" + w_.output + "\" is not a picture name; pictures are PNG files: use FILE.png");
    VL_TRY(open());
    VL_TRY(catalog_->openPage(w_.page));
    // Runs the page's delayed work before drawing; without it the picture would show the page as
    // it stood right after opening.
    session_->settle();
    return Snapshot::writeScreen(w_.output, out_);
  }

  // The screen name, the file name and the artwork are settled before the session opens, so a
  // mistake in any of them is refused before the settings are read.
  Status preview() {
    VL_TRY_ASSIGN(const PreviewScreen screen, Preview::screenNamed(w_.screen));
    if (!Snapshot::isPictureName(w_.output))
      return badRequest("\"" + printable(w_.output) + "\" is not a picture name; pictures are PNG files: use FILE.png");
    Artwork artwork;
    VL_TRY(artwork.choose(w_.artwork));
    VL_TRY(open());
    std::vector<std::string> warnings;
    VL_TRY_ASSIGN(Canvas picture, Preview::draw(*session_, screen, artwork, &warnings));
    // Warnings are printed before the picture is written, so they are seen even if the write then
    // fails.
    for (const std::string& w : warnings) err_ << "warning: " << w << '\n';
    // A failed write returns here, so the "Wrote" line below appears just for a picture that is on
    // disk.
    VL_TRY(Snapshot::written(picture.writePng(w_.output)));
    out_ << "Wrote " << w_.output << " (" << picture.pixelWidth() << " x " << picture.pixelHeight() << ")\n";
    return {};
  }

  // Prints one value alone, so that a shell can take it as it is; warnings about unreadable
  // settings go to the error stream and do not mix with it.
  Status get() {
    VL_TRY_ASSIGN(PageRow found, rowToRead());
    const RowFacts& row = found.row;
    // A row is readable if it keeps a setting or has a getter. A row with a getter but no setting
    // still shows something, so it passes; one with neither is a bad request.
    if (!row.holdsSetting() && row.row->getter().empty())
      return badRequest("row \"" + w_.row + "\" (" + row.cell + ") holds no value");
    Value value = RowCatalog::value(*found.page, row);
    if (w_.json)
      out_ << jsonText({{"page", row.page}, {"row", row.id}, {"value", rowValueJson(row.cell, value)}}) << '\n';
    else
      out_ << printable(valueText(row, value)) << '\n';
    return {};
  }

  // Two listings in one: without PAGE the pages, with PAGE the rows of that page. Both only read,
  // so neither goes through saved.
  Status list() {
    VL_TRY(open());
    if (w_.page.empty()) {
      const auto& pages = catalog_->pages();
      if (w_.json) {
        nlohmann::json a = nlohmann::json::array();
        for (const PageEntry& e : pages) {
          nlohmann::json j{{"page", e.page}, {"controller", e.controller}, {"title", e.title}};
          // A page that no other page leads to has an empty fromPage, and its object then has no
          // "from" key at all.
          if (!e.fromPage.empty()) j["from"] = {{"page", e.fromPage}, {"row", e.fromRow}};
          a.push_back(std::move(j));
        }
        out_ << jsonText(a, 2) << '\n';
      } else {
        RowCatalog::printPages(pages, out_);
      }
      return {};
    }
    VL_TRY_ASSIGN(PSListController* page, catalog_->openPage(w_.page));
    std::vector<RowFacts> rows = catalog_->rows(*page);
    if (w_.json) {
      nlohmann::json a = nlohmann::json::array();
      for (const RowFacts& r : rows) a.push_back(r.toJson());
      out_ << jsonText(a, 2) << '\n';
    } else {
      RowCatalog::printRows(rows, out_);
    }
    return {};
  }

  // Reads the row as get does but refuses none for lacking a value: a button, say, is described by
  // its facts, and the JSON form then leaves "value" out.
  Status describe() {
    VL_TRY_ASSIGN(PageRow found, rowToRead());
    const RowFacts& row = found.row;
    Value value = RowCatalog::value(*found.page, row);
    if (w_.json) {
      nlohmann::json j = row.toJson();
      if (!value.isNone()) j["value"] = rowValueJson(row.cell, value);
      out_ << jsonText(j, 2) << '\n';
    } else {
      RowCatalog::printRow(row, value, out_);
    }
    return {};
  }

  // The combinations the parser cannot rule out are checked here, before the session opens. "reset
  // --everything" fails the first test, "reset --all PAGE" the second and "reset PAGE" the third,
  // which leaves two valid forms: --all, or a PAGE with a ROW.
  Status reset() {
    if (w_.everything && !w_.all) return badRequest("--everything goes with --all: reset --all --everything");
    if (w_.all && (!w_.page.empty() || !w_.row.empty()))
      return badRequest("reset --all puts back every row; name no PAGE or ROW");
    if (!w_.all && w_.row.empty()) return badRequest("name a PAGE and a ROW to reset, or use --all");
    VL_TRY(open());
    if (w_.all) return resetAll();
    VL_TRY_ASSIGN(PageRow found, pageRow());
    const RowFacts& row = found.row;
    // A button or link row has no stored value to remove, so naming one is refused rather than
    // answered with "already reads its default".
    if (!row.holdsSetting()) return badRequest("row \"" + w_.row + "\" (" + row.cell + ") keeps no setting");
    // StoredSettings::reset takes a list of rows and answers with a list of changes. One row goes
    // in, so the first change is the one to report.
    VL_TRY_ASSIGN(std::vector<SettingsChange> changes, StoredSettings::reset({row}));
    const SettingsChange& change = changes.front();
    // Nothing stored for the row: nothing to remove, nothing written.
    if (change.changed.empty()) actions_->report().unchanged(row.domain, row.key, Value());
    // Read after the reset, so the text is the default the row now falls back on. When the row has
    // no text for it, the colon is dropped along with the value.
    std::string shown = valueText(row, RowCatalog::value(*found.page, row));
    out_ << w_.row << (change.changed.empty() ? " already reads its default" : " reads its default again")
         << (shown.empty() ? "" : ": " + shown) << '\n';
    actions_->report().print(out_);
    // By now the value has been removed and reported; a folder flush that failed still makes the
    // command fail.
    return flushed(change);
  }

  // JSON is tried first because it returns before the XML limits come into play: settings that
  // dump as XML must refuse can still be seen with --json.
  Status dump() {
    VL_TRY(open());
    VL_TRY_ASSIGN(const std::string domain, StoredSettings::domainOf(catalog_->settingRows(), w_.domain));
    VL_TRY_ASSIGN(const Dictionary entries, StoredSettings::read(domain));
    if (w_.json) {
      out_ << jsonText(toJson(Value(entries)), 2) << '\n';
      return {};
    }
    // The whole dictionary is encoded at once, and the entries are tried one by one just when that
    // fails. Each that fails alone is named with its reason, so if "a" encodes and "b" does not,
    // the message lists "b" and leaves "a" out.
    std::optional<std::string> xml = PlistCodec::encodeXml(Value(entries));
    if (!xml) {
      // Say which entries, so the user knows what to look at (or to use --json).
      std::vector<std::string> odd;
      for (const auto& [key, value] : entries)
        if (!PlistCodec::encodeXml(value)) odd.push_back(printable(key) + " (" + notXml(value) + ")");
      return Failure{"the settings of " + domain + " cannot be written as XML: entries that hold what XML cannot: " +
                     joined(odd) + "; dump --json shows them"};
    }
    out_ << *xml;
    return {};
  }

  // The rows serve twice: to find the domain when --domain is not given, and to check the file's
  // entries against. A file that does not fit returns at the load, before anything is printed
  // about it.
  Status load() {
    VL_TRY(open());
    std::vector<RowFacts> rows = catalog_->settingRows();
    VL_TRY_ASSIGN(const std::string domain, StoredSettings::domainOf(rows, w_.domain));
    VL_TRY_ASSIGN(const SettingsChange change, StoredSettings::load(w_.file, domain, rows, w_.dryRun));
    // Picks the singular or plural wording: one unclaimed key gives "loaded it as it is", two give
    // "loaded them as they are".
    const bool one = change.kept.size() == 1;
    if (!change.kept.empty())
      err_ << "warning: no row names " << printableList(change.kept) << ": "
           << (change.dryRun ? "would load " : "loaded ") << (one ? "it" : "them") << " as " << (one ? "it is" : "they are") << " (another program may own "
           << (one ? "it" : "them") << ")\n";
    printLoaded(change, domain);
    return flushed(change);
  }

  // Candidates for the last word of the line that follows, for the root and
  // device that line names; never fails aloud.
  Status complete() {
    // The complete subcommand takes the words unparsed, so the global options in them never
    // reached g_ and have to be picked out by hand below.
    const std::vector<std::string> line = cli_.get_subcommand("complete")->remaining();
    Globals named;
    // Stops one short of the end: the last word is the one being completed, so it can be the value
    // of an option but is not read as an option itself. Writing the test as i + 1 < size also
    // keeps an empty line from wrapping around.
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      // Handles both spellings. For "--root /tmp/r" the next word is taken; for "--root=/tmp/r"
      // the option is 6 characters long, so the value starts at 7. If an option is repeated, the
      // later value replaces the earlier one.
      for (auto [name, value] : {std::pair{"--root", &named.root}, std::pair{"--device", &named.device}}) {
        std::string option = name;
        if (line[i] == option)
          *value = line[i + 1];
        else if (line[i].rfind(option + "=", 0) == 0)
          *value = line[i].substr(option.size() + 1);
      }
    }
    // An unacceptable root gives no candidates and no error, since a message would land in the
    // middle of the user's prompt.
    if (!named.root.empty() && !DeviceRoot::acceptableRoot(named.root).ok()) return {};
    // Messages of the second Command go into this string and are dropped, while candidates still
    // go to the real output. That Command has its own session, opened for the root and device
    // picked out of the line.
    std::ostringstream quiet;
    Command(cli_, named, w_, out_, quiet).printCompletions(line);
    return {};
  }

  // Prepares the root so that there is one to watch, but opens no session of its own. The
  // qualified app::watch is needed because this member hides the free function of the same name.
  Status watch() {
    VL_TRY(asFailure(DeviceRoot::prepare(g_.rootPath())));
    return app::watch(w_.count, w_.timeout, w_.json, out_);
  }

  // Does not go through open: the server receives what it needs to start sessions itself. Artwork
  // and profile are settled first, so a bad name is refused before the server runs.
  Status serve() {
    SimulatorServer::Options options;
    VL_TRY(options.artwork.choose(w_.artwork));
    VL_TRY_ASSIGN(DeviceProfile chosen, profile());
    options.bind = w_.bind;
    options.port = w_.port;
    options.allowedHosts = w_.allowedHosts;
    options.device = g_.device;
    // The last value is false here and true in open, so the server's session is requested
    // differently from that of the other subcommands.
    options.session = {g_.rootPath(), std::move(chosen), false};
    // The device is left out because the server holds it separately and can be switched to
    // another. --open-links has to be added by hand, or a relaunch would forget it.
    options.relaunchArgs = g_.argsBesidesDevice();
    if (g_.openLinks) options.relaunchArgs.push_back("--open-links");
    // open sets this for the other subcommands; serve bypasses it and must set it before run,
    // which does not return until the server ends.
    Application::shared().setOpensWebLinksOnDesktop(g_.openLinks);
    return SimulatorServer::run(options, out_);
  }

 private:
  // The page is a borrowed pointer, reached through the session, so it is of use just while
  // session_ lives. The row is held by value.
  struct PageRow {
    PSListController* page;
    RowFacts row;
  };

  // The named page, reached as a user reaches it, and the named row on it.
  Result<PageRow> pageRow() {
    // The page is opened before the row is looked up, because the lookup works on a built page.
    VL_TRY_ASSIGN(PSListController* page, catalog_->openPage(w_.page));
    VL_TRY_ASSIGN(RowFacts row, catalog_->row(*page, w_.row));
    return PageRow{page, std::move(row)};
  }

  // A session opened to read a row's value: the row, after any warning that its file cannot be read.
  Result<PageRow> rowToRead() {
    VL_TRY(open());
    VL_TRY_ASSIGN(PageRow found, pageRow());
    // Passes the one row, so a problem in some other row's settings file brings no warning here.
    warnOfUnreadableSettings({found.row});
    return found;
  }

  // The pane reads a settings file it cannot read as empty, as on the device;
  // a command that shows values says so, so defaults are not taken for stored ones.
  // The files of the rows it shows only: no other page is built for it.
  void warnOfUnreadableSettings(const std::vector<RowFacts>& shown) {
    // A set, so that a page whose ten rows share one settings file warns about it once. Rows that
    // keep no setting add no domain.
    std::set<std::string> domains;
    for (const RowFacts& row : shown)
      if (row.holdsSetting()) domains.insert(row.domain);
    for (const std::string& domain : domains)
      if (auto read = StoredSettings::read(domain); !read.ok())
        err_ << "warning: " << printable(read.reason()) << "; rows show their defaults\n";
  }

  // The command's outcome with the saves that failed meanwhile: each is
  // reported, and the last is the command's failure.
  Status saved(Status done) {
    // Needs an open session. Taking the failures is the last thing a command does, since one that
    // arises later would go unreported.
    std::vector<Failure> failures = session_->takeWriteFailures();
    if (failures.empty()) return done;
    // The outcome is printed here because the save failure returned below takes its place. With
    // failed saves A, B and C, the outcome, A and B are reported now, and C is returned for run to
    // report and turn into the exit status.
    report(done, err_);
    for (std::size_t i = 0; i + 1 < failures.size(); ++i) report(Status(couldNotSave(failures[i])), err_);
    return couldNotSave(failures.back());
  }

  // What the command wrote and posted, after what it printed, whether it
  // went through or not (a refused value wrote nothing, so says nothing).
  Status said(Status done) {
    // Passes the outcome through untouched, which lets callers wrap an action in said and the
    // result in saved.
    actions_->report().print(out_);
    return done;
  }

  // A refused value returns at once and prints neither report nor page. The delayed work runs
  // before anything is printed, so both show the settled state.
  Status setAndShow(PSListController& page) {
    VL_TRY(actions_->setRow(page, w_.row, w_.value));
    session_->settle();
    // The page may have been rebuilt: print whatever is on top now, after what the change did.
    PSListController& shown = session_->top() ? *session_->top() : page;
    if (w_.json) {
      // The report is merged into the page's own object, so the output stays one JSON document.
      nlohmann::json document = actions_->pageJson(shown);
      actions_->report().addTo(document);
      out_ << jsonText(document, 2) << '\n';
    } else {
      actions_->report().print(out_);
      actions_->printPage(shown, false);
    }
    return {};
  }

  // Without --device the pictures cover every profile; naming a device, even the default one,
  // limits them to it. That is why the option's count is tested and not g_.device, which reads
  // "iphone" in both cases.
  Status snapshotAll() {
    if (!w_.page.empty()) return badRequest("snapshot --all draws every page; name no PAGE (" + w_.page + ")");
    // No session is opened on this path: the options are handed on without the device, for runs
    // that each supply their own.
    if (cli_.get_option("--device")->count() == 0)
      return AllPictures::ofEveryDevice(g_.argsBesidesDevice(), w_.output, out_, err_);
    VL_TRY(open());
    return AllPictures::ofDevice(*session_, g_.device, w_.output, out_);
  }

  // Called by reset once the session is open and the combination of options has been checked.
  Status resetAll() {
    std::vector<RowFacts> rows = catalog_->settingRows();
    VL_TRY_ASSIGN(const std::string domain, StoredSettings::domainOf(rows));
    VL_TRY_ASSIGN(const SettingsChange change, StoredSettings::resetAll(domain, rows, w_.everything));
    // If the rows had nothing stored but the file holds x and y, which no row names, this prints
    // "Nothing stored for the rows" and then "Kept x, y". With an empty file the words "for the
    // rows" are left out, because nothing is stored at all.
    if (change.changed.empty())
      out_ << "Nothing stored" << (change.kept.empty() ? "" : " for the rows") << ": every row reads its default\n";
    else
      out_ << "Removed " << printableList(change.changed) << " from " << printable(change.path)
           << ": every row reads its default\n";
    // Another program's keys in the same file are not the pane's to remove.
    if (!change.kept.empty())
      out_ << "Kept " << printableList(change.kept) << ": no row names "
           << (change.kept.size() == 1 ? "it" : "them") << " (reset --all --everything removes "
           << (change.kept.size() == 1 ? "it" : "them") << " too)\n";
    for (const std::string& name : change.posted) out_ << "Posted " << printable(name) << '\n';
    return flushed(change);
  }

  // What a load did (or, dry, would do), one line a key in key order, then the notifications.
  void printLoaded(const SettingsChange& change, const std::string& domain) {
    if (!change.unreadable.empty())
      out_ << "Would keep " << printable(change.path) << " aside: it cannot be read (" << printable(change.unreadable)
           << ")\n";
    using Did = ActionReport::Did;
    // The three groups go through one map so that they print in key order whatever group they came
    // from: with b stored, a removed and c unchanged, the lines read a, b, c. Were a key in two
    // groups, the later assignment would win.
    std::map<std::string, std::string> lines;
    for (const auto& [key, value] : change.stored)
      lines[key] = ActionReport::line(Did::Stored, key, &value, domain, change.dryRun);
    for (const std::string& key : change.removed)
      lines[key] = ActionReport::line(Did::Removed, key, nullptr, domain, change.dryRun);
    // Takes no dryRun: a key that stays as it is reads the same whether or not the load is carried
    // out.
    for (const auto& [key, value] : change.unchanged) lines[key] = ActionReport::line(Did::Unchanged, key, &value, domain);
    if (lines.empty()) out_ << "Nothing to change in " << printable(domain) << '\n';
    for (const auto& [key, line] : lines) out_ << line << '\n';
    // Printed even after "Nothing to change", as the notifications are listed apart from the keys.
    for (const std::string& name : change.posted) out_ << ActionReport::postedLine(name, change.dryRun) << '\n';
  }

  // Makes each key printable before joining, since keys come from a settings file and may hold
  // control characters that would disturb a terminal.
  static std::string printableList(const std::vector<std::string>& keys) {
    std::vector<std::string> shown;
    for (const std::string& key : keys) shown.push_back(printable(key));
    return joined(shown);
  }

  // A change in place whose folder flush failed is reported after what it did.
  static Status flushed(const SettingsChange& change) {
    // The failure is kept in the change and not returned by the operation, so that callers can
    // print what was done first and fail afterwards.
    if (change.notFlushed) return *change.notFlushed;
    return {};
  }

  // The two sources are called by completions when it needs them, so a line that completes to a
  // subcommand or option need not open a session. They capture by reference and are used within
  // this call.
  void printCompletions(const std::vector<std::string>& line) {
    CompletionSource source;
    source.pages = [&]() -> std::vector<std::string> {
      // Where the root is not an existing folder there is nothing to offer, and no session is
      // tried. A session that cannot be opened gives an empty list too, which keeps completion
      // quiet.
      if (!std::filesystem::is_directory(g_.rootPath()) || !open().ok()) return {};
      return catalog_->pageNames();
    };
    source.rows = [&](const std::string& pageName) -> std::vector<RowFacts> {
      // Reuses a session that is already open, so looking up pages and then rows loads the pane
      // once.
      if (!session_ && (!std::filesystem::is_directory(g_.rootPath()) || !open().ok())) return {};
      auto page = catalog_->openPage(pageName);
      // A page name the user has mistyped, or not finished, yields no rows and no error.
      if (!page.ok()) return {};
      return catalog_->rows(**page);
    };
    for (const std::string& c : completions(cli_, line, source)) out_ << c << '\n';
  }

  const CLI::App& cli_;
  const Globals& g_;
  const Words& w_;
  std::ostream& out_;
  std::ostream& err_;
  // Declared before the two that refer to it: members are destroyed in reverse order, so the
  // catalog and the actions go first and the session last.
  std::unique_ptr<Session> session_;
  std::unique_ptr<UserActions> actions_;
  std::unique_ptr<RowCatalog> catalog_;
};

// The subcommands, in the order --help lists them: each declares its
// arguments and options, and names the member that does its work.
struct Subcommand {
  // The word typed on the command line; chosen and unknownCommand look it up, so it must be unique
  // in the table.
  const char* name;
  const char* description;
  // A plain function pointer, which the table's lambdas convert to because they capture nothing.
  // Whatever a declaration needs to store must go through the Words it is given.
  void (*declare)(CLI::App&, Words&);
  // Doubles as the entry's identity: code that treats show or complete specially compares this
  // pointer and not the name, so renaming a command does not break it.
  Status (Command::*run)();
};

// The one place to add a subcommand: parsing, dispatch, the unknown-command message and its
// suggestions all walk this table. An argument not marked required has to be handled when empty by
// the member.
const std::vector<Subcommand>& subcommands() {
  static const std::vector<Subcommand> table = {
      {"init",
       "Create or refresh the device root: install the pane's bundle where it is missing or from another "
       "build, and say what changed. Files you changed in the root are kept and named",
       [](CLI::App& c, Words& w) {
         c.add_flag("--demo-themes", w.init.demoThemes,
                    "Also install the demo themes (a new device root gets them anyway); existing files are kept");
         c.add_flag("--reset", w.init.reset,
                    "Reinstall the bundle and the entry list over your changes and restore the demo themes (themes "
                    "you added and your settings stay)");
       },
       &Command::init},
      {"show", "Print the rows a page shows now, with their values",
       [](CLI::App& c, Words& w) {
         // Optional, so a bare "show" leaves page empty, the same state as a line with no
         // subcommand.
         c.add_option("PAGE", w.page, "Resource list or page class (default: the first page)");
         c.add_flag("--json", w.json, "Print one JSON object");
       },
       &Command::show},
      {"set",
       "Change a row as a user would, let delayed work run; print what was stored and posted (\"Unchanged\" and "
       "no write when the row already reads VALUE), then the page",
       [](CLI::App& c, Words& w) {
         c.add_option("PAGE", w.page, "Resource list or page class")->required();
         c.add_option("ROW", w.row, "The row's id")->required();
         c.add_option("VALUE", w.value, "on/off for a switch, a number for a slider, a value or title for a list")
             ->required();
         c.add_flag("--json", w.json,
                    "Print one JSON object: the page, \"moved\" (rows that slid), \"stored\", \"removed\", "
                    "\"unchanged\" and \"posted\"");
       },
       &Command::set},
      {"press", "Tap a button or link row (or the heart button: ROW heart); print what happened",
       [](CLI::App& c, Words& w) {
         c.add_option("PAGE", w.page, "Resource list or page class")->required();
         c.add_option("ROW", w.row, "The row's id, or heart")->required();
       },
       &Command::press},
      {"enter",
       "Type a value into a row's entry dialog (tap its right end, type, press Enter); print the dialog, "
       "what followed and what was stored and posted. Exits 1 when the pane refuses the value (its error alone)",
       [](CLI::App& c, Words& w) {
         c.add_option("PAGE", w.page, "Resource list or page class")->required();
         c.add_option("ROW", w.row, "The row's id")->required();
         c.add_option("TEXT", w.text,
                      "What to type (may be empty: \"\"). Text that starts with - or -- follows a lone --: "
                      "enter PAGE ROW -- --5")
             ->required();
         c.add_flag("--negate", w.negate, "Press \"Negate\" above the keyboard before \"Enter\" (not on a pad)");
       },
       &Command::enter},
      {"colour",
       "Type a hex code for a colour row (open its page, tap the colour's code, replace the \"#\", press "
       "Enter); print the dialogs, the row's swatch and what was stored and posted. Exits 1 "
       "when the pane refuses the code (its error alone)",
       [](CLI::App& c, Words& w) {
         c.add_option("PAGE", w.page, "Resource list or page class")->required();
         c.add_option("ROW", w.row, "The colour row's id")->required();
         c.add_option("CODE", w.code, "What to type, e.g. #1f334a")->required();
       },
       &Command::colour},
      {"run", "Run a script of steps in one session (time moves only with wait)",
       [](CLI::App& c, Words& w) {
         c.add_option("SCRIPT", w.file, "Script file, or - for standard input")->required();
         c.add_flag("--json", w.json,
                    "Each step that says anything prints one JSON object on a line: \"step\", \"line\", a show's "
                    "page or a dump's views, \"said\" (its lines) and what it stored and posted");
         c.footer(stepsHelp());
       },
       &Command::script},
      {"snapshot",
       "Open a page, let its delayed work run, and draw the device's screen (status bar, navigation "
       "bar, the page) into a PNG file at the device's pixel size",
       [](CLI::App& c, Words& w) {
         // Not required, because --all refuses a PAGE and a single picture can do without one.
         c.add_option("PAGE", w.page, "Resource list or page class (default: the first page)");
         // Required in both forms, though its meaning changes: a file name checked by
         // isPictureName, or with --all a folder.
         c.add_option("-o,--output", w.output, "The PNG file to write; with --all, the folder")->required();
         c.add_flag("--all", w.all,
                    "Every page on every device profile: FOLDER/DEVICE/PAGE.png, a contact sheet per device and "
                    "FOLDER/" + std::string(AllPictures::kSheetName) +
                        " of them all. With --device, that profile only: FOLDER/PAGE.png and its sheet");
       },
       &Command::snapshot},
      {"preview",
       "Draw the lock screen or the music app's now-playing screen as the settings file makes them, a track "
       "playing, into a PNG file at the device's pixel size",
       [](CLI::App& c, Words& w) {
         c.add_option("SCREEN", w.screen, "lock or music (default: lock)");
         c.add_option("-o,--output", w.output, "The PNG file to write")->required();
         c.add_option("--artwork", w.artwork, artworkHelp());
       },
       &Command::preview},
      {"get",
       "Print a row's value alone: on or off for a switch, a number for a slider, "
       "a colour's code, a choice's stored value",
       [](CLI::App& c, Words& w) {
         c.add_option("PAGE", w.page, "Resource list or page class")->required();
         c.add_option("ROW", w.row, "The row's id")->required();
         c.add_flag("--json", w.json, "Print one JSON object");
       },
       &Command::get},
      {"reset",
       "Remove a row's stored value so it reads its default again, and post the row's notification; print what was "
       "removed and posted",
       [](CLI::App& c, Words& w) {
         // Neither PAGE nor ROW can be marked required, since --all takes none; Command::reset
         // checks the combination instead.
         c.add_option("PAGE", w.page, "Resource list or page class");
         c.add_option("ROW", w.row, "The row's id");
         c.add_flag("--all", w.all,
                    "Every row: remove every key a row names; keys no row names (another program's) stay and are "
                    "listed. A settings file that cannot be read, even one past the reader's limits, is kept aside "
                    "and a new one written");
         c.add_flag("--everything", w.everything, "With --all: empty the whole settings file, other keys too");
       },
       &Command::reset},
      {"list",
       "With no PAGE, every page and the row that opens it; with PAGE, every row of the page with its "
       "key, kind, default and range or choices, hidden rows too",
       [](CLI::App& c, Words& w) {
         c.add_option("PAGE", w.page, "Resource list or page class");
         c.add_flag("--json", w.json, "Print one JSON array");
       },
       &Command::list},
      {"describe", "Print all that is known of one row, and its value now",
       [](CLI::App& c, Words& w) {
         c.add_option("PAGE", w.page, "Resource list or page class")->required();
         c.add_option("ROW", w.row, "The row's id")->required();
         c.add_flag("--json", w.json, "Print one JSON object");
       },
       &Command::describe},
      {"dump", "Print the whole settings file as a property list (XML), to keep, edit and load back",
       [](CLI::App& c, Words& w) {
         c.add_flag("--json", w.json, "Print one JSON object instead");
         c.add_option("--domain", w.domain, "The settings domain, when the rows keep settings in more than one");
       },
       &Command::dump},
      {"load",
       "Replace the settings file with FILE (a property list holding a dictionary, as dump prints it), "
       "and post the notifications of the rows it changed; print each key stored, removed or unchanged. Every "
       "entry a row names is checked against the row first (type, range, choices): any that does not fit "
       "refuses the whole load, listed, and nothing is written. Keys no row names are loaded as they are, "
       "with a warning. A settings file that cannot be read, even one past the reader's limits, is kept aside first",
       [](CLI::App& c, Words& w) {
         c.add_option("FILE", w.file, "The property list to load")->required();
         c.add_flag("--dry-run", w.dryRun,
                    "Check FILE and print what the load would change (\"Would store\", \"Would remove\"); write "
                    "and post nothing");
         c.add_option("--domain", w.domain, "The settings domain, when the rows keep settings in more than one");
       },
       &Command::load},
      {"complete",
       "Print the candidates for the last of the words that follow (the command line after the "
       "program's name, as the shell has it), one a line",
       [](CLI::App& c, Words&) {
         // An empty group name hides the command from --help; unknownCommandMessage leaves it out
         // of its list as well.
         c.group("");
         // Removes the help flag from this command, so that a --help inside the line being
         // completed is kept as a word and not acted on.
         c.set_help_flag();
         // Everything after the command is the line being completed, options and all.
         c.prefix_command();
       },
       &Command::complete},
      {"watch", "Print each change notification with the settings it changed; notifications that never reached the "
       "watcher (it was stopped, or fell behind) as \"missed N notifications\" with the settings as they stand",
       [](CLI::App& c, Words& w) {
         // The upper limit of 1e9 fits a 32-bit int, whose largest value is 2147483647. "0" and
         // "1.5" are both refused with the wording given here.
         c.add_option("--count", w.count, "Stop after N notifications (missed ones count)")
             ->check(numberFrom(1, 1e9, true, "a whole number from 1 up"));
         // Fractions are allowed, so 0.5 passes, and so does 0.
         c.add_option("--timeout", w.timeout, "Stop after S seconds")
             ->check(numberFrom(0, 1e9, false, "a number of seconds from 0 to 1000000000"));
         c.add_flag("--json", w.json, "Print each notification, and each gap, as one JSON object on a line");
       },
       &Command::watch},
      {"serve",
       "Run the simulator: a web page at the printed address shows the device's screen, live, and takes "
       "clicks as taps, presses and moves as drags and typing into dialogs; beside it a preview of the lock "
       "screen or the music app as the settings make them, with a sample artwork or a PNG the user picks, the settings file "
       "and the change notifications. Time follows the wall clock. Ctrl-C stops it",
       [](CLI::App& c, Words& w) {
         // The default is captured from the field's value at this point, so help shows whatever
         // Words starts with. The range is that of a TCP port, with 0 left in for the system's
         // choice.
         c.add_option("--port", w.port, "TCP port to listen on (0: any free port)")
             ->capture_default_str()
             ->check(CLI::Range(0, 65535));
         c.add_option("--bind", w.bind,
                      "Address to listen on; the default answers this machine only. The page needs the printed "
                      "address, which carries the session's token: share it only with whoever may drive")
             ->capture_default_str();
         c.add_option("--allow-host", w.allowedHosts,
                      "A host name the page may be opened under besides the bound address (repeatable); other "
                      "names are refused, so a page elsewhere cannot reach the server through a name it controls");
         c.add_option("--artwork", w.artwork,
                      artworkHelp() + ". The preview shows it first; the page chooses another sample or a PNG of "
                      "the user's, and a device switch keeps the choice");
       },
       &Command::serve},
  };
  return table;
}

// The subcommand the line chose; with none, `show` of the first page.
const Subcommand& chosen(const CLI::App& cli) {
  // Returns the subcommand that was parsed, relying on CLI::App converting to true when it was.
  // The show entry is remembered along the way as the fallback. The reference points into the
  // static table and stays valid.
  const Subcommand* show = nullptr;
  for (const Subcommand& s : subcommands()) {
    if (*cli.get_subcommand(s.name)) return s;
    if (s.run == &Command::show) show = &s;
  }
  VL_ASSERT(show, "the table has a show subcommand");
  return *show;
}

// The first word of the line that is no global option nor an option's value,
// when it names no command: the word a user took for one.
std::optional<std::string> unknownCommand(const CLI::App& cli, int argc, char** argv) {
  // Walks the raw arguments because the parser reports just that words were left over, not which
  // one was meant as a command. For "--device ipad shwo", --device takes a value, so "ipad" is
  // skipped and "shwo" is returned.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // What follows a lone -- is an argument by convention, so no word after it is taken for a
    // command.
    if (word == "--") return std::nullopt;
    // A single "-" is a word, not an option, hence the length test.
    if (word.size() > 1 && word[0] == '-') {
      // A spelling such as --device=ipad is not found under that whole text, so no extra word is
      // skipped; that is right, as its value is attached. Flags have a minimum size of 0 and skip
      // nothing either.
      const CLI::Option* option = cli.get_option_no_throw(word);
      if (option && option->get_type_size_min() > 0) ++i;  // its value follows
      continue;
    }
    // Finding a real command ends the search: the leftover word is then that command's problem,
    // and the parser's own message is the better one.
    for (const Subcommand& s : subcommands())
      if (word == s.name) return std::nullopt;
    return word;
  }
  return std::nullopt;
}

// An unknown command, said with the commands there are and the one most like it.
std::string unknownCommandMessage(const std::string& word) {
  // The hidden complete command is left out, so it is neither suggested nor listed.
  std::vector<std::string> names;
  for (const Subcommand& s : subcommands())
    if (s.run != &Command::complete) names.push_back(s.name);
  return "unknown command \"" + printable(word) + "\"." + didYouMean(word, names) + " Commands: " + joined(names) +
         " (velumine-prefs --help says more)";
}

// Runs the chosen subcommand; every one but `complete` works in the --root the line gave.
Status perform(const Subcommand& subcommand, Command& command) {
  // complete is let through because the root that counts is the one in the line it completes,
  // which it checks itself and without a message.
  if (subcommand.run != &Command::complete) VL_TRY(command.rootAcceptable());
  return (command.*subcommand.run)();
}

}  // namespace

// The streams are parameters, so results, help and messages go where the caller chooses. The
// return value is the process exit status.
int run(int argc, char** argv, std::ostream& out, std::ostream& err) {
  CLI::App cli{"velumine-prefs: loads the Velumine settings pane from a device root and uses its pages as the "
               "settings app would.\nWith no command, shows the pane's first page."};
  cli.name("velumine-prefs");
  // Bound by reference below, as words is further on, so both must stay in place through the parse
  // and the command's run.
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
  // Zero is allowed so that a bare call can fall back on show; one at most, because the
  // subcommands share the fields of Words.
  cli.require_subcommand(0, 1);

  Words words;
  // All the subcommands are declared before the parse, whichever one the line will pick.
  for (const Subcommand& s : subcommands()) s.declare(*cli.add_subcommand(s.name, s.description), words);

  try {
    // The handlers go from the specific to the general: help requests and leftover words are all
    // ParseErrors in CLI11, so the last handler placed first would swallow them and turn --help
    // into a bad request.
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e, out, err);
  } catch (const CLI::CallForAllHelp& e) {
    return cli.exit(e, out, err);
  } catch (const CLI::ExtrasError& e) {
    // Leftover words are most useful explained as a mistyped command. When no such word is found,
    // as with one argument too many after a valid command, CLI11's own message is printed.
    if (auto word = unknownCommand(cli, argc, argv)) {
      err << "error: " << unknownCommandMessage(*word) << '\n';
      return kBadRequest;
    }
    cli.exit(e, out, err);
    return kBadRequest;
  } catch (const CLI::ParseError& e) {
    // exit is called for its printing; the code it returns is CLI11's own numbering, so the
    // program's bad-request status is returned in its place.
    cli.exit(e, out, err);
    return kBadRequest;
  }

  // Handled before a Command exists, so the manual page can be printed without a usable device
  // root. It is made from cli, and so covers the options and subcommands declared above.
  if (man) {
    printManPage(cli, out);
    return kOk;
  }
  Command command(cli, g, words, out, err);
  // The one place where a command's final outcome is printed and becomes an exit status; members
  // return failures and leave the printing to this call.
  return report(perform(chosen(cli), command), err);
}

}  // namespace vl::app
