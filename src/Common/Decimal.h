#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>

#include "Common/Exceptions.h"

namespace quintavel {

// How a value exactly halfway between two results is rounded.
enum class MidpointRounding {
  ToEven,        // to the neighbour whose last digit is even (2.5 -> 2, 3.5 -> 4)
  AwayFromZero,  // to the neighbour further from zero (2.5 -> 3, -2.5 -> -3)
};

// Integer types a Decimal converts from (bool is not a number here).
template <typename T>
concept DecimalInteger = std::integral<T> && !std::same_as<T, bool>;

// An exact decimal number: a 96-bit unsigned mantissa, a sign and a scale of 0 to 28 decimal
// places (value = mantissa / 10^scale). Every amount and rate is one; binary floating point would
// turn 0.1 + 0.2 into something else than 0.3.
//
// Equality and ordering are numeric (1.5 == 1.50) while the scale is kept as written and as the
// arithmetic gives it, so 1.50 still prints "1.50". Results beyond the range throw
// OverflowError rather than give a wrong number. A zero is never negative.
class Decimal {
 public:
  static const Decimal Zero;
  static const Decimal One;
  static const Decimal MinusOne;
  static const Decimal MaxValue;  // 79228162514264337593543950335
  static const Decimal MinValue;  // -79228162514264337593543950335

  constexpr Decimal() noexcept = default;

  // Every integer fits (the 96-bit mantissa holds any 64-bit value), so the conversion is implicit.
  template <DecimalInteger T>
  constexpr Decimal(T value) noexcept {  // NOLINT(google-explicit-constructor)
    if constexpr (std::is_signed_v<T>) {
      const auto wide = static_cast<std::int64_t>(value);
      negative_ = wide < 0;
      low64_ = negative_ ? 0 - static_cast<std::uint64_t>(wide) : static_cast<std::uint64_t>(wide);
    } else {
      low64_ = static_cast<std::uint64_t>(value);
    }
  }

  // The mantissa as three 32-bit words (low first), the sign and the scale (0 to 28; anything else
  // throws BadArgumentError).
  constexpr Decimal(std::uint32_t lo, std::uint32_t mid, std::uint32_t hi, bool is_negative,
                    int scale)
      : low64_((static_cast<std::uint64_t>(mid) << 32) | lo), high_(hi) {
    if (scale < 0 || scale > kMaxScale) {
      throw BadArgumentError(
          QStringLiteral("Decimal's scale value must be between 0 and 28, inclusive."));
    }
    scale_ = static_cast<std::uint8_t>(scale);
    negative_ = is_negative && (low64_ != 0 || high_ != 0);
  }

  static constexpr int kMaxScale = 28;

  // A scale byte no decimal ever holds, and where the scale lies in a decimal's bytes: storage
  // holding no decimal can be marked with it (an empty optional amount keeps no flag of its own).
  static constexpr std::uint8_t kNoValueScale = 0xFF;
  static constexpr std::size_t ScaleOffset() noexcept { return offsetof(Decimal, scale_); }

  // The invariant form: an optional leading '-' or '+', digits with at most one '.', at least one
  // digit, nothing else. More than 28 decimals (or more digits than fit) round half to even.
  // Nothing for other text or a value beyond the range.
  static std::optional<Decimal> TryParse(QStringView text) noexcept;
  // As TryParse, but throws TextFormatError for text of another form and OverflowError for a
  // value beyond the range.
  static Decimal Parse(QStringView text);

  int Scale() const noexcept { return scale_; }
  // -1, 0 or 1.
  int Sign() const noexcept { return IsZero() ? 0 : (negative_ ? -1 : 1); }
  bool IsZero() const noexcept { return low64_ == 0 && high_ == 0; }

  // The same number without trailing zeros after the decimal point (1.500 -> 1.5, 2.00 -> 2).
  Decimal Normalize() const noexcept;
  Decimal Abs() const noexcept;

  // Rounds to `decimals` places (0 to 28, else BadArgumentError); a number with fewer decimals
  // is returned unchanged, so rounding never adds trailing zeros.
  Decimal Round(int decimals = 0, MidpointRounding mode = MidpointRounding::ToEven) const;
  Decimal Truncate() const noexcept;  // towards zero, scale 0
  Decimal Floor() const noexcept;     // towards negative infinity, scale 0
  Decimal Ceiling() const noexcept;   // towards positive infinity, scale 0

  // The invariant text with exactly Scale() decimals: "1.50", "-0.001", "0".
  QString ToString() const;
  // ToString() appended to `text`, without a string of its own.
  void AppendTo(QString& text) const;
  // The invariant text with exactly `decimals` places (0 to 28, else BadArgumentError): rounded
  // with `mode` when the number has more, padded with zeros when it has fewer.
  QString ToFixed(int decimals, MidpointRounding mode) const;
  // Approximate; for charts, never for amounts.
  double ToDouble() const noexcept;
  // The integer part (truncated); OverflowError beyond the range of a 64-bit integer.
  std::int64_t ToInt64() const;

  friend Decimal operator+(Decimal a, Decimal b);
  friend Decimal operator-(Decimal a, Decimal b);
  friend Decimal operator*(Decimal a, Decimal b);
  // The exact quotient when it has at most 28 decimals (and at least the dividend's scale minus
  // the divisor's); otherwise as many significant digits as fit, rounded half to even, without
  // trailing zeros. DivisionByZeroError for a zero divisor.
  friend Decimal operator/(Decimal a, Decimal b);
  // a - b * truncate(a / b): the sign of a, the larger of the two scales.
  friend Decimal operator%(Decimal a, Decimal b);
  friend Decimal operator-(Decimal a) noexcept {
    a.negative_ = !a.negative_ && !a.IsZero();
    return a;
  }

  Decimal& operator+=(Decimal other) { return *this = *this + other; }
  Decimal& operator-=(Decimal other) { return *this = *this - other; }
  Decimal& operator*=(Decimal other) { return *this = *this * other; }
  Decimal& operator/=(Decimal other) { return *this = *this / other; }
  Decimal& operator%=(Decimal other) { return *this = *this % other; }

  friend bool operator==(Decimal a, Decimal b) noexcept { return Compare(a, b) == 0; }
  // Weak: 1.5 and 1.50 are equivalent but print differently.
  friend std::weak_ordering operator<=>(Decimal a, Decimal b) noexcept {
    return Compare(a, b) <=> 0;
  }

  // Equal for numerically equal values whatever their scales.
  friend std::size_t qHash(Decimal value, std::size_t seed = 0) noexcept {
    return value.Hash(seed);
  }

 private:
  static int Compare(Decimal a, Decimal b) noexcept;
  std::size_t Hash(std::size_t seed) const noexcept;
  static Decimal AddCore(Decimal a, Decimal b, bool negate_b);

  friend struct DecimalAccess;

  std::uint64_t low64_ = 0;  // mantissa bits 0-63
  std::uint32_t high_ = 0;   // mantissa bits 64-95
  std::uint8_t scale_ = 0;
  bool negative_ = false;
};

inline constexpr Decimal Decimal::Zero{};
inline constexpr Decimal Decimal::One{1};
inline constexpr Decimal Decimal::MinusOne{-1};
inline constexpr Decimal Decimal::MaxValue{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, false, 0};
inline constexpr Decimal Decimal::MinValue{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, true, 0};

}  // namespace quintavel

template <>
struct std::hash<quintavel::Decimal> {
  std::size_t operator()(quintavel::Decimal value) const noexcept { return qHash(value, 0); }
};
