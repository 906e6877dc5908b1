#include "host/ui/MailComposeViewController.h"

#include <set>

#include "host/ui/Device.h"

namespace vl {

namespace {
std::set<MailComposeViewController*>& liveComposers() {
  // Never destroyed: dialogs and composers the application still holds at
  // exit unregister after other statics are gone.
  static auto* composers = new std::set<MailComposeViewController*>;
  return *composers;
}
}  // namespace

MailComposeViewControllerDelegate::~MailComposeViewControllerDelegate() {
  for (MailComposeViewController* c : liveComposers())
    if (c->mailComposeDelegate() == this) c->setMailComposeDelegate(nullptr);
}

MailComposeViewController::MailComposeViewController() { liveComposers().insert(this); }
MailComposeViewController::~MailComposeViewController() { liveComposers().erase(this); }

bool MailComposeViewController::canSendMail() { return Device::current().canSendMail; }

std::string MailComposeViewController::summary() const {
  std::string to;
  for (const auto& r : to_) to += (to.empty() ? "" : ", ") + r;
  std::string s = "to: " + to + ", subject: \"" + subject_ + "\"";
  if (!body_.empty()) s += ", body: \"" + body_ + "\"";
  return s;
}

void MailComposeViewController::finish(MailComposeResult result, std::optional<std::string> error) {
  if (MailComposeViewControllerDelegate* d = delegate_) d->mailComposeController(*this, result, error);
}

}  // namespace vl
