// One step of a finger dragging on the colour page's map: the pan event, the
// map's pick, the picker's handler with its pushes to every part, and the
// report throttle's check. The settings write is left out (nothing listens).

#include <benchmark/benchmark.h>

#include "bench/Goals.h"
#include "host/foundation/Clock.h"
#include "host/foundation/RunLoop.h"
#include "host/ui/Device.h"
#include "host/ui/EventGenerator.h"
#include "host/ui/HostEnvironment.h"
#include "kit/PKColorMapView.h"
#include "kit/PKColorPickerView.h"

namespace vl::bench {
namespace {

void BM_DragStepOnTheMap(benchmark::State& state) {
  ManualClock clock;
  HostEnvironment host({.device = *DeviceProfile::named("iphone"), .clock = &clock});
  {
    View root(Rect(0, 0, 320, 504));
    auto* picker = root.addSubview(std::make_unique<PKColorPickerView>(Rect(0, 0, 320, 438)));
    picker->setWantsAlpha(false);
    picker->layoutIfNeeded();
    auto* map = dynamic_cast<PKColorMapView*>(&picker->colorMapView());
    if (map) map->initializeQueue().waitUntilAllOperationsAreFinished();
    RunLoop::main().advance(1'000'000);  // the images are handed over and faded in
    Rect m = map ? map->frame() : Rect();
    EventGenerator finger;
    finger.touchDown(root, {m.x() + 8, m.y() + 8});
    double x = 8;
    for (auto _ : state) {
      x = x < m.width() - 8 ? x + 16 : 8;
      finger.touchMove({m.x() + x, m.y() + 40});
    }
    finger.touchUp();
    RunLoop::main().advance(1'000'000);
  }
}
BENCHMARK(BM_DragStepOnTheMap)->Repetitions(5)->ReportAggregatesOnly(true);

const bool registered =
    addLimit({"4. one drag step on the colour page's map", "BM_DragStepOnTheMap", 41'000, "< 41 us"});

}  // namespace
}  // namespace vl::bench
