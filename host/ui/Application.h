#pragma once
// The running application: its key window and the links it can open.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/ui/AlertView.h"
#include "host/ui/Device.h"
#include "host/ui/Image.h"
#include "host/ui/Window.h"

namespace vl {

class ScreenParts;

class Application {
 public:
  static Application& shared();

  Window* keyWindow() const { return keyWindow_.get(); }
  // Makes a new key window the size of the screen, replacing any other.
  Window& makeKeyWindow();
  // Turns the device: the screen's bounds follow, the key window and its
  // controllers take them, everything below follows by its autoresizing masks
  // and lays out again, as the platform does on rotation.
  void setOrientation(Orientation orientation);

  // Whether some app handles the link's scheme on this device.
  bool canOpenURL(const std::string& url) const;
  // Records the link as opened; false when nothing handles it. When the user
  // asked for it, a web link is also handed to the desktop's opener.
  bool openURL(const std::string& url);
  const std::vector<std::string>& openedURLs() const { return opened_; }
  void setOpensWebLinksOnDesktop(bool on) { webLinksOnDesktop_ = on; }
  bool opensWebLinksOnDesktop() const { return webLinksOnDesktop_; }
  // What became of the opened link at `index` on the desktop.
  enum class DesktopHandOff { None, Started, Failed };
  DesktopHandOff desktopHandOff(std::size_t index) const {
    return index < handOffs_.size() ? handOffs_[index] : DesktopHandOff::None;
  }

  // What is drawn over the pages without views (bars, dialogs, keyboards,
  // composers), for touches on the screen. The drawing side registers it once,
  // as it loads; it stays through `reset` and host environments. None: touches
  // reach only the pages.
  const ScreenParts* screenParts() const { return screenParts_; }
  void setScreenParts(const ScreenParts* parts) { screenParts_ = parts; }

  // A picture of a view as drawn now, kept to show what leaves the screen while
  // it moves away (a popped page, rows taken out). The drawing side registers it
  // as it loads, as it does the screen's parts. Pictures are taken only where the
  // screen is drawn as time passes (the simulator, scripts, which may take a
  // snapshot at any moment): commands that never draw, tests and fuzz targets
  // spend nothing on them. None: what leaves goes at once.
  using ViewPicture = std::function<std::shared_ptr<const Image>(View&)>;
  std::shared_ptr<const Image> pictureOf(View& view) const {
    return picture_ && drawsMotion_ ? picture_(view) : nullptr;
  }
  void setViewPicture(ViewPicture picture) { picture_ = std::move(picture); }
  void setDrawsMotion(bool on) { drawsMotion_ = on; }

  // Dialogs on screen, the frontmost last; shown dialogs are kept alive here.
  const std::vector<std::shared_ptr<AlertView>>& visibleAlerts() const { return alerts_; }
  AlertView* frontmostAlert() const { return alerts_.empty() ? nullptr : alerts_.back().get(); }
  void alertShown(std::shared_ptr<AlertView> alert) { alerts_.push_back(std::move(alert)); }
  void alertDismissed(AlertView* alert);
  // Drops every window and dialog (between sessions and tests).
  void reset();

  // Everything the application holds, set aside while a host environment
  // starts afresh and put back when it ends.
  struct State {
    std::unique_ptr<Window> keyWindow;
    std::vector<std::string> opened;
    std::vector<DesktopHandOff> handOffs;
    bool webLinksOnDesktop = false;
    std::vector<std::shared_ptr<AlertView>> alerts;
  };
  // Moves everything out, leaving the application as `reset` does.
  State takeState();
  // Drops what the application holds now and puts `state` back.
  void restoreState(State state);

 private:
  std::unique_ptr<Window> keyWindow_;
  std::vector<std::string> opened_;
  std::vector<DesktopHandOff> handOffs_;  // one per opened link
  bool webLinksOnDesktop_ = false;
  std::vector<std::shared_ptr<AlertView>> alerts_;
  const ScreenParts* screenParts_ = nullptr;
  ViewPicture picture_;
  bool drawsMotion_ = false;
};

}  // namespace vl
