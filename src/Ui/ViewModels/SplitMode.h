#pragma once

namespace quintavel {

// How a register row is edited as several lines.
enum class SplitMode {
  // A single category, or a transfer.
  None = 0,
  // Split over several categories; the row's category shows "Split".
  Allocation = 1,
  // An exchange between accounts; the row's category shows "Exchange".
  Balance = 2,
};

}  // namespace quintavel
