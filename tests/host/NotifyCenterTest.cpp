// The names a centre remembers having posted: a bounded window, and a
// sequence that finds new posts however many have been trimmed meanwhile.
// A listener that fell behind its queue says how many posts it missed.

#include "host/foundation/NotifyCenter.h"

#include <gmock/gmock.h>
#include <algorithm>
#include <gtest/gtest.h>

#include "host/foundation/FileSystem.h"
#include "host/foundation/NotifyListener.h"
#include "host/ui/HostEnvironment.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PostedNames : public ::testing::Test {
 protected:
  void postNumbered(std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) centre_.post("n" + std::to_string(i));
  }

  test::TempDir root_;
  NotifyCenter centre_;
  HostEnvironment host_{{.root = root_.path()}};  // its end runs the local deliveries, before the centre goes
};

TEST_F(PostedNames, TheWindowKeepsOnlyTheMostRecentNames) {
  constexpr std::size_t kOver = 3;
  postNumbered(0, NotifyCenter::kPostedWindow + kOver);
  const std::vector<std::string> names = centre_.postedNames();
  ASSERT_EQ(names.size(), NotifyCenter::kPostedWindow);
  EXPECT_EQ(names.front(), "n" + std::to_string(kOver));
  EXPECT_EQ(names.back(), "n" + std::to_string(NotifyCenter::kPostedWindow + kOver - 1));
  EXPECT_EQ(centre_.postedSequence(), NotifyCenter::kPostedWindow + kOver);
}

TEST_F(PostedNames, ASequenceTakenEarlierFindsExactlyTheNewPostsOnceTheWindowIsFull) {
  postNumbered(0, NotifyCenter::kPostedWindow);  // full: every post from now on trims one
  std::uint64_t seen = centre_.postedSequence();
  postNumbered(NotifyCenter::kPostedWindow, 2);
  const std::string next = "n" + std::to_string(NotifyCenter::kPostedWindow);
  const std::string nextButOne = "n" + std::to_string(NotifyCenter::kPostedWindow + 1);
  EXPECT_THAT(centre_.postedSince(seen), ElementsAre(next, nextButOne));
  EXPECT_EQ(seen, centre_.postedSequence());
  EXPECT_THAT(centre_.postedSince(seen), IsEmpty());
  centre_.post("last");
  EXPECT_THAT(centre_.postedSince(seen), ElementsAre("last"));
}

TEST_F(PostedNames, ASequenceOlderThanTheWindowGetsWhatIsLeftAndCatchesUp) {
  std::uint64_t seen = centre_.postedSequence();
  postNumbered(0, NotifyCenter::kPostedWindow + 5);
  const std::vector<std::string> names = centre_.postedSince(seen);
  ASSERT_EQ(names.size(), NotifyCenter::kPostedWindow);
  EXPECT_EQ(names.front(), "n5");
  EXPECT_EQ(seen, NotifyCenter::kPostedWindow + 5);
}

TEST_F(PostedNames, ClearingEmptiesTheWindowButTheSequenceGoesOn) {
  postNumbered(0, 3);
  std::uint64_t seen = centre_.postedSequence();
  centre_.post("before");
  centre_.clearPostedNames();
  EXPECT_THAT(centre_.postedNames(), IsEmpty());
  EXPECT_EQ(centre_.postedSequence(), 4u);
  centre_.post("after");
  EXPECT_THAT(centre_.postedSince(seen), ElementsAre("after"));
  EXPECT_THAT(centre_.postedNames(), ElementsAre("after"));
}

class NotifyGaps : public PostedNames {
 protected:
  // Everything queued, and the gap found once the queue ran dry.
  void readAll(NotifyListener& listener) {
    while (auto got = listener.receive(0)) {
      missed_ += got->missed;
      if (got->name) names_.push_back(std::stoi(got->name->substr(1)));
    }
  }
  std::vector<int> names_;
  std::uint64_t missed_ = 0;
};

TEST_F(NotifyGaps, AListenerBehindItsQueueCountsWhatItMissedAtTheEndAndBeforeTheNextName) {
  NotifyListener listener(FileSystem::real(NotifyCenter::kFolder));
  ASSERT_TRUE(listener.ok());
  constexpr int kPosts = 40;  // well past what the system queues
  postNumbered(0, kPosts);
  // One read, then a post that lands behind those the queue dropped.
  auto first = listener.receive(0);
  ASSERT_TRUE(first && first->name);
  EXPECT_EQ(*first->name, "n0");
  postNumbered(kPosts, 1);
  readAll(listener);
  EXPECT_GT(missed_, 0u);
  EXPECT_EQ(names_.size() + 1 + missed_, kPosts + 1u);
  EXPECT_TRUE(std::is_sorted(names_.begin(), names_.end()));
  EXPECT_EQ(names_.back(), kPosts);
  // A name from a poster that does not number its posts still reads, and is no gap.
  NotifyCenter::broadcast(FileSystem::real(NotifyCenter::kFolder), "n99");
  missed_ = 0;
  readAll(listener);
  EXPECT_EQ(missed_, 0u);
  EXPECT_EQ(names_.back(), 99);
}

}  // namespace
}  // namespace vl
