/*
 * Offers a composer for a single known service, and only while the device profile allows posting;
 * for anything else the factory returns null. The summary quotes the text as it stands, without
 * escaping.
 */
#include "host/ui/ComposeViewController.h"

#include "host/ui/Device.h"

namespace vl {

bool ComposeViewController::isAvailableForServiceType(std::string_view serviceType) {
  return serviceType == ServiceTypeTwitter && Device::current().canPost;
}

std::unique_ptr<ComposeViewController> ComposeViewController::composeViewControllerForServiceType(
    std::string_view serviceType) {
  if (!isAvailableForServiceType(serviceType)) return nullptr;
  return std::make_unique<ComposeViewController>(std::string(serviceType));
}

std::string ComposeViewController::summary() const {
  return "service: " + serviceType_ + ", text: \"" + text_ + "\"";
}

}  // namespace vl
