/*
 * Holds the key window, the dialogs on screen and the record of opened links for the one shared
 * application. Turning the device pushes the new screen size into the dialogs' accessories, the
 * window and its root controller. The whole state can be dropped, or moved out and later put back.
 */
#include "host/ui/Application.h"

#include <algorithm>

#include "host/ui/DesktopOpener.h"
#include "host/ui/Device.h"
#include "host/ui/Screen.h"
#include "host/ui/TextField.h"

namespace vl {

Application& Application::shared() {
  static Application app;
  return app;
}

Window& Application::makeKeyWindow() {
  keyWindow_ = std::make_unique<Window>(Screen::bounds());
  return *keyWindow_;
}

void Application::setOrientation(Orientation orientation) {
  if (Device::orientation() == orientation) return;
  Device::setOrientation(orientation);
  // Read after the device has turned, so these are the new bounds.
  const Rect screen = Screen::bounds();
  // The keyboard lays a field's accessory across the screen, whatever it was made with.
  for (const auto& alert : alerts_)
    for (std::size_t i = 0; TextField* field = alert->textFieldAtIndex(i); ++i)
      if (View* accessory = field->inputAccessoryView()) {
        // Only the width changes; the accessory keeps its position and height.
        Rect f = accessory->frame();
        accessory->setFrame({f.x(), f.y(), screen.width(), f.height()});
        accessory->layoutIfNeeded();
      }
  if (!keyWindow_) return;
  keyWindow_->setFrame(screen);
  keyWindow_->layoutIfNeeded();
  if (ViewController* root = keyWindow_->rootViewController()) root->rotateView(screen);
}

void Application::alertDismissed(AlertView* alert) {
  // Kept alive until this call returns: the caller is the dialog itself.
  std::shared_ptr<AlertView> keep;
  for (auto it = alerts_.begin(); it != alerts_.end(); ++it)
    if (it->get() == alert) {
      // Without this reference, erase() could destroy the dialog while its own dismiss() is still
      // running.
      keep = *it;
      alerts_.erase(it);
      break;
    }
}

void Application::reset() {
  // The dialogs are destroyed from a local list, so anything their destructors call here finds
  // alerts_ already empty.
  auto alerts = std::move(alerts_);
  alerts_.clear();
  alerts.clear();
  keyWindow_.reset();
  opened_.clear();
  handOffs_.clear();
  webLinksOnDesktop_ = false;
}

Application::State Application::takeState() {
  State state{std::move(keyWindow_), std::move(opened_), std::move(handOffs_), webLinksOnDesktop_, std::move(alerts_)};
  // A moved-from vector has no promised contents, so each one is cleared explicitly.
  keyWindow_.reset();
  opened_.clear();
  handOffs_.clear();
  webLinksOnDesktop_ = false;
  alerts_.clear();
  return state;
}

void Application::restoreState(State state) {
  // The registered screen parts are not in State, so they stay as they are across both calls.
  reset();
  keyWindow_ = std::move(state.keyWindow);
  opened_ = std::move(state.opened);
  handOffs_ = std::move(state.handOffs);
  webLinksOnDesktop_ = state.webLinksOnDesktop;
  alerts_ = std::move(state.alerts);
}

bool Application::canOpenURL(const std::string& url) const {
  auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  return Device::current().openableSchemes.count(url.substr(0, colon)) > 0;
}

bool Application::openURL(const std::string& url) {
  if (!canOpenURL(url)) return false;
  opened_.push_back(url);
  DesktopHandOff handOff = DesktopHandOff::None;
  if (webLinksOnDesktop_ && DesktopOpener::isWebLink(url))
    handOff = DesktopOpener::open(url) > 0 ? DesktopHandOff::Started : DesktopHandOff::Failed;
  // Pushed for each opened link, even when nothing was handed over, so that both lists share an
  // index. A failed hand-off still counts as opened.
  handOffs_.push_back(handOff);
  return true;
}

}  // namespace vl
