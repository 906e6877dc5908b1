#pragma once
// The running application: its key window and the links it can open.

#include <memory>
#include <string>
#include <vector>

#include "host/ui/Window.h"

namespace vl {

class Application {
 public:
  static Application& shared();

  Window* keyWindow() const { return keyWindow_.get(); }
  // Makes a new key window the size of the screen, replacing any other.
  Window& makeKeyWindow();

  // Whether some app handles the link's scheme on this device.
  bool canOpenURL(const std::string& url) const;
  // Records the link as opened; false when nothing handles it.
  bool openURL(const std::string& url);
  const std::vector<std::string>& openedURLs() const { return opened_; }

 private:
  std::unique_ptr<Window> keyWindow_;
  std::vector<std::string> opened_;
};

}  // namespace vl
