#pragma once
// A row of a settings page: its properties from the resource list, the page
// it reports to (not owned) and the selectors that page handles it with.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/foundation/Value.h"

namespace vl {

class PSListController;

enum class PSCellType {
  Group,
  Link,
  LinkList,
  ListItem,
  Switch,
  Slider,
  Button,
  EditText,
  StaticText,
  TitleValue,
  Segment,
};

class PSSpecifier {
 public:
  PSSpecifier() = default;
  std::unique_ptr<PSSpecifier> clone() const { return std::make_unique<PSSpecifier>(*this); }

  // A row made in code, as the host's factory of that name does.
  static std::unique_ptr<PSSpecifier> preferenceSpecifierNamed(std::string name, PSListController* target,
                                                               std::string set, std::string get,
                                                               std::string detail, PSCellType cell,
                                                               std::string edit = {});

  const Dictionary& properties() const { return properties_; }
  const Value& propertyForKey(std::string_view key) const;
  void setProperty(Value value, std::string_view key);

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  // The row's "id", or its name when it has none.
  std::string identifier() const;

  PSCellType cellType() const { return cellType_; }
  void setCellType(PSCellType t) { cellType_ = t; }
  // "PSSwitchCell" -> Switch, and so on; nothing for an unknown name.
  static std::optional<PSCellType> cellTypeFromString(std::string_view s);
  static std::string_view cellTypeName(PSCellType t);

  PSListController* target() const { return target_; }
  void setTarget(PSListController* t) { target_ = t; }
  const std::string& setter() const { return setter_; }
  const std::string& getter() const { return getter_; }
  const std::string& action() const { return action_; }
  void setSetter(std::string s) { setter_ = std::move(s); }
  void setGetter(std::string s) { getter_ = std::move(s); }
  void setAction(std::string s) { action_ = std::move(s); }
  // The page class a link row opens; the cell class a row asks for.
  const std::string& detailControllerClass() const { return detail_; }
  void setDetailControllerClass(std::string s) { detail_ = std::move(s); }
  const std::string& cellClass() const { return cellClass_; }
  void setCellClass(std::string s) { cellClass_ = std::move(s); }

  // A list row's stored values and the titles shown for them.
  const Array& values() const { return values_; }
  const Array& titles() const { return titles_; }
  void setValues(Array values, Array titles) {
    values_ = std::move(values);
    titles_ = std::move(titles);
  }
  // The title shown for a value of a list row; the value itself when none matches.
  std::string titleForValue(const Value& value) const;

 private:
  Dictionary properties_;
  std::string name_;
  PSCellType cellType_ = PSCellType::StaticText;
  PSListController* target_ = nullptr;
  std::string setter_, getter_, action_, detail_, cellClass_;
  Array values_, titles_;
};

}  // namespace vl
