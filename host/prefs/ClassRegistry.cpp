/*
 * Maps class names to the factories that build pages and cells. The constructor adds the host's
 * own classes, and later registrations go through the same two methods. A page entry also keeps
 * the bundle path that was current when it was registered, and `makePage` hands that path to each
 * page it builds; cell entries keep no bundle.
 */
#include "host/prefs/ClassRegistry.h"

#include "host/prefs/PSListController.h"
#include "host/prefs/PSListItemsController.h"
#include "host/prefs/PSSliderTableCell.h"
#include "host/prefs/PSSwitchTableCell.h"
#include "host/prefs/PSTableCell.h"

namespace vl {

// Built on the first call, so a module registering from its load-time initialiser finds the host's
// classes already in place.
ClassRegistry& ClassRegistry::shared() {
  static ClassRegistry registry;
  return registry;
}

ClassRegistry::ClassRegistry() {
  // `loadingBundle_` is still empty here, so the host's own pages get an empty bundle path.
  registerPage("PSListController", [] { return std::make_unique<PSListController>(); });
  registerPage("PSListItemsController", [] { return std::make_unique<PSListItemsController>(); });
  registerCell("PSTableCell", [](int style, std::string reuse, PSSpecifier* s) {
    return std::make_unique<PSTableCell>(style, std::move(reuse), s);
  });
  registerCell("PSSwitchTableCell", [](int style, std::string reuse, PSSpecifier* s) {
    return std::make_unique<PSSwitchTableCell>(style, std::move(reuse), s);
  });
  registerCell("PSSliderTableCell", [](int style, std::string reuse, PSSpecifier* s) {
    return std::make_unique<PSSliderTableCell>(style, std::move(reuse), s);
  });
}

// Registering a name again replaces both its factory and its bundle.
void ClassRegistry::registerPage(std::string name, PageFactory factory) {
  pages_[std::move(name)] = {std::move(factory), loadingBundle_};
}

void ClassRegistry::registerCell(std::string name, CellFactory factory) {
  cells_[std::move(name)] = std::move(factory);
}

std::unique_ptr<PSListController> ClassRegistry::makePage(std::string_view name) const {
  auto it = pages_.find(name);
  if (it == pages_.end()) return nullptr;
  auto page = it->second.factory();
  // Set after construction, so a page's constructor cannot yet rely on its bundle path.
  if (page) page->setBundlePath(it->second.bundle);
  return page;
}

std::unique_ptr<PSTableCell> ClassRegistry::makeCell(std::string_view name, int style,
                                                     std::string reuseIdentifier,
                                                     PSSpecifier* specifier) const {
  auto it = cells_.find(name);
  if (it == cells_.end()) return nullptr;
  return it->second(style, std::move(reuseIdentifier), specifier);
}

std::vector<std::string> ClassRegistry::pageNames() const {
  std::vector<std::string> names;
  for (const auto& [name, entry] : pages_) names.push_back(name);
  return names;
}

// Empty both for an unknown class and for one registered while no bundle was loading.
std::string ClassRegistry::bundleOf(std::string_view pageName) const {
  auto it = pages_.find(pageName);
  return it == pages_.end() ? std::string() : it->second.bundle;
}

}  // namespace vl
