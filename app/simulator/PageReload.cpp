/*
 * Records class, row and scroll offset of the open list pages, cuts the stack back, then replays
 * the record from the bottom up. The record holds copies, as popping may destroy the pages it came
 * from. The first step that fails ends the replay.
 */
#include "app/simulator/PageReload.h"

#include <string>
#include <vector>

#include "host/prefs/TableView.h"

namespace vl::app {

std::size_t reopenPages(NavigationController& navigation, std::size_t from,
                        const std::function<PSListController&()>& openRoot) {
  struct Opened {
    std::string className, rowID;
    Point offset;
  };
  std::vector<Opened> path;
  const auto& stack = navigation.viewControllers();
  for (std::size_t i = from; i < stack.size(); ++i) {
    auto* page = dynamic_cast<PSListController*>(stack[i].get());
    // A page of another kind ends the record, yet it and those above it are still popped if
    // anything was recorded.
    if (!page) break;
    path.push_back({std::string(page->className()), page->specifier() ? page->specifier()->identifier() : "",
                    page->table().contentOffset()});
  }
  if (path.empty()) return stack.size();
  while (navigation.viewControllers().size() > from) navigation.popViewController(false);

  const auto keepOffset = [](PSListController& page, Point offset) {
    page.view().layoutIfNeeded();
    page.table().setContentOffset(offset);
  };
  std::size_t next = 0;
  if (from == 0) {
    keepOffset(openRoot(), path[0].offset);
    next = 1;
  }
  for (; next < path.size(); ++next) {
    auto* below = dynamic_cast<PSListController*>(navigation.topViewController());
    PSSpecifier* row = below ? below->specifierForID(path[next].rowID) : nullptr;
    PSListController* page = row ? below->openDetailForSpecifier(*row, false) : nullptr;
    if (!page) break;
    // The row has already pushed this page, so one of the wrong class must be popped again.
    if (page->className() != path[next].className) {
      navigation.popViewController(false);
      break;
    }
    keepOffset(*page, path[next].offset);
  }
  return navigation.viewControllers().size();
}

}  // namespace vl::app
