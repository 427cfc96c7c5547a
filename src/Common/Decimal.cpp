#include "Common/Decimal.h"

#include <QHashFunctions>
#include <algorithm>
#include <array>

namespace quintavel {

using u128 = unsigned __int128;

namespace {

constexpr int kMaxScale = Decimal::kMaxScale;
constexpr u128 kTwo96 = static_cast<u128>(1) << 96;  // first mantissa that does not fit
// The mantissa a result rounded up to 2^96 gets after giving up one decimal: 2^96 / 10 rounded.
// (The exact value was at least 2^96 - 0.5, so dividing it by ten rounds to the same number.)
constexpr u128 kTwo96OverTenRounded = kTwo96 / 10 + 1;

constexpr std::array<u128, kMaxScale + 1> kPow10 = [] {
  std::array<u128, kMaxScale + 1> table{};
  u128 value = 1;
  for (auto& entry : table) {
    entry = value;
    value *= 10;
  }
  return table;
}();

constexpr std::array<std::uint32_t, 10> kPow10U32 = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// An unsigned integer wide enough for the exact intermediate results: a 96 x 96-bit product and a
// 96-bit mantissa scaled by 10^28 (plus a carry).
struct Wide {
  static constexpr int kLimbs = 7;
  std::array<std::uint32_t, kLimbs> limb{};

  static Wide From(u128 value) {
    Wide w;
    for (int i = 0; i < 4; ++i) w.limb[i] = static_cast<std::uint32_t>(value >> (32 * i));
    return w;
  }

  static Wide Multiply(u128 a, u128 b) {
    const std::uint32_t x[3] = {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(a >> 32),
                                static_cast<std::uint32_t>(a >> 64)};
    const std::uint32_t y[3] = {static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(b >> 32),
                                static_cast<std::uint32_t>(b >> 64)};
    Wide w;
    for (int i = 0; i < 3; ++i) {
      std::uint64_t carry = 0;
      for (int j = 0; j < 3; ++j) {
        const std::uint64_t t = static_cast<std::uint64_t>(x[i]) * y[j] + w.limb[i + j] + carry;
        w.limb[i + j] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
      }
      w.limb[i + 3] = static_cast<std::uint32_t>(carry);
    }
    return w;
  }

  bool FitsIn96() const {
    for (int i = 3; i < kLimbs; ++i) {
      if (limb[i] != 0) return false;
    }
    return true;
  }

  u128 Low128() const {
    return (static_cast<u128>(limb[3]) << 96) | (static_cast<u128>(limb[2]) << 64) |
           (static_cast<u128>(limb[1]) << 32) | limb[0];
  }

  void MultiplySmall(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& l : limb) {
      const std::uint64_t t = static_cast<std::uint64_t>(l) * factor + carry;
      l = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
  }

  void MultiplyPow10(int exponent) {
    for (; exponent >= 9; exponent -= 9) MultiplySmall(kPow10U32[9]);
    if (exponent > 0) MultiplySmall(kPow10U32[exponent]);
  }

  // Divides in place and returns the remainder.
  std::uint32_t DivideSmall(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = kLimbs - 1; i >= 0; --i) {
      const std::uint64_t current = (remainder << 32) | limb[i];
      limb[i] = static_cast<std::uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    return static_cast<std::uint32_t>(remainder);
  }

  void Add(const Wide& other) {
    std::uint64_t carry = 0;
    for (int i = 0; i < kLimbs; ++i) {
      const std::uint64_t t = static_cast<std::uint64_t>(limb[i]) + other.limb[i] + carry;
      limb[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
  }

  // Requires *this >= other.
  void Subtract(const Wide& other) {
    std::int64_t borrow = 0;
    for (int i = 0; i < kLimbs; ++i) {
      std::int64_t t = static_cast<std::int64_t>(limb[i]) - other.limb[i] - borrow;
      borrow = t < 0 ? 1 : 0;
      limb[i] = static_cast<std::uint32_t>(t + (borrow << 32));
    }
  }

  int Compare(const Wide& other) const {
    for (int i = kLimbs - 1; i >= 0; --i) {
      if (limb[i] != other.limb[i]) return limb[i] < other.limb[i] ? -1 : 1;
    }
    return 0;
  }
};

bool IsOdd(u128 value) { return (value & 1) != 0; }

// Digits of `value`, least significant first; returns how many (at least one).
int WriteDigitsReversed(u128 value, char* out) {
  int count = 0;
  constexpr std::uint64_t kTen19 = 10000000000000000000ull;
  while (value > UINT64_MAX) {
    std::uint64_t chunk = static_cast<std::uint64_t>(value % kTen19);
    value /= kTen19;
    for (int i = 0; i < 19; ++i) {
      out[count++] = static_cast<char>('0' + chunk % 10);
      chunk /= 10;
    }
  }
  auto rest = static_cast<std::uint64_t>(value);
  do {
    out[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  return count;
}

enum class ParseStatus { Ok, BadFormat, Overflow };

}  // namespace

// The private representation, for the helpers of this file.
struct DecimalAccess {
  static u128 Mantissa(Decimal d) { return (static_cast<u128>(d.high_) << 64) | d.low64_; }
  static bool Negative(Decimal d) { return d.negative_; }

  // `mantissa` must be below 2^96 and `scale` within 0..28.
  static Decimal Make(u128 mantissa, int scale, bool negative) {
    Decimal d;
    d.low64_ = static_cast<std::uint64_t>(mantissa);
    d.high_ = static_cast<std::uint32_t>(mantissa >> 64);
    d.scale_ = static_cast<std::uint8_t>(scale);
    d.negative_ = negative && mantissa != 0;
    return d;
  }

  // The exact value `value` / 10^scale made representable: decimals are dropped (rounding half to
  // even, once, from the exact value) until the scale is at most 28 and the mantissa fits.
  static Decimal RoundToFit(Wide value, int scale, bool negative) {
    std::uint32_t last_dropped = 0;
    bool sticky = false;  // a non-zero digit was dropped below the last one
    while (scale > kMaxScale || !value.FitsIn96()) {
      if (scale == 0) throw OverflowError();
      sticky = sticky || last_dropped != 0;
      last_dropped = value.DivideSmall(10);
      --scale;
    }
    u128 mantissa = value.Low128();
    if (last_dropped > 5 || (last_dropped == 5 && (sticky || IsOdd(mantissa)))) {
      ++mantissa;
      if (mantissa == kTwo96) {
        if (scale == 0) throw OverflowError();
        mantissa = kTwo96OverTenRounded;
        --scale;
      }
    }
    return Make(mantissa, scale, negative);
  }

  static ParseStatus ParseCore(QStringView text, Decimal& result) noexcept {
    const QChar* chars = text.data();
    const qsizetype size = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (size > 0 && (chars[0] == u'-' || chars[0] == u'+')) {
      negative = chars[0] == u'-';
      i = 1;
    }
    // Below this, ten times the mantissa plus a digit still fits.
    constexpr u128 kSafe = (kTwo96 - 10) / 10;
    u128 mantissa = 0;
    int scale = 0;
    bool any_digit = false;
    bool seen_point = false;
    bool full = false;       // no further digit fits
    bool too_large = false;  // an integer digit did not fit
    int round_digit = -1;    // the first decimal that did not fit
    bool sticky = false;     // a non-zero decimal after it
    for (; i < size; ++i) {
      const char16_t c = chars[i].unicode();
      if (c >= u'0' && c <= u'9') {
        any_digit = true;
        const unsigned digit = c - u'0';
        if (!full) {
          if (seen_point && scale == kMaxScale) {
            full = true;
          } else if (mantissa < kSafe || mantissa * 10 + digit < kTwo96) {
            mantissa = mantissa * 10 + digit;
            if (seen_point) ++scale;
            continue;
          } else {
            full = true;
          }
        }
        if (!seen_point) {
          too_large = true;
        } else if (round_digit < 0) {
          round_digit = static_cast<int>(digit);
        } else {
          sticky = sticky || digit != 0;
        }
      } else if (c == u'.' && !seen_point) {
        seen_point = true;
      } else {
        return ParseStatus::BadFormat;
      }
    }
    if (!any_digit) return ParseStatus::BadFormat;
    if (too_large) return ParseStatus::Overflow;
    if (round_digit > 5 || (round_digit == 5 && (sticky || IsOdd(mantissa)))) {
      ++mantissa;
      if (mantissa == kTwo96) {
        if (scale == 0) return ParseStatus::Overflow;
        mantissa = kTwo96OverTenRounded;
        --scale;
      }
    }
    result = Make(mantissa, scale, negative);
    return ParseStatus::Ok;
  }

  // Text of mantissa / 10^scale with `decimals` (>= scale) places.
  static QString Format(Decimal d, int decimals) {
    QString text;
    AppendFormatted(text, d, decimals, false);
    return text;
  }

  // The same text appended to `text`; `grow` when more is to follow (the room grows ahead),
  // else the string is made at its exact size.
  static void AppendFormatted(QString& text, Decimal d, int decimals, bool grow) {
    char digits[40];
    const int digit_count = WriteDigitsReversed(Mantissa(d), digits);
    const int scale = d.scale_;
    const int integer_digits = std::max(digit_count - scale, 1);
    const bool negative = d.negative_;
    const qsizetype length =
        (negative ? 1 : 0) + integer_digits + (decimals > 0 ? 1 + decimals : 0);
    const qsizetype start = text.size();
    if (!grow && start == 0) {
      text = QString(length, Qt::Uninitialized);
    } else {
      text.resize(start + length);
    }
    QChar* out = text.data() + start;
    qsizetype pos = length;
    for (int i = scale; i < decimals; ++i) out[--pos] = u'0';
    int next = 0;  // next digit to write, counting from the least significant
    for (int i = 0; i < scale; ++i, ++next) {
      out[--pos] = QLatin1Char(next < digit_count ? digits[next] : '0');
    }
    if (decimals > 0) out[--pos] = u'.';
    for (int i = 0; i < integer_digits; ++i, ++next) {
      out[--pos] = QLatin1Char(next < digit_count ? digits[next] : '0');
    }
    if (negative) out[--pos] = u'-';
  }
};

namespace {

// Compares mantissa_a / 10^scale_a with mantissa_b / 10^scale_b.
int CompareMagnitudes(u128 mantissa_a, int scale_a, u128 mantissa_b, int scale_b) {
  if (scale_a < scale_b) return -CompareMagnitudes(mantissa_b, scale_b, mantissa_a, scale_a);
  if (scale_a > scale_b) {
    // Bring b to a's scale; once that passes 2^96 it exceeds any mantissa.
    const u128 factor = kPow10[scale_a - scale_b];
    if (mantissa_b > kTwo96 / factor) return -1;
    mantissa_b *= factor;
  }
  return mantissa_a < mantissa_b ? -1 : (mantissa_a > mantissa_b ? 1 : 0);
}

}  // namespace

int Decimal::Compare(Decimal a, Decimal b) noexcept {
  const int sign_a = a.Sign();
  const int sign_b = b.Sign();
  if (sign_a != sign_b) return sign_a < sign_b ? -1 : 1;
  if (sign_a == 0) return 0;
  const int magnitude =
      CompareMagnitudes(DecimalAccess::Mantissa(a), a.scale_, DecimalAccess::Mantissa(b), b.scale_);
  return a.negative_ ? -magnitude : magnitude;
}

Decimal Decimal::AddCore(Decimal a, Decimal b, bool negate_b) {
  using A = DecimalAccess;
  const bool negative_a = a.negative_;
  const bool negative_b = b.negative_ != negate_b;
  u128 mantissa_a = A::Mantissa(a);
  u128 mantissa_b = A::Mantissa(b);
  const int scale = std::max(a.scale_, b.scale_);
  const int shift = a.scale_ - b.scale_;
  if (shift > 9 || shift < -9) {
    // Aligning needs more than 128 bits.
    Wide wide_a = Wide::From(mantissa_a);
    Wide wide_b = Wide::From(mantissa_b);
    if (shift > 0) {
      wide_b.MultiplyPow10(shift);
    } else {
      wide_a.MultiplyPow10(-shift);
    }
    if (negative_a == negative_b) {
      wide_a.Add(wide_b);
      return A::RoundToFit(wide_a, scale, negative_a);
    }
    if (wide_a.Compare(wide_b) >= 0) {
      wide_a.Subtract(wide_b);
      return A::RoundToFit(wide_a, scale, negative_a);
    }
    wide_b.Subtract(wide_a);
    return A::RoundToFit(wide_b, scale, negative_b);
  }
  // Both stay below 2^126 after aligning.
  if (shift > 0) {
    mantissa_b *= kPow10[shift];
  } else if (shift < 0) {
    mantissa_a *= kPow10[-shift];
  }
  u128 result;
  bool negative;
  if (negative_a == negative_b) {
    result = mantissa_a + mantissa_b;
    negative = negative_a;
  } else if (mantissa_a >= mantissa_b) {
    result = mantissa_a - mantissa_b;
    negative = negative_a;
  } else {
    result = mantissa_b - mantissa_a;
    negative = negative_b;
  }
  if (result < kTwo96) return A::Make(result, scale, negative);
  return A::RoundToFit(Wide::From(result), scale, negative);
}

Decimal operator+(Decimal a, Decimal b) { return Decimal::AddCore(a, b, false); }

Decimal operator-(Decimal a, Decimal b) { return Decimal::AddCore(a, b, true); }

Decimal operator*(Decimal a, Decimal b) {
  using A = DecimalAccess;
  const int scale = a.scale_ + b.scale_;
  const bool negative = a.negative_ != b.negative_;
  if (a.high_ == 0 && b.high_ == 0) {
    const u128 product = static_cast<u128>(a.low64_) * b.low64_;
    if (product < kTwo96 && scale <= kMaxScale) return A::Make(product, scale, negative);
    return A::RoundToFit(Wide::From(product), scale, negative);
  }
  return A::RoundToFit(Wide::Multiply(A::Mantissa(a), A::Mantissa(b)), scale, negative);
}

Decimal operator/(Decimal a, Decimal b) {
  using A = DecimalAccess;
  if (b.IsZero()) throw DivisionByZeroError();
  const u128 divisor = A::Mantissa(b);
  const bool negative = a.negative_ != b.negative_;
  // The quotient's mantissa at scale t is dividend * 10^(t - preferred) / divisor; it is built
  // in long division, several digits per step while they fit.
  const int preferred = a.scale_ - b.scale_;
  u128 quotient = A::Mantissa(a) / divisor;
  u128 remainder = A::Mantissa(a) % divisor;  // always below the divisor, so below 2^96
  int scale = preferred;
  while (scale < 0) {
    const int step = std::min(-scale, 9);
    const u128 scaled = remainder * kPow10[step];
    quotient = quotient * kPow10[step] + scaled / divisor;
    remainder = scaled % divisor;
    if (quotient >= kTwo96) throw OverflowError();
    scale += step;
  }
  while (remainder != 0 && scale < kMaxScale) {
    const int step = std::min(kMaxScale - scale, 9);
    if (quotient < kTwo96 / kPow10[step]) {
      const u128 scaled = remainder * kPow10[step];
      quotient = quotient * kPow10[step] + scaled / divisor;
      remainder = scaled % divisor;
      scale += step;
    } else {
      const u128 scaled = remainder * 10;
      const u128 next = quotient * 10 + scaled / divisor;
      if (next >= kTwo96) break;
      quotient = next;
      remainder = scaled % divisor;
      ++scale;
    }
  }
  if (remainder != 0) {
    const u128 twice = remainder * 2;
    if (twice > divisor || (twice == divisor && IsOdd(quotient))) {
      ++quotient;
      if (quotient == kTwo96) {
        if (scale == 0) throw OverflowError();
        quotient = kTwo96OverTenRounded;
        --scale;
      }
    }
  }
  // Digits past the first exact one (or zeros from rounding) are not kept.
  const int min_scale = std::max(preferred, 0);
  while (scale > min_scale && quotient % 10 == 0) {
    quotient /= 10;
    --scale;
  }
  return A::Make(quotient, scale, negative);
}

Decimal operator%(Decimal a, Decimal b) {
  using A = DecimalAccess;
  if (b.IsZero()) throw DivisionByZeroError();
  const u128 mantissa_a = A::Mantissa(a);
  const u128 mantissa_b = A::Mantissa(b);
  const int scale = std::max(a.scale_, b.scale_);
  u128 remainder;
  if (a.scale_ >= b.scale_) {
    // b scaled up; once it passes 2^96 it exceeds a, which is then the remainder.
    u128 divisor = mantissa_b;
    for (int shift = a.scale_ - b.scale_; shift > 0 && divisor < kTwo96;) {
      const int step = std::min(shift, 9);
      divisor *= kPow10[step];
      shift -= step;
    }
    remainder = mantissa_a % divisor;
  } else {
    // (a * 10^n) mod b, a step of up to nine digits at a time.
    remainder = mantissa_a % mantissa_b;
    for (int shift = b.scale_ - a.scale_; shift > 0;) {
      const int step = std::min(shift, 9);
      remainder = remainder * kPow10[step] % mantissa_b;
      shift -= step;
    }
  }
  return A::Make(remainder, scale, a.negative_);
}

std::optional<Decimal> Decimal::TryParse(QStringView text) noexcept {
  Decimal result;
  if (DecimalAccess::ParseCore(text, result) != ParseStatus::Ok) return std::nullopt;
  return result;
}

Decimal Decimal::Parse(QStringView text) {
  Decimal result;
  switch (DecimalAccess::ParseCore(text, result)) {
    case ParseStatus::Ok:
      return result;
    case ParseStatus::Overflow:
      throw OverflowError();
    case ParseStatus::BadFormat:
      break;
  }
  throw TextFormatError();
}

Decimal Decimal::Normalize() const noexcept {
  u128 mantissa = DecimalAccess::Mantissa(*this);
  int scale = scale_;
  if (mantissa == 0) return Zero;
  while (scale > 0 && mantissa % 10 == 0) {
    mantissa /= 10;
    --scale;
  }
  return DecimalAccess::Make(mantissa, scale, negative_);
}

Decimal Decimal::Abs() const noexcept {
  Decimal copy = *this;
  copy.negative_ = false;
  return copy;
}

Decimal Decimal::Round(int decimals, MidpointRounding mode) const {
  if (decimals < 0 || decimals > kMaxScale) {
    throw BadArgumentError(
        QStringLiteral("Decimal can only round to between 0 and 28 digits of precision."));
  }
  if (decimals >= scale_) return *this;
  const u128 divisor = kPow10[scale_ - decimals];
  const u128 mantissa = DecimalAccess::Mantissa(*this);
  u128 quotient = mantissa / divisor;
  const u128 twice = mantissa % divisor * 2;
  const bool up = mode == MidpointRounding::AwayFromZero
                      ? twice >= divisor
                      : twice > divisor || (twice == divisor && IsOdd(quotient));
  if (up) ++quotient;
  return DecimalAccess::Make(quotient, decimals, negative_);
}

Decimal Decimal::Truncate() const noexcept {
  if (scale_ == 0) return *this;
  return DecimalAccess::Make(DecimalAccess::Mantissa(*this) / kPow10[scale_], 0, negative_);
}

Decimal Decimal::Floor() const noexcept {
  if (scale_ == 0) return *this;
  const u128 mantissa = DecimalAccess::Mantissa(*this);
  u128 quotient = mantissa / kPow10[scale_];
  if (negative_ && mantissa % kPow10[scale_] != 0) ++quotient;
  return DecimalAccess::Make(quotient, 0, negative_);
}

Decimal Decimal::Ceiling() const noexcept {
  if (scale_ == 0) return *this;
  const u128 mantissa = DecimalAccess::Mantissa(*this);
  u128 quotient = mantissa / kPow10[scale_];
  if (!negative_ && mantissa % kPow10[scale_] != 0) ++quotient;
  return DecimalAccess::Make(quotient, 0, negative_);
}

QString Decimal::ToString() const { return DecimalAccess::Format(*this, scale_); }

void Decimal::AppendTo(QString& text) const {
  DecimalAccess::AppendFormatted(text, *this, scale_, true);
}

QString Decimal::ToFixed(int decimals, MidpointRounding mode) const {
  if (decimals < 0 || decimals > kMaxScale) {
    throw BadArgumentError(QStringLiteral("The number of decimals must be between 0 and 28."));
  }
  return DecimalAccess::Format(Round(decimals, mode), decimals);
}

double Decimal::ToDouble() const noexcept {
  const long double magnitude = static_cast<long double>(DecimalAccess::Mantissa(*this)) /
                                static_cast<long double>(kPow10[scale_]);
  return static_cast<double>(negative_ ? -magnitude : magnitude);
}

std::int64_t Decimal::ToInt64() const {
  const u128 integer = DecimalAccess::Mantissa(*this) / kPow10[scale_];
  constexpr u128 kLimit = static_cast<u128>(1) << 63;
  if (negative_) {
    if (integer > kLimit) throw OverflowError();
    return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(integer));
  }
  if (integer >= kLimit) throw OverflowError();
  return static_cast<std::int64_t>(integer);
}

std::size_t Decimal::Hash(std::size_t seed) const noexcept {
  const Decimal normal = Normalize();
  return qHashMulti(seed, normal.low64_, normal.high_, normal.scale_, normal.negative_);
}

}  // namespace quintavel
