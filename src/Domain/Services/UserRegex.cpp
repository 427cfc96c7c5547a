#include "Domain/Services/UserRegex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace quintavel {

namespace {

// Limits that a pattern over a payee or memo never comes near, but that stop catastrophic
// backtracking ("^(a+)+$" on a long run of a's) within milliseconds instead of hanging. They
// stand in for a match time-out: PCRE2 has no clock of its own.
constexpr std::uint32_t kMatchLimit = 1'000'000;  // internal backtracking steps
constexpr std::uint32_t kDepthLimit = 10'000;     // nested backtracking frames
constexpr std::uint32_t kHeapLimitKib = 64 * 1024;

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

// Only read during a match (the API merely lacks the const), so one context serves every thread.
pcre2_match_context* LimitedMatchContext() {
  static const std::unique_ptr<pcre2_match_context, void (*)(pcre2_match_context*)> context = [] {
    std::unique_ptr<pcre2_match_context, void (*)(pcre2_match_context*)> made(
        pcre2_match_context_create(nullptr), &pcre2_match_context_free);
    if (made) {
      pcre2_set_match_limit(made.get(), kMatchLimit);
      pcre2_set_depth_limit(made.get(), kDepthLimit);
      pcre2_set_heap_limit(made.get(), kHeapLimitKib);
    }
    return made;
  }();
  return context.get();
}

}  // namespace

bool UserRegex::IsMatch(QStringView input, QStringView pattern, bool ignore_case) noexcept {
  try {
    // UCP makes \d, \w, \s and \b know letters and digits beyond ASCII.
    const std::uint32_t options = PCRE2_UTF | PCRE2_UCP | (ignore_case ? PCRE2_CASELESS : 0u);
    const CodePtr code = Cache().Get(pattern, options);
    pcre2_match_context* context = LimitedMatchContext();
    if (!code || !context) return false;

    const std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> match_data(
        pcre2_match_data_create(1, nullptr), &pcre2_match_data_free);
    if (!match_data) return false;
    const QByteArray subject = input.toUtf8();
    const int rc =
        pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(subject.constData()),
                    static_cast<PCRE2_SIZE>(subject.size()), 0, 0, match_data.get(), context);
    // 0 means the match data was too small to hold the groups: still a match. Negative values are
    // "no match" or an error (the limits included).
    return rc >= 0;
  } catch (...) {
    return false;
  }
}

}  // namespace quintavel
