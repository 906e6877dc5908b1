/*
 * Turns a page's property list into row objects: load reads the file and hands each dictionary
 * among its "items" to rowFromItem, keeping their order. The rows are owned by the returned list
 * and only point to the target page.
 */
#include "host/prefs/ResourceList.h"

#include "host/foundation/PlistFile.h"

namespace vl {

namespace {
// A value of another type counts as missing, so a numeric "label" gives the fallback.
std::string stringOr(const Dictionary& d, std::string_view key, std::string fallback = {}) {
  auto it = d.find(key);
  if (it != d.end())
    if (const std::string* s = it->second.asString()) return *s;
  return fallback;
}
}  // namespace

std::unique_ptr<PSSpecifier> ResourceList::rowFromItem(const Dictionary& item, PSListController* target) {
  auto row = std::make_unique<PSSpecifier>();
  // Every entry stays readable as a property, including those that also fill a field below. Keys
  // with no field of their own, such as "min" or "footerText", reach cells and the table only this
  // way.
  for (const auto& [k, v] : item) row->setProperty(v, k);
  row->setName(stringOr(item, "label"));
  row->setTarget(target);
  row->setCellType(PSSpecifier::cellTypeFromString(stringOr(item, "cell")).value_or(PSCellType::StaticText));
  row->setSetter(stringOr(item, "set"));
  row->setGetter(stringOr(item, "get"));
  row->setAction(stringOr(item, "action"));
  row->setDetailControllerClass(stringOr(item, "detail"));
  row->setCellClass(stringOr(item, "cellClass"));
  // These refer into the row's own properties, so the arrays are copied before being moved into
  // the row. Without "validTitles" the values serve as their own titles.
  const Value& values = row->propertyForKey("validValues");
  const Value& titles = row->propertyForKey("validTitles");
  if (values.asArray()) {
    Array v = *values.asArray();
    Array t = titles.asArray() ? *titles.asArray() : v;
    row->setValues(std::move(v), std::move(t));
  }
  return row;
}

std::optional<ResourceList::Loaded> ResourceList::load(const std::string& bundlePath, std::string_view name,
                                                       PSListController* target) {
  // The name must be a plain file name inside the bundle, so a slash is refused.
  if (name.find('/') != std::string_view::npos || name.empty()) return std::nullopt;
  Result<Dictionary> file = PlistFile::read(bundlePath + "/" + std::string(name) + ".plist");
  if (!file.ok()) return std::nullopt;
  Loaded loaded;
  loaded.title = stringOr(*file, "title");
  auto items = file->find("items");
  // A readable file without an "items" array is still a page, with its title and no rows; only an
  // unreadable one gives none.
  if (items == file->end() || !items->second.asArray()) return loaded;
  for (const Value& item : *items->second.asArray())
    if (const Dictionary* d = item.asDictionary()) loaded.rows.push_back(rowFromItem(*d, target));
  return loaded;
}

}  // namespace vl
