#include "app/driver/Session.h"

#include <functional>
#include <set>

#include "app/device/DeviceRoot.h"
#include "host/foundation/FileSystem.h"
#include "host/foundation/OperationQueue.h"
#include "host/foundation/RunLoop.h"
#include "host/prefs/ClassRegistry.h"
#include "host/prefs/PSListItemsController.h"
#include "host/ui/Application.h"

namespace vl::app {

std::unique_ptr<Session> Session::open(const Options& options, std::string& error) {
  DeviceRoot::Report prepared;
  if (!DeviceRoot::prepare(options.root, {}, error, &prepared)) return nullptr;
  // The device must be set before the pane loads: it reads its flags once.
  Device::setCurrent(options.device);
  std::unique_ptr<Session> session(new Session);
  if (options.manualClock) {
    session->manualClock_ = std::make_unique<ManualClock>();
    Clock::install(session->manualClock_.get());
  }
  Session* raw = session.get();
  PlistFile::setFailureObserver([raw](const PlistFile::WriteResult& r) { raw->failures_.push_back(r); });

  Window& window = Application::shared().makeKeyWindow();
  window.setTintColor(kHostTint);
  auto navigation = std::make_unique<NavigationController>();
  session->navigation_ = navigation.get();
  window.setRootViewController(std::move(navigation));

  std::vector<BundleLoader::Entry> entries = BundleLoader::entries();
  const BundleLoader::Entry* mine = nullptr;
  for (const auto& e : entries)
    if (e.bundle == "VeluminePrefs") mine = &e;
  if (!mine) {
    error = "no entry list for the pane in " + FileSystem::real(BundleLoader::kEntriesFolder);
    return nullptr;
  }
  auto loaded = BundleLoader::load(*mine, error, [&](int fd, const std::string& path, std::string& why) {
    return DeviceRoot::isInstalledModule(fd, prepared.moduleHash, path, why);
  });
  if (!loaded) return nullptr;
  session->bundle_ = *loaded;
  return session;
}

Session::~Session() {
  PlistFile::setFailureObserver(nullptr);
  if (Window* w = Application::shared().keyWindow()) w->setRootViewController(nullptr);
  if (manualClock_) Clock::install(nullptr);
}

PSListController* Session::top() { return dynamic_cast<PSListController*>(navigation_->topViewController()); }

PSListController& Session::openRoot() {
  while (navigation_->topViewController()) navigation_->popViewController(false);
  auto page = ClassRegistry::shared().makePage(bundle_.entry.controller);
  PSListController* raw = page.get();
  raw->setTitle(bundle_.entry.label);
  navigation_->pushViewController(std::move(page), false);
  return *raw;
}

std::string Session::listNameOf(PSListController& page) {
  page.specifiers();
  return page.loadedListName();
}

PSListController* Session::openRow(PSListController& page, PSSpecifier& row) {
  std::string cls = row.detailControllerClass();
  if (row.cellType() == PSCellType::LinkList && cls.empty()) cls = "PSListItemsController";
  if (cls.empty()) return nullptr;
  auto next = ClassRegistry::shared().makePage(cls);
  if (!next) return nullptr;
  next->setSpecifier(row.clone());
  next->setParentController(&page);
  if (!row.name().empty()) next->setTitle(row.name());
  PSListController* raw = next.get();
  navigation_->pushViewController(std::move(next), true);
  return raw;
}

void Session::goBack() {
  if (navigation_->viewControllers().size() > 1) navigation_->popViewController(true);
}

namespace {
bool matches(PSListController& page, const std::string& name) {
  return page.className() == name || Session::listNameOf(page) == name;
}
}  // namespace

PSListController* Session::openPage(const std::string& name) {
  PSListController& root = openRoot();
  if (matches(root, name)) return &root;
  std::set<std::string> visited{std::string(root.className())};
  // Depth first along link rows, as a user would tap through.
  std::function<PSListController*(PSListController&, int)> search = [&](PSListController& page, int depth) -> PSListController* {
    if (depth > 4) return nullptr;
    std::vector<PSSpecifier*> links;
    for (auto& row : page.specifiers())
      if (row->cellType() == PSCellType::Link && !row->detailControllerClass().empty()) links.push_back(row.get());
    for (PSSpecifier* row : links) {
      if (visited.count(row->detailControllerClass()) && row->detailControllerClass() != name) continue;
      visited.insert(row->detailControllerClass());
      PSListController* next = openRow(page, *row);
      if (!next) continue;
      if (matches(*next, name)) return next;
      if (PSListController* found = search(*next, depth + 1)) return found;
      goBack();
    }
    return nullptr;
  };
  return search(root, 0);
}

std::vector<std::string> Session::pageNames() {
  std::vector<std::string> names;
  PSListController& root = openRoot();
  std::set<std::string> visited;
  std::function<void(PSListController&, int)> walk = [&](PSListController& page, int depth) {
    std::string cls(page.className());
    if (!visited.insert(cls).second || depth > 4) return;
    std::string list = listNameOf(page);
    names.push_back(list.empty() ? cls : list + " (" + cls + ")");
    std::vector<PSSpecifier*> links;
    for (auto& row : page.specifiers())
      if (row->cellType() == PSCellType::Link && !row->detailControllerClass().empty()) links.push_back(row.get());
    for (PSSpecifier* row : links) {
      if (visited.count(row->detailControllerClass())) continue;
      if (PSListController* next = openRow(page, *row)) {
        walk(*next, depth + 1);
        goBack();
      }
    }
  };
  walk(root, 0);
  return names;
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

std::vector<PlistFile::WriteResult> Session::takeWriteFailures() { return std::exchange(failures_, {}); }

}  // namespace vl::app
