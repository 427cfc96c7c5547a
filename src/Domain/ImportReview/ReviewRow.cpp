#include "Domain/ImportReview/ReviewRow.h"

#include "Domain/Entities/Record.h"

namespace quintavel {

bool operator==(const ReviewRow& left, const ReviewRow& right) {
  const bool same_bank_row =
      left.BankRecord == right.BankRecord ||
      (left.BankRecord && right.BankRecord && *left.BankRecord == *right.BankRecord);
  return left.Classification == right.Classification && same_bank_row &&
         left.OurRecord == right.OurRecord && left.AccountPath == right.AccountPath &&
         left.Tooltip == right.Tooltip;
}

}  // namespace quintavel
