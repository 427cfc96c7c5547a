#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quintavel::bench {

// Writes realistic journals for load benchmarks and peer comparisons: account declarations,
// commodity and price directives, then transactions with increasing dates (2 to 4 postings, some
// amounts left to be inferred, unit and total prices, costs, virtual budget postings, payees with
// non-ASCII letters, header comments with tags). The same count and seed give the same text.
// Every journal it writes is accepted by hledger and ledger.
//
// The plain shape is the journal people type by hand: no directives, and each transaction a date,
// a payee and two postings in dollars, the second amount often left to be inferred (no statuses,
// prices, costs, virtual postings, tags or comments).
class JournalGenerator {
 public:
  // Receives the text in pieces of about `kChunkSize` bytes (the last one may be shorter).
  using Sink = std::function<void(std::string_view)>;
  static constexpr std::size_t kChunkSize = 1 << 20;

  explicit JournalGenerator(std::uint64_t seed = 1) : state_(seed) {}

  void Write(int transactions, const Sink& sink);
  // The whole text in memory.
  std::string Generate(int transactions);

  void WritePlain(int transactions, const Sink& sink);
  std::string GeneratePlain(int transactions);

 private:
  std::uint64_t Next();
  // Uniform in [low, high].
  std::int64_t Between(std::int64_t low, std::int64_t high);
  bool Chance(int percent) { return Between(1, 100) <= percent; }
  template <class T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Between(0, N - 1)];
  }

  void WriteHeader(std::string& out, int year, int month, int day, std::string_view payee,
                   std::string_view memo, std::string_view comment);
  void WritePosting(std::string& out, std::string_view account, std::string_view amount,
                    std::string_view comment = {});
  void WriteTransaction(std::string& out, int year, int month, int day);
  void WritePlainTransaction(std::string& out, int year, int month, int day);

  std::uint64_t state_;
  int serial_ = 0;
};

// Writes a generated journal into `folder` laid out as the program keeps one: main.journal
// holds the directives and prices and includes one file per year, includes/<year>.journal, in
// order after them. False when a file cannot be written.
bool WriteYearFolder(const std::string& text, const std::filesystem::path& folder);

}  // namespace quintavel::bench
