// The save's costs: a durable write (commit with full sync), a read from the loaded copy,
// and opening a save with a realistic number of keys.
#include <benchmark/benchmark.h>

#include "platform/log.h"
#include "platform/store.h"
#include "support/temp_dir.h"

namespace gallop {
namespace {

void BM_StoreWrite(benchmark::State& state) {
  test::TempDir dir;
  Log log;
  auto store = openSqliteStore(dir / "save.db", log);
  int v = 0;
  for (auto _ : state) store->setInt("gamecoins", ++v);
}
BENCHMARK(BM_StoreWrite)->Unit(benchmark::kMicrosecond);

void BM_StoreRead(benchmark::State& state) {
  test::TempDir dir;
  Log log;
  auto store = openSqliteStore(dir / "save.db", log);
  store->setInt("gamecoins", 1500);
  for (auto _ : state) benchmark::DoNotOptimize(store->getInt("gamecoins"));
}
BENCHMARK(BM_StoreRead);

void BM_StoreOpen(benchmark::State& state) {
  test::TempDir dir;
  Log log;
  {
    auto store = openSqliteStore(dir / "save.db", log);
    for (int i = 0; i < 40; ++i) store->setInt("mat" + std::to_string(i), i);
  }
  for (auto _ : state) benchmark::DoNotOptimize(openSqliteStore(dir / "save.db", log));
}
BENCHMARK(BM_StoreOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gallop
