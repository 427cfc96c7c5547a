/*
 * Decides whether a record satisfies a tree of rule conditions. A group asks its own conditions
 * first and then recurses into its subgroups, while a single condition splits on its field: Amount
 * goes through AmountOf to a numeric comparison, the other fields go through GetFieldValue to a
 * text comparison. The numbers of a rule stay text until they are compared and are parsed again
 * for each comparison. Whatever is absent or can't be read counts as "no match" and is not
 * reported as an error.
 */
#include "Domain/Services/RecordMatcher.h"

#include <QChar>
#include <QLocale>
#include <algorithm>

#include "Domain/Entities/Record.h"
#include "Domain/Services/UserRegex.h"

namespace quintavel {

namespace {

// The separators and signs of one number form.
struct NumberForm {
  QString decimal_point;
  QString group_separator;
  QString negative_sign;
  QString positive_sign;
  // Groups of exactly three digits after a first group of one to three.
  bool strict_groups = false;
};

bool IsNumberWhite(QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// A plain blank also stands for the no-break blanks that some locales group digits with, since
// that is what people type.
bool MatchAt(QStringView text, qsizetype at, QStringView token, qsizetype* length) {
  // An empty token must fail: a locale without a group separator would otherwise match with length
  // 0, and the digit loop in ParseInForm would never advance. `length` is written on success only.
  if (token.isEmpty() || at + token.size() > text.size()) return false;
  for (qsizetype i = 0; i < token.size(); ++i) {
    const QChar want = token[i];
    const QChar got = text[at + i];
    const bool blank_for_no_break = got == u' ' && (want == QChar(0x00A0) || want == QChar(0x202F));
    if (got != want && !blank_for_no_break) return false;
  }
  *length = token.size();
  return true;
}

// Reads [white][sign]digits[sign][white] with optional group separators in the integer part and
// one decimal point, in the number form `form`; nothing for anything else.
std::optional<Decimal> ParseInForm(QStringView text, const NumberForm& form) {
  qsizetype at = 0;
  qsizetype length = 0;
  bool has_sign = false;
  bool negative = false;
  // Takes one sign for the whole number, in front or behind, so "-5-" is refused. The ASCII signs
  // are tried beside the form's own, so a typed hyphen works in a locale whose minus is another
  // character. `at` moves only when a sign was taken.
  const auto take_sign = [&] {
    if (has_sign) return false;
    if (MatchAt(text, at, form.negative_sign, &length) || MatchAt(text, at, u"-", &length)) {
      negative = true;
    } else if (!MatchAt(text, at, form.positive_sign, &length) &&
               !MatchAt(text, at, u"+", &length)) {
      return false;
    }
    has_sign = true;
    at += length;
    return true;
  };

  while (at < text.size() && IsNumberWhite(text[at])) ++at;
  // The result is ignored because the sign is optional. No blanks are skipped after it, so "- 5"
  // ends the digit loop at once and is refused.
  take_sign();

  QString digits;
  QString decimals;
  bool in_decimals = false;
  bool grouped = false;
  qsizetype group_digits = 0;
  // Collects digits and drops the separators: "1,234.50" in the invariant form leaves "1234" and
  // "50". The decimal point is tested before the group separator and counts once. After it a
  // separator ends the loop, and the tail check below then refuses the text.
  while (at < text.size()) {
    const QChar c = text[at];
    if (c >= u'0' && c <= u'9') {
      (in_decimals ? decimals : digits) += c;
      if (!in_decimals) ++group_digits;
      ++at;
    } else if (!in_decimals && MatchAt(text, at, form.decimal_point, &length)) {
      in_decimals = true;
      at += length;
    } else if (!in_decimals && !digits.isEmpty() &&
               MatchAt(text, at, form.group_separator, &length)) {
      // Checks the group that this separator closes: one to three digits for the first, exactly
      // three for later ones. "1234,5" fails here, since its first group has four digits.
      if (form.strict_groups &&
          (grouped ? group_digits != 3 : (group_digits < 1 || group_digits > 3))) {
        return std::nullopt;
      }
      grouped = true;
      group_digits = 0;
      at += length;
    } else {
      break;
    }
  }
  // One side of the decimal point is enough: ".5" and "5." are numbers, while "-", "." and blank
  // text are not.
  if (digits.isEmpty() && decimals.isEmpty()) return std::nullopt;
  // No separator closes the last group, so it is checked here: "45,50" ends with a group of two
  // and is refused. Decimals don't touch the count, so "1,234.5" still has three.
  if (form.strict_groups && grouped && group_digits != 3) return std::nullopt;

  // Only blanks and a sign not yet taken may follow, so "5 -" reads as -5 and "5 kg" is nothing.
  while (at < text.size()) {
    if (IsNumberWhite(text[at])) {
      ++at;
    } else if (!take_sign()) {
      return std::nullopt;
    }
  }

  // Rebuilds the number from plain digits, "-" and ".", whatever form it came in: "1,234.50-"
  // becomes "-1234.50" and ".5" becomes "0.5".
  QString invariant = negative ? QStringLiteral("-") : QString();
  invariant += digits.isEmpty() ? QStringLiteral("0") : digits;
  if (!decimals.isEmpty()) invariant += u'.' + decimals;
  return Decimal::TryParse(invariant);
}

// A rule's number. Rules travel between machines in the synced configuration file, so the
// invariant form ("-1,234.50") is tried first and means the same everywhere; only text that is
// not in that form is read in the user's locale ("-1.234,50" for a German user). Its group
// separators must come in threes, so a German "45,50" is not taken for 4550. The locale's
// separators are turned into the invariant form rather than read through floating point.
std::optional<Decimal> ParseRuleNumber(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  static const NumberForm kInvariant{QStringLiteral("."), QStringLiteral(","), QStringLiteral("-"),
                                     QStringLiteral("+"), true};
  // Text that fits both forms takes the invariant meaning: "1.234" is a little over one, even for
  // a German user.
  if (auto number = ParseInForm(*text, kInvariant)) return number;
  const QLocale locale;
  // Groups may have any length here, so a German "12.34,5" reads as 1234.5.
  const NumberForm local{locale.decimalPoint(), locale.groupSeparator(), locale.negativeSign(),
                         locale.positiveSign(), false};
  return ParseInForm(*text, local);
}

bool MatchesText(const QString& field, const QString& value, ConditionOperator op,
                 bool case_sensitive) {
  const Qt::CaseSensitivity cs = case_sensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const QStringView view(field);
  switch (op) {
    case ConditionOperator::Equals:
      return view.compare(value, cs) == 0;
    case ConditionOperator::Contains:
      return value.isEmpty() || view.contains(value, cs);
    // Compared as slices, so an empty value also fits a null text.
    case ConditionOperator::StartsWith:
      // The size test has to come first, since first() may not be asked for more characters than
      // the view holds. The same goes for last() below.
      return view.size() >= value.size() && view.first(value.size()).compare(value, cs) == 0;
    case ConditionOperator::EndsWith:
      return view.size() >= value.size() && view.last(value.size()).compare(value, cs) == 0;
    case ConditionOperator::MatchesRegex:
      return RecordMatcher::MatchesRegex(field, value, case_sensitive);
    case ConditionOperator::GreaterThan:
    case ConditionOperator::LessThan:
    case ConditionOperator::GreaterThanOrEqual:
    case ConditionOperator::LessThanOrEqual:
    case ConditionOperator::Between:
      return false;
  }
  return false;
}

}  // namespace

bool RecordMatcher::Matches(const Record& record, const ConditionGroup& group,
                            const std::optional<QString>& account) {
  const auto& conditions = group.Conditions ? *group.Conditions : *ConditionGroup::NoConditions();
  const auto& groups = group.Groups ? *group.Groups : *ConditionGroup::NoGroups();
  const auto matches_condition = [&](const RuleCondition& c) {
    return Matches(record, c, account);
  };
  const auto matches_group = [&](const ConditionGroup& g) { return Matches(record, g, account); };

  // Both forms stop at the first answer that settles the group, so subgroups are visited only when
  // the conditions left it open. An empty subgroup with MatchAll set matches, and so makes an
  // any-of parent match every record.
  if (group.MatchAll) {
    return std::all_of(conditions.begin(), conditions.end(), matches_condition) &&
           std::all_of(groups.begin(), groups.end(), matches_group);
  }
  return std::any_of(conditions.begin(), conditions.end(), matches_condition) ||
         std::any_of(groups.begin(), groups.end(), matches_group);
}

bool RecordMatcher::Matches(const Record& record, const RuleCondition& condition,
                            const std::optional<QString>& account) {
  // Must come before the text path, because GetFieldValue answers nothing for Amount.
  if (condition.Field == ConditionField::Amount) {
    return MatchesAmount(AmountOf(record, account), condition);
  }
  const std::optional<QString> field = GetFieldValue(record, condition.Field);
  if (!field || !condition.Value) return false;
  // The rule's value alone decides about case: "rent" and "RENT" both find "Rent", but "Rent"
  // doesn't find "RENT".
  return MatchesText(*field, *condition.Value, condition.Op, IsCaseSensitive(*condition.Value));
}

Decimal RecordMatcher::AmountOf(const Record& record, const std::optional<QString>& account) {
  if (account) {
    Decimal sum;
    // Tells a sum of 0 from no posting at all: 50 and -50 on the account give 0 and don't fall
    // through to the search below. Virtual postings count here, and the numbers are added without
    // regard to commodity.
    bool any = false;
    for (const Posting& posting : *record.Postings) {
      if (!posting.Amount ||
          posting.Account.ToString().compare(*account, Qt::CaseInsensitive) != 0) {
        continue;
      }
      sum += posting.Amount->Amount;
      any = true;
    }
    if (any) return sum;
  }
  // Also reached when `account` is given but has no posting with an amount. The first hit in
  // posting order wins with its sign: -80 on an asset account against 80 on an expense account
  // gives -80, so a LessThan -50 condition matches it.
  for (const Posting& posting : *record.Postings) {
    if (posting.IsVirtual() || !posting.Amount) continue;
    const AccountType type = posting.Account.InferType();
    if (type == AccountType::Asset() || type == AccountType::Liability()) {
      return posting.Amount->Amount;
    }
  }
  return record.TotalAmount().Amount;
}

std::optional<QString> RecordMatcher::GetFieldValue(const Record& record, ConditionField field) {
  switch (field) {
    case ConditionField::Payee:
      return record.Payee;
    case ConditionField::Memo:
      return record.Memo();
    case ConditionField::Category:
      if (const std::optional<AccountPath> account = record.CategoryAccount()) {
        return account->DisplayName();
      }
      return std::nullopt;
    case ConditionField::Amount:
      return std::nullopt;
  }
  return std::nullopt;
}

bool RecordMatcher::IsCaseSensitive(QStringView text) {
  bool has_upper = false;
  bool has_lower = false;
  for (QChar c : text) {
    has_upper = has_upper || c.isUpper();
    has_lower = has_lower || c.isLower();
    if (has_upper && has_lower) return true;
  }
  return false;
}

bool RecordMatcher::MatchesAmount(const Decimal& amount, const RuleCondition& condition) {
  // Parsed before the operator is looked at, so an unreadable value fails every operator.
  const std::optional<Decimal> v = ParseRuleNumber(condition.Value);
  if (!v) return false;
  switch (condition.Op) {
    case ConditionOperator::Equals:
      return amount == *v;
    case ConditionOperator::GreaterThan:
      return amount > *v;
    case ConditionOperator::LessThan:
      return amount < *v;
    case ConditionOperator::GreaterThanOrEqual:
      return amount >= *v;
    case ConditionOperator::LessThanOrEqual:
      return amount <= *v;
    // Both ends are included, so 10 to 20 matches 10 and 20. The bounds are not swapped: 20 to 10
    // matches nothing. An absent or unreadable second value matches nothing either.
    case ConditionOperator::Between: {
      const std::optional<Decimal> w = ParseRuleNumber(condition.Value2);
      return w && *v <= amount && amount <= *w;
    }
    case ConditionOperator::Contains:
    case ConditionOperator::StartsWith:
    case ConditionOperator::EndsWith:
    case ConditionOperator::MatchesRegex:
      return false;
  }
  return false;
}

bool RecordMatcher::MatchesRegex(QStringView input, QStringView pattern, bool case_sensitive) {
  // The flag is passed inverted: here true means that letter case is ignored.
  return UserRegex::IsMatch(input, pattern, !case_sensitive);
}

}  // namespace quintavel
