// Cost of one publish through the bus: the path every journal change and load takes.
#include <benchmark/benchmark.h>

#include "Common/Bus/LocalBus.h"

namespace quintavel {
namespace {

struct TickEvent : IEvent {
  int Value = 0;
};

void BM_PublishToSubscribers(benchmark::State& state) {
  LocalBus bus;
  int sum = 0;
  for (int i = 0; i < state.range(0); ++i) {
    bus.Subscribe<TickEvent>([&sum](TickEvent e) { sum += e.Value; });
  }
  TickEvent event;
  event.Value = 1;
  for (auto _ : state) {
    auto task = bus.PublishCore(event);
    benchmark::DoNotOptimize(task.isReady());
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PublishToSubscribers)->Arg(0)->Arg(1)->Arg(8);

}  // namespace
}  // namespace quintavel
