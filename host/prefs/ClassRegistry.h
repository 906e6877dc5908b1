#pragma once
// Pages and cells are created by class name, as resource lists and entry lists
// name them. The host registers its own classes; a bundle registers its classes
// while it loads, and pages made from them find their resource lists in it.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

class PSListController;
class PSTableCell;
class PSSpecifier;

class ClassRegistry {
 public:
  using PageFactory = std::function<std::unique_ptr<PSListController>()>;
  // May return no cell, as a refusing initialiser does.
  using CellFactory =
      std::function<std::unique_ptr<PSTableCell>(int style, std::string reuseIdentifier, PSSpecifier*)>;

  static ClassRegistry& shared();

  template <class T>
  void registerPage(std::string name) {
    registerPage(std::move(name), [] { return std::make_unique<T>(); });
  }
  template <class T>
  void registerCell(std::string name) {
    registerCell(std::move(name), [](int style, std::string reuse, PSSpecifier* s) {
      return std::unique_ptr<PSTableCell>(T::make(style, std::move(reuse), s));
    });
  }
  void registerPage(std::string name, PageFactory factory);
  void registerCell(std::string name, CellFactory factory);

  // A new page of the class, its bundle path set; none for an unknown class.
  std::unique_ptr<PSListController> makePage(std::string_view name) const;
  std::unique_ptr<PSTableCell> makeCell(std::string_view name, int style, std::string reuseIdentifier,
                                        PSSpecifier* specifier) const;
  bool hasPage(std::string_view name) const { return pages_.count(name) > 0; }
  bool hasCell(std::string_view name) const { return cells_.count(name) > 0; }
  std::vector<std::string> pageNames() const;

  // Classes registered from now on belong to the bundle at this real path.
  void setLoadingBundle(std::string path) { loadingBundle_ = std::move(path); }
  std::string bundleOf(std::string_view pageName) const;

 private:
  ClassRegistry();
  struct PageEntry {
    PageFactory factory;
    std::string bundle;
  };
  std::map<std::string, PageEntry, std::less<>> pages_;
  std::map<std::string, CellFactory, std::less<>> cells_;
  std::string loadingBundle_;
};

}  // namespace vl
