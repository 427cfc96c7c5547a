#include "Domain/ValueObjects/AccountPath.h"

#include <utility>

#include "Domain/ValueObjects/AsciiCase.h"

namespace quintavel {

namespace {

QStringList SplitSegments(const QString& text) {
  // An empty text still gives one (empty) segment.
  QStringList segments = text.split(u':', Qt::KeepEmptyParts);
  if (segments.isEmpty()) segments.append(QString());
  return segments;
}

std::size_t HashOf(const QStringList& segments, bool is_virtual) {
  std::size_t hash = qHashMulti(0, is_virtual);
  for (const QString& segment : segments) hash = qHashMulti(hash, segment);
  return hash;
}

AccountType TypeOf(const QStringList& segments) {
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

bool IsCreditCardPath(const QStringList& segments) {
  return segments.size() >= 2 && EqualsIgnoringAsciiCase(segments[0], u"Liabilities") &&
         EqualsIgnoringAsciiCase(segments[1], u"CreditCard");
}

}  // namespace

const QStringList AccountPath::kNoSegments;
const QString AccountPath::kNoText;

namespace {

QString JournalText(const QStringList& segments, bool is_virtual) {
  const QString joined = segments.join(u':');
  return is_virtual ? u'[' + joined + u']' : joined;
}

}  // namespace

AccountPath::Node::Node(QStringList list, bool is_virtual_path)
    : segments(std::move(list)),
      text(JournalText(segments, is_virtual_path)),
      hash(HashOf(segments, is_virtual_path)),
      inferred(TypeOf(segments)),
      is_virtual(is_virtual_path),
      credit_card(IsCreditCardPath(segments)) {}

AccountPath::AccountPath(const QString& text, bool is_virtual) {
  QString trimmed = text.trimmed();
  if (trimmed.startsWith(u'[') && trimmed.endsWith(u']') && trimmed.size() >= 2) {
    trimmed = trimmed.mid(1, trimmed.size() - 2);
    is_virtual = true;
  }
  node_ = QExplicitlySharedDataPointer<const Node>(new Node(SplitSegments(trimmed), is_virtual));
}

AccountPath::AccountPath(QStringList segments, bool is_virtual)
    : node_(new Node(std::move(segments), is_virtual)) {}

QString AccountPath::Name() const {
  const QStringList& segments = Segments();
  return segments.isEmpty() ? QString() : segments.last();
}

QString AccountPath::DisplayName() const {
  const QStringList& segments = Segments();
  if (IsCreditCard() && segments.size() > 2) return segments.mid(2).join(u':');
  if (segments.size() > 1) return segments.mid(1).join(u':');
  return Name();
}

AccountPath AccountPath::WithType(quintavel::AccountType type) const {
  const QStringList& segments = Segments();
  if (segments.isEmpty()) return *this;
  // Unknown's empty root still counts as one segment, so an unrecognised first one is replaced.
  const qsizetype replaced = this->AccountType().RootSegment().split(u':').size();
  QStringList result = SplitSegments(type.RootSegment());
  result.append(segments.mid(replaced));
  return AccountPath(std::move(result), IsVirtual());
}

AccountPath AccountPath::WithDisplayName(const QString& name) const {
  const QStringList& segments = Segments();
  if (segments.isEmpty()) return AccountPath(name, IsVirtual());
  qsizetype kept = 0;
  if (IsCreditCard() && segments.size() > 2) {
    kept = 2;
  } else if (segments.size() > 1) {
    kept = 1;
  }
  QStringList result = segments.first(kept);
  result.append(SplitSegments(name));
  return AccountPath(std::move(result), IsVirtual());
}

QString AccountPath::ToString() const { return Text(); }

}  // namespace quintavel
