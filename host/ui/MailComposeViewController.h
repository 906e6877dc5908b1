#pragma once
// The mail composer: a screen the user fills in and sends. On this platform it
// only holds what it was given, so the host can report it, and tells its
// delegate when the user finishes. Whether the device can send mail comes
// from the device profile.

#include <optional>
#include <string>
#include <vector>

#include "host/ui/ViewController.h"
#include "host/ui/WeakDelegate.h"

namespace vl {

class MailComposeViewController;

enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

// Told when the user finishes; a delegate that goes away is forgotten by every composer.
class MailComposeViewControllerDelegate : public WeakDelegate<MailComposeViewControllerDelegate>::Target {
 public:
  virtual ~MailComposeViewControllerDelegate() = default;
  virtual void mailComposeController(MailComposeViewController& controller, MailComposeResult didFinishWithResult,
                                     const std::optional<std::string>& error) = 0;
};

class MailComposeViewController : public ViewController {
 public:
  std::string_view className() const override { return "MailComposeViewController"; }
  // "to: a@b, subject: "..."" and a body line when there is one.
  std::string summary() const override;

  static bool canSendMail();

  MailComposeViewControllerDelegate* mailComposeDelegate() const { return delegate_.get(); }
  void setMailComposeDelegate(MailComposeViewControllerDelegate* d) { delegate_ = d; }
  const std::string& subject() const { return subject_; }
  void setSubject(std::string s) { subject_ = std::move(s); }
  const std::vector<std::string>& toRecipients() const { return to_; }
  void setToRecipients(std::vector<std::string> to) { to_ = std::move(to); }
  const std::string& messageBody() const { return body_; }

  // The user sends, saves or cancels. The delegate, told last, may dismiss
  // (and so destroy) this composer.
  void finish(MailComposeResult result, std::optional<std::string> error = std::nullopt);

 private:
  WeakDelegate<MailComposeViewControllerDelegate> delegate_;
  std::string subject_, body_;
  std::vector<std::string> to_;
};

}  // namespace vl
