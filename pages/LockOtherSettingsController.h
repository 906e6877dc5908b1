#pragma once
// Further lock-screen settings: the rows of "LockOtherPrefs" that make sense
// for the stored values. The switches slide dependent rows in and out at
// once; the two main ones also rebuild the page 0.3 s later from the file.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "pages/OtherSettingsController.h"

namespace vl {

class LockOtherSettingsController : public OtherSettingsController {
 public:
  // Positions in "LockOtherPrefs" that the page relies on.
  static constexpr std::size_t kOlderSystemsRow = 1;
  static constexpr std::size_t kKeepColoursRow = 6;
  static constexpr std::size_t kBackgroundModeRow = 8;
  static constexpr std::size_t kNoBlurRow = 9;
  static constexpr std::size_t kColourGroupRow = 10;  // its rows are 11 and 12
  static constexpr std::size_t kControlBlendingRow = 13;

  std::string_view className() const override { return "LockOtherSettingsController"; }
  static const Selectors& classSelectors();
  const Selectors& selectors() const override { return classSelectors(); }

  SpecifierList& specifiers() override;
  // The row for older systems, on 8.1 and later: shown below 8.1.
  std::optional<SystemVersions> hiddenBySystemVersion(std::string_view rowId) override;

  void setUseArtworkColours(const Value& value, PSSpecifier& specifier) override;
  void setArtworkAsWall(const Value& value, PSSpecifier& specifier) override;
  void setKeepColoursForNotifications(const Value& value, PSSpecifier& specifier);
  void setBackgroundMode(const Value& value, PSSpecifier& specifier);

 private:
  std::unique_ptr<PSSpecifier> copyOf(std::size_t position);
  void appendCopies(std::initializer_list<std::size_t> positions);
  // The row's value as a whole number; absent reads 0.
  std::int32_t readBackgroundMode(PSSpecifier* row);
};

}  // namespace vl
