/*
 * Describes the composed mail as text and passes the user's result to the delegate, if there is
 * one.
 */
#include "host/ui/MailComposeViewController.h"

#include "host/ui/Device.h"

namespace vl {

bool MailComposeViewController::canSendMail() { return Device::current().canSendMail; }

std::string MailComposeViewController::summary() const {
  std::string to;
  for (const auto& r : to_) to += (to.empty() ? "" : ", ") + r;
  std::string s = "to: " + to + ", subject: \"" + subject_ + "\"";
  if (!body_.empty()) s += ", body: \"" + body_ + "\"";
  return s;
}

// `error` is held by value, so it outlives a composer the delegate destroys; touch no member after
// the call.
void MailComposeViewController::finish(MailComposeResult result, std::optional<std::string> error) {
  if (MailComposeViewControllerDelegate* d = delegate_.get()) d->mailComposeController(*this, result, error);
}

}  // namespace vl
