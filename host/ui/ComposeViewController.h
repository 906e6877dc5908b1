#pragma once
// The post composer of a social service. On this platform it only holds the
// text it was given, so the host can report it; whether a service is
// available comes from the device profile.

#include <memory>
#include <string>
#include <string_view>

#include "host/ui/ViewController.h"

namespace vl {

inline constexpr std::string_view ServiceTypeTwitter = "com.apple.social.twitter";

class ComposeViewController : public ViewController {
 public:
  explicit ComposeViewController(std::string serviceType) : serviceType_(std::move(serviceType)) {}
  std::string_view className() const override { return "ComposeViewController"; }
  // "service: ..., text: "..."".
  std::string summary() const override;

  static bool isAvailableForServiceType(std::string_view serviceType);
  // None when the service is not available.
  static std::unique_ptr<ComposeViewController> composeViewControllerForServiceType(std::string_view serviceType);

  const std::string& serviceType() const { return serviceType_; }
  const std::string& initialText() const { return text_; }
  void setInitialText(std::string text) { text_ = std::move(text); }

 private:
  std::string serviceType_;
  std::string text_;
};

}  // namespace vl
