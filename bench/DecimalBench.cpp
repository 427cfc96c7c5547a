// Costs of the decimal operations that loading a journal repeats for every amount.
#include <benchmark/benchmark.h>

#include <QString>
#include <vector>

#include "Common/Decimal.h"

namespace quintavel {
namespace {

const std::vector<QString>& AmountTexts() {
  static const std::vector<QString> texts = {
      QStringLiteral("12.50"),  QStringLiteral("-1234.56"),
      QStringLiteral("0.01"),   QStringLiteral("1000000"),
      QStringLiteral("-0.125"), QStringLiteral("987654.321"),
      QStringLiteral("42"),     QStringLiteral("3.14159265358979323846264338")};
  return texts;
}

std::vector<Decimal> Amounts() {
  std::vector<Decimal> values;
  for (const auto& text : AmountTexts()) values.push_back(Decimal::Parse(text));
  return values;
}

void BM_DecimalParse(benchmark::State& state) {
  const auto& texts = AmountTexts();
  std::size_t i = 0;
  for (auto _ : state) {
    auto value = Decimal::TryParse(texts[i++ % texts.size()]);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_DecimalParse);

void BM_DecimalAddSameScale(benchmark::State& state) {
  Decimal sum = Decimal::Parse(u"0.00");
  const Decimal step = Decimal::Parse(u"12.34");
  for (auto _ : state) {
    sum = sum + step;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_DecimalAddSameScale);

void BM_DecimalAddMixedScales(benchmark::State& state) {
  const auto values = Amounts();
  Decimal sum;
  std::size_t i = 0;
  for (auto _ : state) {
    sum = values[i % values.size()] + values[(i + 1) % values.size()];
    ++i;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_DecimalAddMixedScales);

void BM_DecimalCompare(benchmark::State& state) {
  const auto values = Amounts();
  std::size_t i = 0;
  for (auto _ : state) {
    bool less = values[i % values.size()] < values[(i + 1) % values.size()];
    ++i;
    benchmark::DoNotOptimize(less);
  }
}
BENCHMARK(BM_DecimalCompare);

void BM_DecimalMultiplySmall(benchmark::State& state) {
  const Decimal amount = Decimal::Parse(u"1234.56");
  const Decimal rate = Decimal::Parse(u"1.0825");
  for (auto _ : state) {
    Decimal product = amount * rate;
    benchmark::DoNotOptimize(product);
  }
}
BENCHMARK(BM_DecimalMultiplySmall);

void BM_DecimalMultiplyRounding(benchmark::State& state) {
  const Decimal amount = Decimal::Parse(u"1234.56");
  const Decimal rate = Decimal::One / Decimal(3);  // 28 decimals: the product must round
  for (auto _ : state) {
    Decimal product = amount * rate;
    benchmark::DoNotOptimize(product);
  }
}
BENCHMARK(BM_DecimalMultiplyRounding);

void BM_DecimalDivide(benchmark::State& state) {
  const Decimal amount = Decimal::Parse(u"1234.56");
  const Decimal divisor = Decimal(7);
  for (auto _ : state) {
    Decimal quotient = amount / divisor;
    benchmark::DoNotOptimize(quotient);
  }
}
BENCHMARK(BM_DecimalDivide);

void BM_DecimalToString(benchmark::State& state) {
  const auto values = Amounts();
  std::size_t i = 0;
  for (auto _ : state) {
    QString text = values[i++ % values.size()].ToString();
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_DecimalToString);

void BM_DecimalToFixed(benchmark::State& state) {
  const auto values = Amounts();
  std::size_t i = 0;
  for (auto _ : state) {
    QString text = values[i++ % values.size()].ToFixed(2, MidpointRounding::AwayFromZero);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_DecimalToFixed);

}  // namespace
}  // namespace quintavel
