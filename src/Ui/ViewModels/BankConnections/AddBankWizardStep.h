#pragma once

#include <QString>
#include <type_traits>
#include <utility>
#include <variant>

#include "Application/ValueObjects/HarrowmintResults.h"

namespace quintavel {

// Where the add-bank wizard stands: exactly one of five steps, each with what it carries.
// Immutable; two steps are equal when they are the same case with equal contents.
class AddBankWizardStep {
 public:
  struct EnterBankName {
    bool operator==(const EnterBankName&) const = default;
  };
  struct RecordInteraction {
    QString BankId{};
    bool operator==(const RecordInteraction&) const = default;
  };
  struct GenerateScript {
    QString Prompt{};
    bool operator==(const GenerateScript&) const = default;
  };
  struct TestScraper {
    QString ScriptContent{};
    bool operator==(const TestScraper&) const = default;
  };
  struct Complete {
    ScriptInfo CreatedScraper{};
    bool operator==(const Complete&) const = default;
  };

  using Case =
      std::variant<EnterBankName, RecordInteraction, GenerateScript, TestScraper, Complete>;

  AddBankWizardStep() = default;
  template <class T>
  requires std::is_constructible_v<Case, T&&> AddBankWizardStep(T&& value)
      : case_(std::forward<T>(value)) {}  // NOLINT: each case converts

  template <class T>
  bool Is() const noexcept {
    return std::holds_alternative<T>(case_);
  }
  template <class T>
  const T* As() const noexcept {
    return std::get_if<T>(&case_);
  }
  const Case& Value() const noexcept { return case_; }

  // 1 to 5, in the order of the cases.
  int Number() const noexcept { return static_cast<int>(case_.index()) + 1; }
  QString Description() const;

  bool operator==(const AddBankWizardStep&) const = default;

 private:
  Case case_{};
};

}  // namespace quintavel
