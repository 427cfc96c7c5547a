#pragma once

#include <QString>

namespace quintavel {

// Where a currency symbol stands beside a number. The numbers are those of the stored form.
enum class SymbolPosition {
  Before = 0,  // "$12.00"
  After = 1,   // "12.00 EUR"
  None = 2,    // "12.00"
};

// The member's name ("Before", "After", "None"), for the text forms of records that hold one.
QString ToText(SymbolPosition position);

}  // namespace quintavel
