#include "Infrastructure/Harrowmint/HarrowmintJsonContext.h"

#include <QRegularExpression>

#include "Infrastructure/Import/Json/JsonTextTree.h"
#include "Infrastructure/Pricing/PricingJsonContext.h"

namespace quintavel {

namespace {

constexpr std::size_t kMaxDepth = 64;

using Node = JsonTextNode;

[[noreturn]] void Invalid(const QString& what) { throw TextFormatError(what); }

QString Path(const QString& parent, const char* key) {
  return parent + u'.' + QString::fromLatin1(key);
}

std::optional<QString> ReadText(const Node& object, const char* key, const QString& parent) {
  const Node* node = object.Member(QString::fromLatin1(key));
  if (!node || node->kind == Node::Kind::Null) return std::nullopt;
  if (node->kind != Node::Kind::String) {
    Invalid(QStringLiteral("The JSON value at %1 is not a string.").arg(Path(parent, key)));
  }
  return node->text;
}

std::optional<Decimal> ReadAmount(const Node& object, const char* key, const QString& parent) {
  const Node* node = object.Member(QString::fromLatin1(key));
  if (!node || node->kind == Node::Kind::Null) return std::nullopt;
  if (node->kind != Node::Kind::Number) {
    Invalid(QStringLiteral("The JSON value at %1 is not a number.").arg(Path(parent, key)));
  }
  std::optional<Decimal> value = PricingJsonContext::ParseJsonNumber(node->text);
  if (!value) {
    Invalid(QStringLiteral("The JSON number at %1 is out of range.").arg(Path(parent, key)));
  }
  return value;
}

QDate ReadDate(const Node& object, const QString& parent) {
  const Node* node = object.Member(u"date");
  if (!node) return QDate(1, 1, 1);
  static const QRegularExpression kForm(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  const QString where = Path(parent, "date");
  if (node->kind != Node::Kind::String) {
    Invalid(QStringLiteral("The JSON value at %1 is not a date string.").arg(where));
  }
  const QDate date = QDate::fromString(node->text, QStringLiteral("yyyy-MM-dd"));
  if (!kForm.match(node->text).hasMatch() || !date.isValid()) {
    Invalid(QStringLiteral("The JSON value at %1 is not a date of the form yyyy-MM-dd: %2")
                .arg(where, node->text));
  }
  return date;
}

bool ReadFlag(const Node& object, const char* key, const QString& parent) {
  const Node* node = object.Member(QString::fromLatin1(key));
  if (!node) return false;
  if (node->kind != Node::Kind::Bool) {
    Invalid(QStringLiteral("The JSON value at %1 is not true or false.").arg(Path(parent, key)));
  }
  return node->flag;
}

QDateTime ReadInstant(const Node& object, const char* key, const QString& parent) {
  const Node* node = object.Member(QString::fromLatin1(key));
  if (!node) return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
  const QString where = Path(parent, key);
  if (node->kind != Node::Kind::String) {
    Invalid(QStringLiteral("The JSON value at %1 is not a date and time string.").arg(where));
  }
  const QDateTime instant = QDateTime::fromString(node->text, Qt::ISODateWithMs);
  if (!instant.isValid()) {
    Invalid(QStringLiteral("The JSON value at %1 is not an ISO 8601 date and time: %2")
                .arg(where, node->text));
  }
  return instant;
}

HarrowmintTransaction ReadTransaction(const Node& node, const QString& where) {
  if (node.kind != Node::Kind::Object) {
    Invalid(QStringLiteral("The JSON value at %1 is not a transaction object.").arg(where));
  }
  HarrowmintTransaction transaction;
  transaction.Date = ReadDate(node, where);
  transaction.Payee = ReadText(node, "payee", where).value_or(QString());
  transaction.Memo = ReadText(node, "memo", where);
  transaction.Outflow = ReadAmount(node, "outflow", where);
  transaction.Inflow = ReadAmount(node, "inflow", where);
  transaction.RunningBalance = ReadAmount(node, "runningBalance", where);
  transaction.IsPending = ReadFlag(node, "isPending", where);
  transaction.Category = ReadText(node, "category", where);
  return transaction;
}

}  // namespace

std::optional<HarrowmintOutput> HarrowmintJsonContext::ReadOutput(const QByteArray& json) {
  QByteArrayView text(json);
  if (text.startsWith("\xEF\xBB\xBF")) text = text.sliced(3);
  Node root;
  try {
    root = ParseJsonTextTree(text, kMaxDepth);
  } catch (const JsonTextTreeException& error) {
    if (error.TooDeep()) {
      Invalid(QStringLiteral("The JSON nesting is deeper than %1 levels.").arg(kMaxDepth));
    }
    Invalid(QStringLiteral("The file is not valid JSON: ") + error.Message());
  }
  if (root.kind == Node::Kind::Null) return std::nullopt;
  const QString where = QStringLiteral("$");
  if (root.kind != Node::Kind::Object) {
    Invalid(QStringLiteral("The file does not hold a JSON object."));
  }
  HarrowmintOutput output;
  const std::optional<QString> bank = ReadText(root, "bank", where);
  if (!bank) Invalid(QStringLiteral("The file lacks the required property \"bank\"."));
  output.Bank = *bank;
  output.ScrapedAt = ReadInstant(root, "scrapedAt", where);
  const Node* transactions = root.Member(u"transactions");
  if (!transactions || transactions->kind == Node::Kind::Null) {
    Invalid(QStringLiteral("The file lacks the required property \"transactions\"."));
  }
  if (transactions->kind != Node::Kind::Array) {
    Invalid(QStringLiteral("The JSON value at $.transactions is not an array."));
  }
  output.Transactions.reserve(transactions->items.size());
  for (std::size_t i = 0; i < transactions->items.size(); ++i) {
    output.Transactions.push_back(
        ReadTransaction(transactions->items[i], QStringLiteral("$.transactions[%1]").arg(i)));
  }
  return output;
}

}  // namespace quintavel
