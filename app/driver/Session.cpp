#include "app/driver/Session.h"

#include <functional>
#include <set>
#include <sstream>

#include "app/device/DeviceRoot.h"
#include "app/driver/ExitCodes.h"
#include "host/foundation/FileSystem.h"
#include "host/foundation/OperationQueue.h"
#include "host/foundation/RunLoop.h"
#include "host/prefs/ClassRegistry.h"
#include "host/prefs/PSListItemsController.h"
#include "host/ui/Application.h"
#include "host/ui/Screen.h"

namespace vl::app {

namespace {

// The pane's own entry list, among those the settings app finds.
Result<BundleLoader::Entry> paneEntry() {
  for (BundleLoader::Entry& e : BundleLoader::entries())
    if (e.bundle == "VeluminePrefs") return std::move(e);
  return Failure{"no entry list for the pane in " + FileSystem::real(BundleLoader::kEntriesFolder) +
                 " (velumine-prefs init --reset installs it again)"};
}

// Installs the pane's bundle in the device root and loads it, as the settings
// app finds it: through the pane's entry list.
// The module loaded is the file checked against what preparing installed.
Result<BundleLoader::Loaded> installAndLoadPane(const std::string& root) {
  DeviceRoot::Report prepared;
  VL_TRY(asFailure(DeviceRoot::prepare(root, {}, &prepared)));
  VL_TRY_ASSIGN(const BundleLoader::Entry mine, paneEntry());
  return BundleLoader::load(mine, [&](int fd, const std::string& path) {
    return DeviceRoot::isInstalledModule(fd, prepared, path);
  });
}

}  // namespace

Result<std::unique_ptr<Session>> Session::open(const Options& options) {
  std::unique_ptr<Session> session(new Session);
  // The script's clock moves only when told, but starts at the real time, so
  // what it stamps (a damaged settings file kept aside) says when it happened.
  if (options.manualClock) session->manualClock_ = std::make_unique<ManualClock>(SystemClock().wallMicros());
  Session* raw = session.get();
  // The scope may load the pane again later (a scope inside this one ends), so
  // what the loader finds is kept in the session, not in this call's locals.
  session->host_.emplace(HostEnvironment::Options{
      .device = options.device,
      .root = options.root,
      .clock = session->manualClock_.get(),
      .loadPane =
          [raw, root = options.root] {
            auto loaded = installAndLoadPane(root);
            if (loaded.ok()) {
              raw->bundle_ = *loaded;
            } else {
              raw->bundle_.reset();
              raw->loadError_ = loaded.reason();
            }
          },
      .windowTint = kHostTint});
  if (!session->bundle_) return Failure{session->loadError_};
  session->navigation_ = &session->host_->navigation();
  PlistFile::setFailureObserver([raw](const Failure& f) { raw->failures_.push_back(f); });
  PlistFile::setWriteObserver([raw](const PlistFile::Written& written) {
    if (raw->recordsWrites_) raw->writes_.push_back(written);
  });
  PlistFile::setSetAsideObserver([raw](const PlistFile::SetAside& kept) {
    if (raw->setAsideSink_)
      raw->setAsideSink_(kept);
    else
      raw->setAsides_.push_back(kept);
  });
  return session;
}

Session::~Session() {
  PlistFile::setFailureObserver(nullptr);
  PlistFile::setSetAsideObserver(nullptr);
  PlistFile::setWriteObserver(nullptr);
  host_.reset();
}

PSListController* Session::top() { return dynamic_cast<PSListController*>(navigation_->topViewController()); }

std::unique_ptr<PSListController> Session::makeRoot() {
  auto page = ClassRegistry::shared().makePage(bundle_->entry.controller);
  page->setTitle(bundle_->entry.label);
  return page;
}

PSListController& Session::openRoot() {
  while (navigation_->topViewController()) navigation_->popViewController(false);
  auto page = makeRoot();
  PSListController* raw = page.get();
  navigation_->pushViewController(std::move(page), false);
  return *raw;
}

Status Session::reloadEntry() {
  VL_TRY_ASSIGN(const BundleLoader::Entry entry, paneEntry());
  // The module loaded at open stays: one another entry names is not loaded while serving.
  VL_TRY_ASSIGN(BundleLoader::Loaded loaded, BundleLoader::load(entry, [](int, const std::string& path) -> Status {
                  return Failure{path + " is not the module loaded: start again to load it"};
                }));
  bundle_ = std::move(loaded);
  return {};
}

std::string Session::listNameOf(PSListController& page) {
  page.specifiers();
  return page.loadedListName();
}

PSListController* Session::openRow(PSListController& page, PSSpecifier& row) {
  return page.openDetailForSpecifier(row);
}

namespace {
bool matches(PSListController& page, const std::string& name) {
  return page.className() == name || Session::listNameOf(page) == name;
}
}  // namespace

PSListController* Session::walkPages(const std::function<bool(PSListController&)>& visit, Walk how) {
  const bool shown = how == Walk::Shown;
  // Pages made aside, the first one first: each goes before the page that made it.
  std::vector<std::unique_ptr<PSListController>> aside;
  if (!shown) aside.push_back(makeRoot());
  PSListController& root = shown ? openRoot() : *aside.front();
  if (visit(root)) return shown ? &root : nullptr;
  std::set<std::string> seen{std::string(root.className())};
  // Depth first along link rows, as a user would tap through.
  std::function<PSListController*(PSListController&, int)> walk = [&](PSListController& page,
                                                                       int depth) -> PSListController* {
    std::vector<PSSpecifier*> links;
    for (auto& row : page.specifiers())
      if (row->cellType() == PSCellType::Link && !row->detailControllerClass().empty()) links.push_back(row.get());
    for (PSSpecifier* row : links) {
      if (!seen.insert(row->detailControllerClass()).second) continue;
      if (!shown) aside.push_back(page.makeDetailForSpecifier(*row));
      PSListController* next = shown ? openRow(page, *row) : aside.back().get();
      if (!next) {
        if (!shown) aside.pop_back();
        continue;
      }
      if (visit(*next)) return next;
      if (depth + 1 < kMaxLinkDepth)
        if (PSListController* found = walk(*next, depth + 1)) return found;
      // The walk finds pages; it is no user's doing, so it leaves them without touches.
      if (shown)
        navigation_->popViewController(true);
      else
        aside.pop_back();
    }
    return nullptr;
  };
  PSListController* found = walk(root, 0);
  return shown ? found : nullptr;
}

PSListController* Session::openPage(const std::string& name) {
  PSListController& root = openRoot();
  if (matches(root, name)) return &root;
  // The walk's order and its one visit a page class, but pages off the way
  // are only made to tell their names and links, never shown; the pages on
  // the way are then shown as a user taps through them.
  std::set<std::string> seen{std::string(root.className())};
  std::vector<std::unique_ptr<PSListController>> way;
  std::function<bool(PSListController&, int)> find = [&](PSListController& page, int depth) {
    std::vector<PSSpecifier*> links;
    for (auto& row : page.specifiers())
      if (row->cellType() == PSCellType::Link && !row->detailControllerClass().empty()) links.push_back(row.get());
    for (PSSpecifier* row : links) {
      if (!seen.insert(row->detailControllerClass()).second) continue;
      std::unique_ptr<PSListController> next = page.makeDetailForSpecifier(*row);
      if (!next) continue;
      PSListController& made = *next;
      way.push_back(std::move(next));
      if (matches(made, name)) return true;
      if (depth + 1 < kMaxLinkDepth && find(made, depth + 1)) return true;
      way.pop_back();
    }
    return false;
  };
  if (!find(root, 0)) return nullptr;
  PSListController* page = &root;
  for (std::unique_ptr<PSListController>& next : way) page = page->pushDetail(std::move(next));
  return page;
}

std::vector<std::string> Session::pageNames() {
  std::vector<std::string> names;
  walkPages([&](PSListController& page) {
    std::string cls(page.className()), list = listNameOf(page);
    names.push_back(list.empty() ? cls : list + " (" + cls + ")");
    return false;
  });
  return names;
}

std::string Session::setOrientation(Orientation orientation) {
  Application::shared().setOrientation(orientation);
  const Rect screen = Screen::bounds();
  std::ostringstream note;
  note << "Turned to " << orientationName(orientation) << " (" << screen.width() << " x " << screen.height() << ")";
  return note.str();
}

void Session::settle(std::int64_t micros) {
  RunLoop::main().advance(micros);
  // Between turns of its run loop the device lays out what is on screen and
  // takes back what background work hands over. The same here, so views that
  // wait for their first layout to make their content (the colour map) do.
  if (PSListController* page = top()) page->view().layoutIfNeeded();
  OperationQueue::waitUntilAllQueuesAreFinished();
  RunLoop::main().runDue();
}

std::vector<Failure> Session::takeWriteFailures() { return std::exchange(failures_, {}); }

std::vector<PlistFile::Written> Session::takeWrites() { return std::exchange(writes_, {}); }

std::vector<PlistFile::SetAside> Session::takeSetAsides() { return std::exchange(setAsides_, {}); }

}  // namespace vl::app
