// The root page's support actions, with and without each capability of the device.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/PaneConstants.h"
#include "host/ui/ComposeViewController.h"
#include "host/ui/EventGenerator.h"
#include "host/ui/MailComposeViewController.h"
#include "host/ui/ScreenParts.h"
#include "root/VeluminePrefsListController.h"
#include "tests/support/PaneTest.h"

namespace vl::test {
namespace {

using ::testing::ElementsAre;

class SupportActions : public PaneTest {
 protected:
  // The device is set up before the page is pushed, so the page meets the capabilities the test
  // chose. The navigation stack holds the page; the reference is good until it is popped.
  VeluminePrefsListController& rootPage(DeviceProfile profile) {
    useDevice(std::move(profile));
    auto& page = push<VeluminePrefsListController>();
    page.specifiers();
    return page;
  }
  // Returned by value, so a test can switch a capability off without touching the named profile.
  static DeviceProfile phone() { return *DeviceProfile::named("iphone"); }
  // Composers are looked for on the navigation controller, not on the page; null when none is up.
  ViewController* presented() const { return navigation_->presentedViewController(); }
  static void expectErrorAlert(const char* message) {
    AlertView* alert = Application::shared().frontmostAlert();
    // A failure here leaves this helper alone; the calling test goes on.
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message(), message);
    EXPECT_THAT(alert->buttonTitles(), ElementsAre("OK"));
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
  }
  // Taps a button row of the page as the host does, through the row's action.
  static void tapRow(VeluminePrefsListController& page, const char* id) {
    PSSpecifier* row = page.specifierForID(id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->cellClass(), "DMVLButtonCell");
    EXPECT_TRUE(page.performActionForSpecifier(*row));
  }
};

TEST_F(SupportActions, HeartPresentsAPreparedPost) {
  rootPage(phone());
  ASSERT_TRUE(EventGenerator().tapPart(ScreenPart::kRightBarButton));
  auto* post = dynamic_cast<ComposeViewController*>(presented());
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->serviceType(), ServiceTypeTwitter);
  EXPECT_EQ(post->initialText(), kPostText);
  EXPECT_EQ(Application::shared().frontmostAlert(), nullptr);
}

TEST_F(SupportActions, NoPostServiceShowsTheErrorInstead) {
  DeviceProfile p = phone();
  p.canPost = false;
  rootPage(p);
  ASSERT_TRUE(EventGenerator().tapPart(ScreenPart::kRightBarButton));
  EXPECT_EQ(presented(), nullptr);
  expectErrorAlert("Unable to tweet at this time.");
}

TEST_F(SupportActions, SupportMailCarriesVersionThenMachineThenSystem) {
  DeviceProfile p = phone();
  p.systemVersion = "7.1.2";
  auto& page = rootPage(p);
  tapRow(page, "emailSupport");
  auto* mail = dynamic_cast<MailComposeViewController*>(presented());
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(mail->subject(), "Velumine 1.7.1 - " + machineName() + " : 7.1.2");
  // The subject above is built with machineName() itself, so its value is pinned here: together
  // they give "Velumine 1.7.1 - iPhone6,1 : 7.1.2".
  EXPECT_EQ(machineName(), "iPhone6,1");
  EXPECT_THAT(mail->toRecipients(), ElementsAre(kSupportAddress));
  EXPECT_EQ(mail->messageBody(), "");
  // The page has to hear that the mail is finished, since the composer isn't dismissed without its
  // delegate.
  EXPECT_EQ(mail->mailComposeDelegate(), &page);
}

TEST_F(SupportActions, NoMailShowsTheErrorInstead) {
  DeviceProfile p = phone();
  p.canSendMail = false;
  auto& page = rootPage(p);
  tapRow(page, "emailSupport");
  EXPECT_EQ(presented(), nullptr);
  expectErrorAlert("You seem to be unable to send emails.");
}

TEST_F(SupportActions, EveryWayOfFinishingTheMailDismissesIt) {
  for (MailComposeResult result :
       {MailComposeResult::Sent, MailComposeResult::Saved, MailComposeResult::Cancelled, MailComposeResult::Failed}) {
    SCOPED_TRACE(static_cast<int>(result));
    // Each pass sets the device and pushes a page again, so the four results are tried from the
    // same start.
    auto& page = rootPage(phone());
    page.openEmailLink();
    auto* mail = dynamic_cast<MailComposeViewController*>(presented());
    ASSERT_NE(mail, nullptr);
    // An error text goes with Failed alone; the other three results pass none.
    mail->finish(result, result == MailComposeResult::Failed ? std::optional<std::string>("offline") : std::nullopt);
    EXPECT_EQ(presented(), nullptr);
  }
}

TEST_F(SupportActions, MailOutlivingItsPageFinishesQuietly) {
  auto& page = rootPage(phone());
  page.openEmailLink();
  auto* mail = dynamic_cast<MailComposeViewController*>(presented());
  ASSERT_NE(mail, nullptr);
  navigation_->popViewController(false);  // the page is gone; the composer is the window's
  // From here on the page reference dangles and mustn't be used. The composer outlives the page,
  // so its delegate has to read as null rather than point at a destroyed object.
  EXPECT_EQ(mail->mailComposeDelegate(), nullptr);
  mail->finish(MailComposeResult::Sent);
  // With no delegate left, nothing dismisses the composer, and it stays up.
  EXPECT_EQ(presented(), mail);
}

TEST_F(SupportActions, ProfileOpensInTheAppWhenThereIsOneElseOnTheWeb) {
  struct Case {
    const char* name;
    bool app;
    const char* opened;
  } cases[] = {{"with the app", true, kDeveloperProfileLink}, {"without it", false, kDeveloperWebProfile}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceProfile p = phone();
    // This scheme decides between the two links; the phone is otherwise the same in both cases.
    if (c.app) p.openableSchemes.insert("twitter");
    auto& page = rootPage(p);
    tapRow(page, "twitter");
    // Exactly one URL, so the second pass would also fail if the first one's link were still
    // listed.
    EXPECT_THAT(Application::shared().openedURLs(), ElementsAre(c.opened));
    EXPECT_EQ(Application::shared().frontmostAlert(), nullptr);
    EXPECT_EQ(presented(), nullptr);
  }
}

}  // namespace
}  // namespace vl::test
