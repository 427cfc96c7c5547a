#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "Common/Bus/IMessage.h"
#include "Common/Paths.h"
#include "Common/TaskCompletionSource.h"
#include "Common/UserChoices.h"

namespace quintavel {

// Lists carried by commands compare by identity (the same list instance), like the completion
// slots; the sender builds one list per message.
using SharedTextList = std::shared_ptr<const QStringList>;
inline SharedTextList MakeTextList(QStringList items) {
  return std::make_shared<const QStringList>(std::move(items));
}

struct ReloadJournalCommand final : ICommand {
  bool operator==(const ReloadJournalCommand&) const { return true; }
  QString ToString() const { return QStringLiteral("ReloadJournalCommand { }"); }
};

struct LoadJournalCommand final : ICommand {
  explicit LoadJournalCommand(QString journal_path = {}) : JournalPath(std::move(journal_path)) {}
  QString JournalPath;
  bool operator==(const LoadJournalCommand& other) const {
    return JournalPath == other.JournalPath;
  }
  QString ToString() const;
};

struct NavigateToRecordsWithAccountFilter final : ICommand {
  explicit NavigateToRecordsWithAccountFilter(QString name = {})
      : AccountDisplayName(std::move(name)) {}
  QString AccountDisplayName;
  bool operator==(const NavigateToRecordsWithAccountFilter& other) const {
    return AccountDisplayName == other.AccountDisplayName;
  }
  QString ToString() const;
};

struct NavigateToRecordsWithCategoryFilter final : ICommand {
  explicit NavigateToRecordsWithCategoryFilter(QString name = {})
      : CategoryDisplayName(std::move(name)) {}
  QString CategoryDisplayName;
  bool operator==(const NavigateToRecordsWithCategoryFilter& other) const {
    return CategoryDisplayName == other.CategoryDisplayName;
  }
  QString ToString() const;
};

struct NavigateToRecordsWithCategoriesFilter final : ICommand {
  explicit NavigateToRecordsWithCategoriesFilter(SharedTextList names = MakeTextList({}))
      : CategoryDisplayNames(std::move(names)) {}
  SharedTextList CategoryDisplayNames;
  bool operator==(const NavigateToRecordsWithCategoriesFilter& other) const {
    return CategoryDisplayNames == other.CategoryDisplayNames;
  }
  QString ToString() const;
};

// Every member may be absent: then the register shows every record.
struct NavigateToRecordsFiltered final : ICommand {
  std::optional<QDate> StartDate;
  std::optional<QDate> EndDate;
  SharedTextList CategoryDisplayNames;  // null when absent
  std::optional<QString> FilterText;
  bool operator==(const NavigateToRecordsFiltered& other) const {
    return StartDate == other.StartDate && EndDate == other.EndDate &&
           CategoryDisplayNames == other.CategoryDisplayNames && FilterText == other.FilterText;
  }
  QString ToString() const;
};

struct NavigateToSettingsHarrowmint final : ICommand {
  bool operator==(const NavigateToSettingsHarrowmint&) const { return true; }
  QString ToString() const { return QStringLiteral("NavigateToSettingsHarrowmint { }"); }
};

struct NavigateToRecordsAfterImport final : ICommand {
  bool operator==(const NavigateToRecordsAfterImport&) const { return true; }
  QString ToString() const { return QStringLiteral("NavigateToRecordsAfterImport { }"); }
};

struct NavigateToRules final : ICommand {
  bool operator==(const NavigateToRules&) const { return true; }
  QString ToString() const { return QStringLiteral("NavigateToRules { }"); }
};

// Commands that answer through their completion slot `Result`: the receiver completes it, the
// sender awaits SendAsync and then Result.Task(). Copies share the slot.
struct PickFileCommand final : ICommand {
  QString Title;
  std::optional<FolderPath> InitialPath;
  SharedTextList Extensions;                             // null when absent
  TaskCompletionSource<std::optional<FilePath>> Result;  // absent when the user cancels
  bool operator==(const PickFileCommand& other) const {
    return Title == other.Title && InitialPath == other.InitialPath &&
           Extensions == other.Extensions && Result == other.Result;
  }
  QString ToString() const;
};

struct PickFolderCommand final : ICommand {
  QString Title;
  std::optional<FolderPath> InitialPath;
  TaskCompletionSource<std::optional<FolderPath>> Result;  // absent when the user cancels
  bool operator==(const PickFolderCommand& other) const {
    return Title == other.Title && InitialPath == other.InitialPath && Result == other.Result;
  }
  QString ToString() const;
};

struct ShowStorageChoiceCommand final : ICommand {
  QString AppPrivatePath;
  TaskCompletionSource<StorageChoice> Result;
  bool operator==(const ShowStorageChoiceCommand& other) const {
    return AppPrivatePath == other.AppPrivatePath && Result == other.Result;
  }
  QString ToString() const;
};

struct ShowPermissionRevokedCommand final : ICommand {
  TaskCompletionSource<PermissionRevokedChoice> Result;
  bool operator==(const ShowPermissionRevokedCommand& other) const {
    return Result == other.Result;
  }
  QString ToString() const;
};

// Text forms shared by the messages: lists and slots print as their kind, dates in the user's
// short date form, absent members as nothing.
QString MessageListText(const SharedTextList& list);
QString MessageDateText(const std::optional<QDate>& date);
inline QString MessageSlotText() { return QStringLiteral("TaskCompletionSource"); }

}  // namespace quintavel
