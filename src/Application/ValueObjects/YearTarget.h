#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>
#include <type_traits>
#include <utility>
#include <variant>

namespace quintavel {

// Which journal file holds the records of a year: a named file, or none.
class YearTarget {
 public:
  struct File {
    QString Path;

    bool operator==(const File&) const = default;
    QString ToString() const;
  };

  struct None {
    bool operator==(const None&) const = default;
    QString ToString() const;
  };

  using Case = std::variant<File, None>;

  YearTarget() = default;
  template <class T>
  requires std::is_constructible_v<Case, T&&> YearTarget(T&& value)
      : case_(std::forward<T>(value)) {}  // NOLINT: each case converts

  template <class T>
  bool Is() const noexcept {
    return std::holds_alternative<T>(case_);
  }
  // The case when this target is of kind T, else nullptr.
  template <class T>
  const T* As() const noexcept {
    return std::get_if<T>(&case_);
  }
  const Case& Value() const noexcept { return case_; }

  bool operator==(const YearTarget&) const = default;
  // The case's record form: "File { Path = ... }" or "None { }".
  QString ToString() const;

 private:
  Case case_{None{}};
};

// A year file's name: four digits and ".journal", ignoring case ("2024.journal", "1999.JOURNAL").
// Matched against the name alone, without its folder.
const QRegularExpression& YearJournalFileNameRegex();

// Whether the last component of `path` is a year file's name.
bool IsYearJournalFile(QStringView path);

}  // namespace quintavel
