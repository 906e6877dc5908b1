#pragma once
// The pane's first page: the rows of "VeluminePrefs", a heart button that
// offers a post about the pane, both theme choices filled with the themes
// installed for this kind of device, and the version in the footer. Its
// support rows reach the developer by mail or on the web.

#include <optional>
#include <string>
#include <vector>

#include "base/DMVLPSListController.h"
#include "host/ui/MailComposeViewController.h"

namespace vl {

class VeluminePrefsListController : public DMVLPSListController, public MailComposeViewControllerDelegate {
 public:
  // Positions of the two theme-choice rows in "VeluminePrefs".
  static constexpr std::size_t kLockThemeRow = 2;
  static constexpr std::size_t kMusicThemeRow = 6;

  std::string_view className() const override { return "VeluminePrefsListController"; }
  static const Selectors& classSelectors();
  const Selectors& selectors() const override { return classSelectors(); }

  SpecifierList& specifiers() override;
  void viewWillDisappear(bool animated) override;

  // The heart button.
  void composeTweet();
  // The support rows.
  void openEmailLink();
  void openTwitterLink();
  void mailComposeController(MailComposeViewController& controller, MailComposeResult didFinishWithResult,
                             const std::optional<std::string>& error) override;

  // "iPad", "iPhone6+" or "iPhone".
  static std::string deviceKind();
  // The names of the themes folder's entries that are themes for `deviceKind`, in listing order.
  static std::vector<std::string> installedThemes(const std::string& deviceKind);
};

}  // namespace vl
