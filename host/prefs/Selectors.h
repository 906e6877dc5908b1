#pragma once
// Handlers that resource lists name by selector string ("setArtworkAsWall:specifier:",
// "openEmailLink"), mapped to the members of a page class. Each page class
// keeps one table whose parent is its base class's table; a lookup walks up.
// Members may be virtual, so a subclass that overrides one needs no entry.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "host/foundation/Assert.h"
#include "host/foundation/Value.h"

namespace vl {

class PSListController;
class PSSpecifier;

class Selectors {
 public:
  using Setter = std::function<void(PSListController&, const Value&, PSSpecifier&)>;
  using Getter = std::function<Value(PSListController&, PSSpecifier&)>;
  using Action = std::function<void(PSListController&)>;

  explicit Selectors(const Selectors* inherited = nullptr) : inherited_(inherited) {}

  template <class T>
  Selectors& setter(std::string selector, void (T::*member)(const Value&, PSSpecifier&)) {
    setters_[std::move(selector)] = [member](PSListController& self, const Value& v, PSSpecifier& s) {
      (as<T>(self).*member)(v, s);
    };
    return *this;
  }
  template <class T>
  Selectors& getter(std::string selector, Value (T::*member)(PSSpecifier&)) {
    getters_[std::move(selector)] = [member](PSListController& self, PSSpecifier& s) {
      return (as<T>(self).*member)(s);
    };
    return *this;
  }
  template <class T>
  Selectors& action(std::string selector, void (T::*member)()) {
    actions_[std::move(selector)] = [member](PSListController& self) { (as<T>(self).*member)(); };
    return *this;
  }

  const Setter* findSetter(std::string_view selector) const { return find(&Selectors::setters_, selector); }
  const Getter* findGetter(std::string_view selector) const { return find(&Selectors::getters_, selector); }
  const Action* findAction(std::string_view selector) const { return find(&Selectors::actions_, selector); }

 private:
  // A table is chained only below its own class's table, so a handler always
  // reaches a page of its class; a page of another class is a wiring mistake.
  template <class T>
  static T& as(PSListController& self) {
    VL_ASSERT(dynamic_cast<T*>(&self), "a selector's handler called on a page of another class");
    return static_cast<T&>(self);
  }

  template <class Map>
  const typename Map::mapped_type* find(Map Selectors::*map, std::string_view selector) const {
    for (const Selectors* t = this; t; t = t->inherited_) {
      auto it = (t->*map).find(selector);
      if (it != (t->*map).end()) return &it->second;
    }
    return nullptr;
  }

  const Selectors* inherited_;
  std::map<std::string, Setter, std::less<>> setters_;
  std::map<std::string, Getter, std::less<>> getters_;
  std::map<std::string, Action, std::less<>> actions_;
};

}  // namespace vl
