#pragma once
// Opens the pane's first page (the one its entry list names), then every page
// its link rows lead to, as a user tapping through every row would, and hands
// each page to `visit` with its table shown and every row's value read.

#include <functional>
#include <set>
#include <string>

#include "host/foundation/PlistFile.h"
#include "host/prefs/ClassRegistry.h"
#include "host/prefs/PSListController.h"
#include "host/prefs/TableView.h"
#include "host/ui/NavigationController.h"

namespace vl::test {

class PaneTour {
 public:
  using Visit = std::function<void(PSListController&)>;

  PaneTour(NavigationController& navigation, std::string bundlePath)
      : navigation_(navigation), bundlePath_(std::move(bundlePath)) {}

  // The first page's class, from the entry list beside the bundle's lists.
  static std::string firstPageClass(const std::string& entryList) {
    Value entry = Value(PlistFile::read(entryList).value())["entry"];
    const std::string* detail = entry["detail"].asString();
    return detail ? *detail : std::string();
  }

  // Returns the number of pages visited.
  int run(const std::string& firstClass, const Visit& visit) {
    visited_.clear();
    pages_ = 0;
    open(firstClass, nullptr, visit, 0);
    return pages_;
  }

 private:
  void open(const std::string& cls, PSSpecifier* from, const Visit& visit, int depth) {
    if (depth > 5 || !visited_.insert(cls + (from ? "/" + from->identifier() : "")).second) return;
    auto page = ClassRegistry::shared().makePage(cls);
    if (!page) return;
    page->setBundlePath(bundlePath_);
    PSListController* below = dynamic_cast<PSListController*>(navigation_.topViewController());
    if (from) page->setSpecifier(from->clone());
    if (below) page->setParentController(below);
    if (from && !from->name().empty()) page->setTitle(from->name());
    PSListController* raw = page.get();
    navigation_.pushViewController(std::move(page), false);
    ++pages_;
    raw->table().reloadData();
    for (auto& row : raw->specifiers()) raw->valueForSpecifier(*row);
    visit(*raw);
    // Rows may change under the visit: collect the links first.
    std::vector<std::unique_ptr<PSSpecifier>> links;
    for (auto& row : raw->specifiers()) {
      bool list = row->cellType() == PSCellType::LinkList;
      if ((row->cellType() == PSCellType::Link && !row->detailControllerClass().empty()) || list)
        links.push_back(row->clone());
    }
    for (auto& link : links) {
      std::string next = link->detailControllerClass();
      if (next.empty()) next = "PSListItemsController";
      open(next, link.get(), visit, depth + 1);
    }
    navigation_.popViewController(false);
  }

  NavigationController& navigation_;
  std::string bundlePath_;
  std::set<std::string> visited_;
  int pages_ = 0;
};

}  // namespace vl::test
