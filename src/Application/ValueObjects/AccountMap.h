#pragma once

#include <QLatin1String>
#include <QString>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace quintavel {

// Links an account of an external source (a bank connection, an importer's file) to a journal
// account. Each source has its own case; a map is exactly one of them. Every case starts with the
// shared fields SourceAccountKey, DisplayName and QuintavelAccount (absent when not mapped).
// kTag is the case's tag in the journal-folder configuration file. Fields default to empty so
// designated initialisers may leave them out.
class AccountMap {
 public:
  struct SimpleFin {
    static constexpr QLatin1String kTag{"simplefin"};
    QString SourceAccountKey{};
    QString DisplayName{};
    std::optional<QString> QuintavelAccount{};
    bool IsEnabled = true;

    bool operator==(const SimpleFin&) const = default;
    QString ToString() const;
  };

  struct Harrowmint {
    static constexpr QLatin1String kTag{"harrowmint"};
    QString SourceAccountKey{};
    QString DisplayName{};
    std::optional<QString> QuintavelAccount{};
    // Which of the bank's accounts the companion tool reads, for a bank with several.
    std::optional<QString> AccountFilter{};
    std::optional<QString> ScriptPath{};

    bool operator==(const Harrowmint&) const = default;
    QString ToString() const;
  };

  struct YnabCsv {
    static constexpr QLatin1String kTag{"ynab-csv"};
    QString SourceAccountKey{};
    QString DisplayName{};
    std::optional<QString> QuintavelAccount{};

    bool operator==(const YnabCsv&) const = default;
    QString ToString() const;
  };

  struct YnabApi {
    static constexpr QLatin1String kTag{"ynab-api"};
    QString SourceAccountKey{};
    QString DisplayName{};
    std::optional<QString> QuintavelAccount{};

    bool operator==(const YnabApi&) const = default;
    QString ToString() const;
  };

  struct Ynab4 {
    static constexpr QLatin1String kTag{"ynab4"};
    QString SourceAccountKey{};
    QString DisplayName{};
    std::optional<QString> QuintavelAccount{};

    bool operator==(const Ynab4&) const = default;
    QString ToString() const;
  };

  struct Hledger {
    static constexpr QLatin1String kTag{"hledger"};
    QString SourceAccountKey{};
    QString DisplayName{};
    std::optional<QString> QuintavelAccount{};

    bool operator==(const Hledger&) const = default;
    QString ToString() const;
  };

  using Case = std::variant<SimpleFin, Harrowmint, YnabCsv, YnabApi, Ynab4, Hledger>;

  template <class T>
  requires std::is_constructible_v<Case, T&&> AccountMap(T&& value)
      : case_(std::forward<T>(value)) {}  // NOLINT: each case converts

  // Whether this map is of kind T (one of the cases above).
  template <class T>
  bool Is() const noexcept {
    return std::holds_alternative<T>(case_);
  }
  // The case when this map is of kind T, else nullptr.
  template <class T>
  const T* As() const noexcept {
    return std::get_if<T>(&case_);
  }
  // For std::visit over the cases.
  const Case& Value() const noexcept { return case_; }

  const QString& SourceAccountKey() const noexcept;
  const QString& DisplayName() const noexcept;
  const std::optional<QString>& QuintavelAccount() const noexcept;
  // The case's tag ("simplefin", "ynab-csv", ...).
  QLatin1String Tag() const noexcept;

  bool operator==(const AccountMap&) const = default;
  // The case's record form, e.g. "Hledger { SourceAccountKey = ..., ... }".
  QString ToString() const;

 private:
  Case case_;
};

}  // namespace quintavel
