#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace quintavel {

// What a block of a conflicting journal file turned out to be.
enum class ParsedBlockKind {
  Transaction = 0,
  AccountDeclaration = 1,
  Unparseable = 2,
};

QString ToText(ParsedBlockKind kind);

// One posting line of a conflicting transaction, as text.
struct ParsedPosting {
  // A null text stands for a posting line without an account.
  QString Account;
  // A null text stands for a posting without an amount.
  QString Amount;

  bool operator==(const ParsedPosting&) const = default;
  QString ToString() const;
};

// The header fields and postings of a conflicting transaction block.
struct ParsedTransaction {
  QString Date;
  QString Status;
  QString Payee;
  // In block order. Compared by identity: two parses of the same text are different lists.
  std::shared_ptr<const std::vector<ParsedPosting>> Postings;

  bool operator==(const ParsedTransaction&) const = default;
  QString ToString() const;
};

// An account declaration block.
struct ParsedAccountDecl {
  QString AccountPath;

  bool operator==(const ParsedAccountDecl&) const = default;
  QString ToString() const;
};

// One blank-line-separated block of a conflicting file, with what could be read from it.
struct ParsedBlock {
  ParsedBlockKind Kind = ParsedBlockKind::Unparseable;
  QString RawText;
  // Present for Transaction blocks.
  std::optional<ParsedTransaction> Transaction;
  // Present for AccountDeclaration blocks.
  std::optional<ParsedAccountDecl> AccountDecl;

  bool operator==(const ParsedBlock&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
