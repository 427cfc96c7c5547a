// User regular expressions as rules apply them: an ordinary pattern over short payees, and a
// pattern that backtracks catastrophically over payees of growing length (its cost must stay
// bounded however long the payee is).
#include <benchmark/benchmark.h>

#include <QString>

#include "Domain/Services/UserRegex.h"

namespace quintavel {
namespace {

void BM_UserRegexOrdinaryPayee(benchmark::State& state) {
  const QString payees[] = {QStringLiteral("AMAZON MKTPLACE PMTS 4411"),
                            QStringLiteral("Grocery Outlet #221"),
                            QStringLiteral("SQ *BLUE BOTTLE COFFEE"), QStringLiteral("Paycheck")};
  std::size_t i = 0;
  for (auto _ : state) {
    const bool matched =
        UserRegex::IsMatch(payees[i++ % 4], u"(?i)blue\\s+bottle|grocery outlet", false);
    benchmark::DoNotOptimize(matched);
  }
}
BENCHMARK(BM_UserRegexOrdinaryPayee);

void BM_UserRegexHostilePatternOverLongPayee(benchmark::State& state) {
  const QString payee = QString(static_cast<qsizetype>(state.range(0)), u'a') + u'!';
  for (auto _ : state) {
    const bool matched = UserRegex::IsMatch(payee, u"(a|aa)+$", false);
    benchmark::DoNotOptimize(matched);
  }
}
BENCHMARK(BM_UserRegexHostilePatternOverLongPayee)
    ->Arg(100)
    ->Arg(2'000)
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quintavel
