#include "host/ui/WeakDelegate.h"

#include <gtest/gtest.h>

#include <memory>

#include "host/ui/AlertView.h"
#include "host/ui/MailComposeViewController.h"
#include "host/ui/TextField.h"

namespace vl {
namespace {

struct Listener : WeakDelegate<Listener>::Target {};

TEST(WeakDelegate, EmptiesEveryLinkToADelegateThatGoesAndNoOther) {
  auto going = std::make_unique<Listener>();
  Listener staying;
  WeakDelegate<Listener> a(going.get()), b(going.get()), c(&staying);
  {
    WeakDelegate<Listener> shortLived(going.get());  // leaves the delegate's list as it goes
  }
  b = &staying;  // named another since: the first one's end leaves it alone
  going.reset();
  EXPECT_EQ(a.get(), nullptr);
  EXPECT_FALSE(a);
  EXPECT_EQ(b.get(), &staying);
  EXPECT_EQ(c.get(), &staying);
}

// One object delegating for a dialog, its field and a composer, as a pane's view may.
struct Everything : AlertViewDelegate, TextFieldDelegate, MailComposeViewControllerDelegate {
  void alertView(AlertView&, long) override { ++told; }
  bool textField(TextField&, std::size_t, std::size_t, const std::string&) override { return false; }
  void mailComposeController(MailComposeViewController&, MailComposeResult, const std::optional<std::string>&) override {
    ++told;
  }
  int told = 0;
};

TEST(WeakDelegate, DialogsFieldsAndComposersTellADelegateUntilItGoes) {
  auto delegate = std::make_unique<Everything>();
  AlertView alert("Title", "Message", delegate.get(), "OK", {});
  TextField field;
  field.setDelegate(delegate.get());
  MailComposeViewController mail;
  mail.setMailComposeDelegate(delegate.get());
  EXPECT_FALSE(field.typeText("a")) << "the delegate refuses";
  mail.finish(MailComposeResult::Sent);
  EXPECT_EQ(delegate->told, 1);

  delegate.reset();
  EXPECT_EQ(alert.delegate(), nullptr);
  EXPECT_EQ(field.delegate(), nullptr);
  EXPECT_EQ(mail.mailComposeDelegate(), nullptr);
  EXPECT_TRUE(field.typeText("a")) << "no one left to refuse";
  mail.finish(MailComposeResult::Sent);  // tells no one
}

}  // namespace
}  // namespace vl
