#pragma once

#include <vector>

#include "Domain/Entities/Posting.h"
#include "Domain/ValueObjects/Money.h"

namespace quintavel {

// Gives `posting` the amount `amount`, its text in the style the journal wrote an amount of
// `style_sources` (the posting's own as it was read, else another posting in the same
// commodity): the commodity's side and spacing, the sign's place, the decimal mark, the digit
// groups and at least as many decimals. Without a source that shows a style, the posting carries
// no text and the serializer writes the journal form. An elided amount stays elided.
void SetAmountInJournalStyle(Posting& posting, const Money& amount,
                             const std::vector<const Posting*>& style_sources);
// Whether `posting` carries the text of one plain amount (no price, cost or balance assertion)
// as the journal wrote it: a style source for amounts of its commodity.
bool ShowsAmountStyle(const Posting& posting);

}  // namespace quintavel
