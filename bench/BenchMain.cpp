// Benchmarks run with a QCoreApplication (and the main thread's synchronisation context), as the
// program does.
#include "Common/SynchronizationContext.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  quintavel::ScopedQtSynchronizationContext context;
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
