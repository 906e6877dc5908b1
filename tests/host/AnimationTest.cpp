// Explicit and implicit animations as the animation log keeps them, and
// layer order.

#include <gtest/gtest.h>

#include "host/ui/AnimationLog.h"
#include "host/ui/Transaction.h"
#include "host/ui/View.h"

namespace vl {
namespace {

// The log is shared by the whole process. Clearing it on both sides keeps records from other tests
// out of the counts here, and these out of theirs.
class Animations : public testing::Test {
 protected:
  Animations() { AnimationLog::shared().clear(); }
  ~Animations() override { AnimationLog::shared().clear(); }
  AnimationLog& log = AnimationLog::shared();
};

TEST_F(Animations, ABlockRecordsWhatItChangedAndTheEndValuesHoldAtOnce) {
  View view;
  // The parent layer takes ownership, and the returned pointer stays usable while the view lives.
  Layer* sub = view.layer().addSublayer(std::make_unique<Layer>());
  View::animateWithDuration(0.2, [&] {
    view.setAlpha(0.5);
    sub->setTransform(Transform::scale(2, 2, 1));
  });
  EXPECT_EQ(view.alpha(), 0.5);
  EXPECT_EQ(sub->transform(), Transform::scale(2, 2, 1));
  auto records = log.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].duration, 0.2);
  EXPECT_FALSE(records[0].implicit);
  // Both changes share the block's single record, listed in the order they were made, each with
  // the object it was made on.
  EXPECT_EQ(records[0].properties, (std::vector<AnimatedProperty>{{&view, "alpha"}, {sub, "transform"}}));
}

TEST_F(Animations, OnlyStandaloneLayersInATreeAnimateImplicitly) {
  View view;
  Layer loose;
  Layer* sub = view.layer().addSublayer(std::make_unique<Layer>());
  view.layer().setOpacity(0.5);  // a view's own layer
  loose.setOpacity(0.5);         // in no tree
  {
    // Actions are disabled only within this scope; the transaction's destructor restores them.
    Transaction transaction(true);
    sub->setOpacity(0.5);
    EXPECT_TRUE(Transaction::actionsDisabled());
  }
  EXPECT_FALSE(Transaction::actionsDisabled());
  EXPECT_TRUE(log.records().empty());
  // The same sublayer, now outside the transaction, does leave a record. This shows that the empty
  // log above was due to the three exceptions and not to a log that records nothing.
  sub->setBackgroundColor(Colour::black());
  EXPECT_EQ(log.durations(sub, "backgroundColor"), (std::vector<double>{AnimationLog::kImplicitDuration}));
  EXPECT_TRUE(log.records()[0].implicit);
}

TEST(Layers, InsertAtAnIndexPutsALayerBelowTheRest) {
  Layer root;
  Layer* top = root.addSublayer(std::make_unique<Layer>());
  Layer* bottom = root.insertSublayer(std::make_unique<Layer>(), 0);
  Layer* middle = root.insertSublayer(std::make_unique<Layer>(), 1);
  // An index past the end appends. The order grows from top alone to bottom, top, then bottom,
  // middle, top, and 99 puts the last layer after them.
  Layer* last = root.insertSublayer(std::make_unique<Layer>(), 99);
  ASSERT_EQ(root.sublayers().size(), 4u);
  EXPECT_EQ(root.sublayers()[0].get(), bottom);
  EXPECT_EQ(root.sublayers()[1].get(), middle);
  EXPECT_EQ(root.sublayers()[2].get(), top);
  EXPECT_EQ(root.sublayers()[3].get(), last);
  EXPECT_EQ(middle->superlayer(), &root);
}

}  // namespace
}  // namespace vl
