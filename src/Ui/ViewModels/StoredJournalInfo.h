/*
 * Gives QML an entry with a name, an exists flag and a delete flag. The location is no property,
 * so only C++ code reaches it, through Location().
 */
#pragma once

#include <QString>

#include "Application/ValueObjects/JournalLocation.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// One remembered journal in the journal menu. Everything but the removal's arming is fixed when
// the entry is built.
class StoredJournalInfo : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the journal commands")
  Q_PROPERTY(QString displayName READ DisplayName CONSTANT FINAL)
  Q_PROPERTY(bool exists READ Exists CONSTANT FINAL)
  Q_PROPERTY(bool isPendingDelete READ IsPendingDelete WRITE SetIsPendingDelete NOTIFY
                 isPendingDeleteChanged FINAL)

 public:
  StoredJournalInfo(QString display_name, JournalLocation location, bool exists,
                    QObject* parent = nullptr)
      : ViewModelBase(parent),
        display_name_(std::move(display_name)),
        location_(std::move(location)),
        exists_(exists) {}

  QString DisplayName() const { return display_name_; }
  const JournalLocation& Location() const { return location_; }
  bool Exists() const { return exists_; }
  bool IsPendingDelete() const { return is_pending_delete_; }
  void SetIsPendingDelete(bool pending) {
    // SetProperty stores the value under its property name; QML bindings follow through
    // isPendingDeleteChanged. Nothing is deleted here: the flag only records that removal was
    // asked for once.
    SetProperty(is_pending_delete_, pending, QStringLiteral("IsPendingDelete"));
  }

 signals:
  void isPendingDeleteChanged();

 private:
  QString display_name_;
  JournalLocation location_;
  // Taken once at construction. A journal file that appears or vanishes later does not change it,
  // so a fresh state needs a new entry.
  bool exists_;
  bool is_pending_delete_ = false;
};

}  // namespace quintavel
