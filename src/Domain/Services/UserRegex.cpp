#include "Domain/Services/UserRegex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#ifdef Q_OS_UNIX
#include <time.h>
#endif

namespace quintavel {

namespace {

// Limits that a pattern over a payee or memo never comes near, but that stop catastrophic
// backtracking ("^(a+)+$" on a long run of a's) within milliseconds instead of hanging. They
// stand in for a match time-out: PCRE2 has no clock of its own.
constexpr std::uint32_t kMatchLimit = 1'000'000;  // internal backtracking steps
constexpr std::uint32_t kDepthLimit = 10'000;     // nested backtracking frames
constexpr std::uint32_t kHeapLimitKib = 64 * 1024;
// PCRE2 counts its match limit afresh at every start position, so a failing pattern could cost
// kMatchLimit steps per character of the input. A first attempt shares kMatchLimit out over the
// start positions; only when that share runs out is the match run again, counting every step of
// the whole match (through automatic callouts, slower, so not the usual way) against
// kWholeMatchSteps.
constexpr std::int64_t kWholeMatchSteps = 2'000'000;

struct CodeDeleter {
  void operator()(pcre2_code* code) const noexcept { pcre2_code_free(code); }
};
// Shared, so a pattern evicted from the cache stays alive for a match still using it.
using CodePtr = std::shared_ptr<const pcre2_code>;

struct CacheKey {
  QString pattern;
  std::uint32_t options = 0;
  bool operator==(const CacheKey&) const = default;
};

struct CacheKeyHash {
  std::size_t operator()(const CacheKey& key) const noexcept {
    return qHashMulti(0, key.pattern, key.options);
  }
};

// Least recently used first out. Invalid patterns are kept too (as a null code), so a bad rule
// is not recompiled for every record.
class PatternCache {
 public:
  CodePtr Get(QStringView pattern, std::uint32_t options) {
    CacheKey key{pattern.toString(), options};
    std::lock_guard lock(mutex_);
    if (const auto found = index_.find(key); found != index_.end()) {
      entries_.splice(entries_.begin(), entries_, found->second);
      return found->second->second;
    }
    CodePtr code = Compile(key.pattern, options);
    entries_.emplace_front(key, code);
    index_.emplace(std::move(key), entries_.begin());
    if (entries_.size() > static_cast<std::size_t>(UserRegex::kCacheCapacity)) {
      index_.erase(entries_.back().first);
      entries_.pop_back();
    }
    return code;
  }

 private:
  static CodePtr Compile(const QString& pattern, std::uint32_t options) {
    const QByteArray utf8 = pattern.toUtf8();
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.constData()),
                                     static_cast<PCRE2_SIZE>(utf8.size()), options, &error_code,
                                     &error_offset, nullptr);
    return CodePtr(code, CodeDeleter{});
  }

  std::mutex mutex_;
  std::list<std::pair<CacheKey, CodePtr>> entries_;  // most recently used first
  std::unordered_map<CacheKey, std::list<std::pair<CacheKey, CodePtr>>::iterator, CacheKeyHash>
      index_;
};

PatternCache& Cache() {
  static PatternCache cache;
  return cache;
}

using MatchContextPtr = std::unique_ptr<pcre2_match_context, void (*)(pcre2_match_context*)>;

MatchContextPtr LimitedMatchContext(std::uint32_t match_limit) {
  MatchContextPtr made(pcre2_match_context_create(nullptr), &pcre2_match_context_free);
  if (made) {
    pcre2_set_match_limit(made.get(), match_limit);
    pcre2_set_depth_limit(made.get(), kDepthLimit);
    pcre2_set_heap_limit(made.get(), kHeapLimitKib);
  }
  return made;
}

// Counts the steps of a whole match down; a negative answer abandons the match.
int CountStep(pcre2_callout_block* /*block*/, void* steps_left) {
  return --*static_cast<std::int64_t*>(steps_left) < 0 ? PCRE2_ERROR_MATCHLIMIT : 0;
}

int Match(const pcre2_code* code, const QByteArray& subject, pcre2_match_context* context) {
  const std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> match_data(
      pcre2_match_data_create(1, nullptr), &pcre2_match_data_free);
  if (!match_data) return PCRE2_ERROR_NOMEMORY;
  return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.constData()),
                     static_cast<PCRE2_SIZE>(subject.size()), 0, 0, match_data.get(), context);
}

}  // namespace

namespace {

thread_local UserRegex::CostBudget* current_budget = nullptr;

// The processor time this thread has used: what a match costs, whatever else the machine does.
std::chrono::nanoseconds ThreadCpuTime() {
#ifdef Q_OS_UNIX
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0) {
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  }
#endif
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

UserRegex::CostScope::CostScope(CostBudget& budget) : previous_(current_budget) {
  current_budget = &budget;
}

UserRegex::CostScope::~CostScope() { current_budget = previous_; }

bool UserRegex::IsMatch(QStringView input, QStringView pattern, bool ignore_case) noexcept {
  CostBudget* const budget = current_budget;
  if (!budget) return IsMatchUnbudgeted(input, pattern, ignore_case);
  if (budget->exhausted_) return false;
  const std::chrono::nanoseconds start = ThreadCpuTime();
  const bool matched = IsMatchUnbudgeted(input, pattern, ignore_case);
  budget->spent_ += ThreadCpuTime() - start;
  if (budget->spent_ >= budget->allowance_) budget->exhausted_ = true;
  return matched;
}

bool UserRegex::IsMatchUnbudgeted(QStringView input, QStringView pattern,
                                  bool ignore_case) noexcept {
  try {
    // UCP makes \d, \w, \s and \b know letters and digits beyond ASCII.
    const std::uint32_t options = PCRE2_UTF | PCRE2_UCP | (ignore_case ? PCRE2_CASELESS : 0u);
    const CodePtr code = Cache().Get(pattern, options);
    if (!code) return false;
    const QByteArray subject = input.toUtf8();

    // One context per thread, its limit set for each input.
    thread_local const MatchContextPtr shared = LimitedMatchContext(kMatchLimit);
    if (!shared) return false;
    const auto positions = static_cast<std::uint32_t>(subject.size()) + 1;
    pcre2_set_match_limit(shared.get(), std::max(1u, kMatchLimit / positions));
    int rc = Match(code.get(), subject, shared.get());
    if (rc == PCRE2_ERROR_MATCHLIMIT && positions > 1) {
      const CodePtr counted = Cache().Get(pattern, options | PCRE2_AUTO_CALLOUT);
      const MatchContextPtr whole = LimitedMatchContext(kMatchLimit);
      if (!counted || !whole) return false;
      std::int64_t steps_left = kWholeMatchSteps;
      pcre2_set_callout(whole.get(), &CountStep, &steps_left);
      rc = Match(counted.get(), subject, whole.get());
    }
    // 0 means the match data was too small to hold the groups: still a match. Negative values are
    // "no match" or an error (the limits included).
    return rc >= 0;
  } catch (...) {
    return false;
  }
}

}  // namespace quintavel
