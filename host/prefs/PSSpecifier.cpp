/*
 * Holds what a settings row knows about itself, filled either by preferenceSpecifierNamed or by
 * ResourceList. Properties sit in a dictionary where an absent key and a none value mean the same.
 * The name, cell type and selectors are separate fields, so changing a property later does not
 * change them. Cells use titleForValue to turn a stored value into the text the user sees.
 */
#include "host/prefs/PSSpecifier.h"

#include <array>
#include <utility>

namespace vl {

namespace {
// Read in both directions, by cellTypeFromString and cellTypeName, so each name and each type may
// stand here only once. The size is part of the type and must grow with a new entry.
constexpr std::array<std::pair<std::string_view, PSCellType>, 11> kCellNames{{
    {"PSGroupCell", PSCellType::Group},
    {"PSLinkCell", PSCellType::Link},
    {"PSLinkListCell", PSCellType::LinkList},
    {"PSListItemCell", PSCellType::ListItem},
    {"PSSwitchCell", PSCellType::Switch},
    {"PSSliderCell", PSCellType::Slider},
    {"PSButtonCell", PSCellType::Button},
    {"PSEditTextCell", PSCellType::EditText},
    {"PSStaticTextCell", PSCellType::StaticText},
    {"PSTitleValueCell", PSCellType::TitleValue},
    {"PSSegmentCell", PSCellType::Segment},
}};
}  // namespace

std::unique_ptr<PSSpecifier> PSSpecifier::preferenceSpecifierNamed(std::string name, PSListController* target,
                                                                   std::string set, std::string get,
                                                                   std::string detail, PSCellType cell,
                                                                   std::string) {
  auto s = std::make_unique<PSSpecifier>();
  // Copied here because the next line moves the name into "label".
  s->name_ = name;
  s->properties_["label"] = Value(std::move(name));
  s->target_ = target;
  s->setter_ = std::move(set);
  s->getter_ = std::move(get);
  s->detail_ = std::move(detail);
  s->cellType_ = cell;
  return s;
}

// A missing key gives a reference to one shared none value, so callers can chain asString() or
// isNone() without a check. A reference to a found value lasts only until that property is
// removed.
const Value& PSSpecifier::propertyForKey(std::string_view key) const {
  static const Value none;
  auto it = properties_.find(key);
  return it == properties_.end() ? none : it->second;
}

void PSSpecifier::setProperty(Value value, std::string_view key) {
  if (value.isNone())
    properties_.erase(std::string(key));
  else
    properties_.insert_or_assign(std::string(key), std::move(value));
}

std::string PSSpecifier::identifier() const {
  if (const std::string* id = propertyForKey("id").asString()) return *id;
  return name_;
}

std::optional<PSCellType> PSSpecifier::cellTypeFromString(std::string_view s) {
  for (auto& [name, type] : kCellNames)
    if (name == s) return type;
  return std::nullopt;
}

std::string_view PSSpecifier::cellTypeName(PSCellType t) {
  for (auto& [name, type] : kCellNames)
    if (type == t) return name;
  return "PSStaticTextCell";
}

// Values and titles pair up by index, and the shorter list ends the search. Numbers also match
// across kinds: with values 0, 1, 2 and titles "Off", "Low", "High", a stored 1.0 gives "Low". An
// unmatched 7 is shown as itself, and none as empty text.
std::string PSSpecifier::titleForValue(const Value& value) const {
  for (std::size_t i = 0; i < values_.size() && i < titles_.size(); ++i) {
    bool same = values_[i] == value ||
                (values_[i].isNumber() && value.isNumber() && values_[i].doubleValue() == value.doubleValue());
    if (same) {
      if (const std::string* t = titles_[i].asString()) return *t;
      return titles_[i].describe();
    }
  }
  if (const std::string* s = value.asString()) return *s;
  return value.isNone() ? std::string() : value.describe();
}

}  // namespace vl
