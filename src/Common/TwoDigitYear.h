#pragma once

namespace quintavel {

// The year a two-digit year stands for, as desktop calendars read short dates: 00-49 in the
// 2000s, 50-99 in the 1900s ("3/5/24" is 2024, "12/31/98" is 1998).
constexpr int FullYearOfTwoDigits(int two_digits) {
  return two_digits + (two_digits <= 49 ? 2000 : 1900);
}

}  // namespace quintavel
