#include "root/VeluminePrefsListController.h"

#include <algorithm>
#include <memory>

#include "base/DeviceEnvironment.h"
#include "base/PaneConstants.h"
#include "host/foundation/Folder.h"
#include "host/foundation/FileSystem.h"
#include "host/foundation/Printable.h"
#include "host/ui/AlertView.h"
#include "host/ui/Application.h"
#include "host/ui/ComposeViewController.h"
#include "host/ui/Device.h"
#include "host/ui/Image.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

namespace vl {

namespace {

// Theme names come from the disk and end up in paths, in the settings file and
// on screen. A name is taken only when joining it keeps the path inside the
// themes folder and it shows as what it is: no "." or "..", no slash, valid
// UTF-8 without control, bidirectional or invisible characters.
bool isUsableThemeName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
  return isPlainText(name);
}

void presentFromKeyWindow(std::unique_ptr<ViewController> controller) {
  Window* window = Application::shared().keyWindow();
  // Without a key window or a root controller nothing is presented, and the controller is
  // destroyed when this function returns.
  if (ViewController* root = window ? window->rootViewController() : nullptr)
    root->presentViewController(std::move(controller), true);
}

void showError(std::string message) {
  auto alert = std::make_shared<AlertView>("Error", std::move(message), nullptr, std::optional<std::string>("OK"),
                                           std::vector<std::string>{});
  alert->show();
}

}  // namespace

const Selectors& VeluminePrefsListController::classSelectors() {
  static const Selectors table = [] {
    Selectors t(&DMVLPSListController::classSelectors());
    t.action("composeTweet", &VeluminePrefsListController::composeTweet);
    t.action("openEmailLink", &VeluminePrefsListController::openEmailLink);
    t.action("openTwitterLink", &VeluminePrefsListController::openTwitterLink);
    return t;
  }();
  return table;
}

std::string VeluminePrefsListController::deviceKind() {
  if (isPad) return "iPad";
  // The bounds follow the orientation; the phone's kind is its width held upright.
  const Rect screen = Screen::bounds();
  // A screen of 414 x 736 and the same one sideways, 736 x 414, both give 414. The comparison is
  // exact, so another width counts as "iPhone".
  return std::min(screen.width(), screen.height()) == 414 ? "iPhone6+" : "iPhone";
}

std::vector<std::string> VeluminePrefsListController::installedThemes(const std::string& kind) {
  std::vector<std::string> themes;
  const auto folder = Folder::openPath(FileSystem::real(kThemesFolder), false);
  if (!folder.ok()) return themes;  // no themes folder: no themes
  auto names = folder->list();
  if (!names.ok()) return themes;
  std::string path;
  for (std::string& name : *names) {
    if (name == ".AppleDouble" || !isUsableThemeName(name)) continue;
    // The device's folder inside a theme also proves the theme is a folder:
    // one lookup a theme, which is what a scan of thousands of themes costs.
    path.assign(name).append("/").append(kind);
    bool serves = folder->exists(path);
    // Only the "iPhone6+" kind has a second chance: a theme without that folder still serves if
    // its iPhone folder holds the 3x mask. The path is built anew from the name, which is why the
    // name is moved away only after both lookups.
    if (!serves && kind == "iPhone6+") serves = folder->exists(path.assign(name).append("/iPhone/Mask@3x.png"));
    if (serves) themes.push_back(std::move(name));
  }
  return themes;
}

SpecifierList& VeluminePrefsListController::specifiers() {
  // The list is built once, so a theme added later doesn't appear while this controller keeps its
  // list.
  if (_specifiers) return *_specifiers;

  const std::string heartPath = std::string(kBundleFolder) + "/heart.png";
  const bool heartReadable = Image::fromFile(FileSystem::real(heartPath)) != nullptr;
  navigationItem().setRightBarButtonItem(std::make_unique<BarButtonItem>(BarButtonItem::withImage(
      heartReadable ? heartPath : std::string(), BarButtonItemStyle::Plain, [this] { composeTweet(); })));

  _specifiers = loadSpecifiersFromPlistName("VeluminePrefs", this);

  Array themes;
  for (std::string& name : installedThemes(deviceKind())) themes.emplace_back(std::move(name));
  for (std::size_t position : {kLockThemeRow, kMusicThemeRow}) {
    // A list that lacks a choice row there is left as it is.
    if (position < _specifiers->size() && (*_specifiers)[position]->cellType() == PSCellType::LinkList)
      (*_specifiers)[position]->setValues(themes, themes);
  }

  if (PSSpecifier* copyright = specifierForID("copyright")) {
    if (const std::string* footer = copyright->propertyForKey("footerText").asString()) {
      std::string text;
      // Each '$' in the footer is replaced, so two of them give the version twice. The result goes
      // back into the stored row, which the early return above keeps from being processed again.
      for (char c : *footer) {
        if (c == '$')
          text += kVersionText;
        else
          text += c;
      }
      copyright->setProperty(Value(std::move(text)), "footerText");
    }
  }
  return *_specifiers;
}

void VeluminePrefsListController::viewWillDisappear(bool animated) {
  DMVLPSListController::viewWillDisappear(animated);
  const std::optional<Colour> hostTint = savedHostTint();
  // The bar and the window are both reset, each only if it exists. An empty tint is passed on as
  // it is and not replaced by a colour chosen here.
  if (NavigationController* nav = navigationController()) nav->navigationBar().setTintColor(hostTint);
  if (Window* window = Application::shared().keyWindow()) window->setTintColor(hostTint);
}

void VeluminePrefsListController::composeTweet() {
  if (!ComposeViewController::isAvailableForServiceType(ServiceTypeTwitter)) {
    showError("Unable to tweet at this time.");
    return;
  }
  auto composer = ComposeViewController::composeViewControllerForServiceType(ServiceTypeTwitter);
  composer->setInitialText(kPostText);
  presentFromKeyWindow(std::move(composer));
}

void VeluminePrefsListController::openEmailLink() {
  const std::string systemVersion = Device::systemVersion();
  const std::string machine = machineName();
  if (!MailComposeViewController::canSendMail()) {
    showError("You seem to be unable to send emails.");
    return;
  }
  auto mail = std::make_unique<MailComposeViewController>();
  // The delegate is what closes the mail screen: mailComposeController dismisses it whatever the
  // result. Without this line nothing here would do so.
  mail->setMailComposeDelegate(this);
  mail->setSubject(std::string("Velumine ") + kVersionText + " - " + machine + " : " + systemVersion);
  mail->setToRecipients({kSupportAddress});
  presentFromKeyWindow(std::move(mail));
}

void VeluminePrefsListController::mailComposeController(MailComposeViewController& controller, MailComposeResult,
                                                        const std::optional<std::string>&) {
  controller.dismissViewController(true);
}

void VeluminePrefsListController::openTwitterLink() {
  Application& app = Application::shared();
  // The second link is the fallback, opened without asking first.
  if (app.canOpenURL(kDeveloperProfileLink))
    app.openURL(kDeveloperProfileLink);
  else
    app.openURL(kDeveloperWebProfile);
}

}  // namespace vl
