// Benchmarks run with a QCoreApplication (and the main thread's synchronisation context), as the
// program does.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "Common/CryptoLibrary.h"
#include "Common/MemoryTuning.h"
#include "Common/SynchronizationContext.h"

int main(int argc, char** argv) {
  quintavel::KeepCryptoLibraryUntilExit();
  quintavel::KeepLargeBlocksInHeap();
  QCoreApplication app(argc, argv);
  quintavel::ScopedQtSynchronizationContext context;
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
