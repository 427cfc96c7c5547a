#include "Domain/ValueObjects/AccountPath.h"

#include "Domain/ValueObjects/AsciiCase.h"

#include <utility>

namespace quintavel {

namespace {

QStringList SplitSegments(const QString& text) {
  // An empty text still gives one (empty) segment.
  QStringList segments = text.split(u':', Qt::KeepEmptyParts);
  if (segments.isEmpty()) segments.append(QString());
  return segments;
}

}  // namespace

AccountPath::AccountPath(const QString& text, bool is_virtual) {
  QString trimmed = text.trimmed();
  if (trimmed.startsWith(u'[') && trimmed.endsWith(u']') && trimmed.size() >= 2) {
    trimmed = trimmed.mid(1, trimmed.size() - 2);
    is_virtual = true;
  }
  segments_ = SplitSegments(trimmed);
  is_virtual_ = is_virtual;
}

AccountPath::AccountPath(QStringList segments, bool is_virtual)
    : segments_(std::move(segments)), is_virtual_(is_virtual) {}

const QStringList& AccountPath::Segments() const noexcept {
  static const QStringList kNone;
  return segments_ ? *segments_ : kNone;
}

QString AccountPath::Name() const {
  const QStringList& segments = Segments();
  return segments.isEmpty() ? QString() : segments.last();
}

bool AccountPath::IsCreditCard() const {
  const QStringList& segments = Segments();
  return segments.size() >= 2 && EqualsIgnoringAsciiCase(segments[0], u"Liabilities") &&
         EqualsIgnoringAsciiCase(segments[1], u"CreditCard");
}

QString AccountPath::DisplayName() const {
  const QStringList& segments = Segments();
  if (IsCreditCard() && segments.size() > 2) return segments.mid(2).join(u':');
  if (segments.size() > 1) return segments.mid(1).join(u':');
  return Name();
}

quintavel::AccountType AccountPath::InferType() const {
  const QStringList& segments = Segments();
  if (segments.isEmpty()) return AccountType::Unknown();
  // Culture-free lower-casing: the same in every user's locale.
  const QString root = segments.first().toLower();
  if (root == u"asset" || root == u"assets") return AccountType::Asset();
  if (root == u"liability" || root == u"liabilities") return AccountType::Liability();
  if (root == u"equity") return AccountType::Equity();
  if (root == u"income" || root == u"revenue" || root == u"revenues") {
    return AccountType::Income();
  }
  if (root == u"expense" || root == u"expenses") return AccountType::Expense();
  if (root == u"budget") return AccountType::Budget();
  if (root == u"tracking") return AccountType::Tracking();
  return AccountType::Unknown();
}

quintavel::AccountType AccountPath::AccountType() const {
  return IsCreditCard() ? AccountType::CreditCard() : InferType();
}

AccountPath AccountPath::WithType(quintavel::AccountType type) const {
  const QStringList& segments = Segments();
  if (segments.isEmpty()) return *this;
  // Unknown's empty root still counts as one segment, so an unrecognised first one is replaced.
  const qsizetype replaced = this->AccountType().RootSegment().split(u':').size();
  QStringList result = SplitSegments(type.RootSegment());
  result.append(segments.mid(replaced));
  return AccountPath(std::move(result), is_virtual_);
}

AccountPath AccountPath::WithDisplayName(const QString& name) const {
  const QStringList& segments = Segments();
  if (segments.isEmpty()) return AccountPath(name, is_virtual_);
  qsizetype kept = 0;
  if (IsCreditCard() && segments.size() > 2) {
    kept = 2;
  } else if (segments.size() > 1) {
    kept = 1;
  }
  QStringList result = segments.first(kept);
  result.append(SplitSegments(name));
  return AccountPath(std::move(result), is_virtual_);
}

QString AccountPath::ToString() const {
  if (!segments_) return QString();
  const QString joined = segments_->join(u':');
  return is_virtual_ ? u'[' + joined + u']' : joined;
}

}  // namespace quintavel
