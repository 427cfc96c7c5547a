#include "Domain/ImportReview/ImportTagGenerator.h"

#include <QCryptographicHash>

namespace quintavel {

namespace {

// The row's amount as the key writes it: two decimals, "." as decimal point, no group
// separators, halves rounded away from zero, and no minus sign on a value that rounds to zero.
QString KeyAmount(const BankRecord& row) {
  Decimal amount = Decimal::Zero;
  if (row.Outflow) {
    amount = -*row.Outflow;
  } else if (row.Inflow) {
    amount = *row.Inflow;
  }
  return amount.ToFixed(2, MidpointRounding::AwayFromZero);
}

// A row without a date gets the earliest date rather than an empty piece, so the key keeps its
// shape.
QString KeyDate(const BankRecord& row) {
  if (!row.Date.isValid()) return QStringLiteral("0001-01-01");
  return row.Date.toString(u"yyyy-MM-dd");
}

}  // namespace

QString ImportTagGenerator::Key(const BankRecord& row) {
  return row.BankId + u':' + KeyDate(row) + u':' + KeyAmount(row) + u':' + row.Payee + u'|' +
         row.Memo;
}

QString ImportTagGenerator::Generate(const BankRecord& row) {
  const QByteArray digest = QCryptographicHash::hash(Key(row).toUtf8(), QCryptographicHash::Sha256);
  // toHex writes lower-case digits; three bytes are the first six of them.
  return row.BankId + u':' + QString::fromLatin1(digest.left(3).toHex());
}

}  // namespace quintavel
