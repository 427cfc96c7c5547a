#include "Infrastructure/Pricing/PricesJournalWriter.h"

#include <QStringList>

#include "Common/Exceptions.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Infrastructure/Pricing/PricingJsonContext.h"

namespace quintavel {

namespace {

constexpr char16_t kLineFeed = u'\n';

// Characters that end an unquoted commodity symbol when the journal is read back.
bool BreaksCommodity(QChar c) {
  static const QString kSpecial = QStringLiteral("-+.@*;\"{}=");
  return c.isSpace() || c.isDigit() || c.category() == QChar::Other_Control || kSpecial.contains(c);
}

}  // namespace

PricesJournalWriter::PricesJournalWriter(std::shared_ptr<IFileSystem> files)
    : files_(std::move(files)) {}

QString PricesJournalWriter::Format(const Price& price, const JournalParser::DecimalMarks& marks) {
  QString rate = price.Rate.ToString();
  if (marks.value(price.To) == u',') rate.replace(u'.', u',');
  return QStringLiteral("P ") + price.Date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' +
         price.From + u' ' + rate + u' ' + price.To;
}

QSet<PriceKey> PricesJournalWriter::ExistingKeys(const QString& text) {
  QSet<PriceKey> keys;
  for (QStringView raw : QStringView(text).split(kLineFeed)) {
    const QStringView line = raw.trimmed();
    if (line.size() < 2 || line[0] != u'P' || line[1] != u' ') continue;
    const QList<QStringView> pieces = line.split(u' ', Qt::SkipEmptyParts);
    if (pieces.size() < 5) continue;
    QString date_text = pieces[1].toString();
    date_text.replace(u'/', u'-');
    const std::optional<QDate> date = PricingJsonContext::ParseExactDate(date_text);
    if (!date) continue;
    keys.insert(PriceKey{*date, pieces[2].toString(), pieces[4].toString()});
  }
  return keys;
}

std::optional<QString> PricesJournalWriter::CommodityProblem(const QString& commodity) {
  if (commodity.trimmed().isEmpty()) return QStringLiteral("A commodity name is missing.");
  for (const QChar c : commodity) {
    if (BreaksCommodity(c)) {
      return QStringLiteral("The commodity \"") + commodity +
             QStringLiteral(
                 "\" cannot be stored as a price: a commodity name may not contain "
                 "spaces, digits or any of - + . @ * ; \" { } =.");
    }
  }
  return std::nullopt;
}

std::optional<QString> PricesJournalWriter::PriceProblem(const Price& price) {
  if (!price.Date.isValid() || price.Date.year() < 1 || price.Date.year() > 9999) {
    return QStringLiteral("A price has no valid date.");
  }
  if (std::optional<QString> problem = CommodityProblem(price.From)) return problem;
  return CommodityProblem(price.To);
}

QCoro::Task<Result<int>> PricesJournalWriter::AppendAsync(QString path, std::vector<Price> prices,
                                                          CancellationToken cancel) {
  co_return co_await AppendAsync(std::move(path), std::move(prices), nullptr, std::move(cancel));
}

QCoro::Task<Result<int>> PricesJournalWriter::AppendAsync(
    QString path, std::vector<Price> prices, std::shared_ptr<const JournalSnapshot> snapshot,
    CancellationToken cancel) {
  for (const Price& price : prices) {
    if (std::optional<QString> problem = PriceProblem(price)) {
      co_return Error(ErrorCode::Exception, *problem);
    }
  }
  if (cancel.IsCancellationRequested()) {
    co_return Error(ErrorCode::Cancelled, OperationCancelled().Message());
  }
  AsyncLock::Releaser held;
  try {
    held = co_await lock_.LockAsync(cancel);
  } catch (const OperationCancelled& cancelled) {
    co_return Error(ErrorCode::Cancelled, cancelled.Message());
  }

  const Result<bool> exists = co_await files_->FileExistsAsync(path, cancel);
  if (!exists.IsOk()) co_return exists.Error();
  QString existing;
  if (exists.Value()) {
    Result<QString> read = co_await files_->ReadAllTextAsync(path, cancel);
    if (!read.IsOk()) co_return read.Error();
    existing = std::move(read).Value();
  }

  JournalParser::DecimalMarks marks;
  if (snapshot) {
    const QByteArray body = existing.toUtf8();
    marks = exists.Value() ? snapshot->MarksAt(path, body, body.size()) : snapshot->DecimalMarks;
  }
  QSet<PriceKey> keys = ExistingKeys(existing);
  QString added;
  int count = 0;
  for (const Price& price : prices) {
    const PriceKey key{price.Date, price.From, price.To};
    if (keys.contains(key)) continue;
    keys.insert(key);
    added += Format(price, marks);
    added += kLineFeed;
    ++count;
  }
  if (count == 0) co_return 0;

  QString content = existing;
  if (!content.isEmpty() && !content.endsWith(kLineFeed)) content += kLineFeed;
  content += added;
  const Result<Unit> written = co_await files_->WriteAllTextAsync(path, content, cancel);
  if (!written.IsOk()) co_return written.Error();
  co_return count;
}

}  // namespace quintavel
