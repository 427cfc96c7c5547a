#pragma once

#include <QtQml/qqmlregistration.h>

#include <QDateTime>
#include <QObject>
#include <QString>

#include "Application/Contracts/Roles/GitCommitInfo.h"

namespace quintavel {

// One commit of the history list; filled when it is made and never changed.
class CommitRowViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the history screen")
  Q_PROPERTY(QString sha READ Sha CONSTANT FINAL)
  Q_PROPERTY(QString message READ Message CONSTANT FINAL)
  // The author time, for sorting by time rather than by the shown text.
  Q_PROPERTY(QDateTime timestamp READ TimestampValue CONSTANT FINAL)
  Q_PROPERTY(bool isCurrent READ IsCurrent CONSTANT FINAL)
  Q_PROPERTY(QString author READ Author CONSTANT FINAL)
  Q_PROPERTY(QString shortSha READ ShortSha CONSTANT FINAL)
  Q_PROPERTY(QString timestampDisplay READ TimestampDisplay CONSTANT FINAL)

 public:
  explicit CommitRowViewModel(const GitCommitInfo& commit, QObject* parent = nullptr);

  const QString& Sha() const { return sha_; }
  const QString& Message() const { return message_; }
  const DateTimeOffset& Timestamp() const { return timestamp_; }
  QDateTime TimestampValue() const { return timestamp_.ToQDateTime(); }
  bool IsCurrent() const { return is_current_; }
  const QString& Author() const { return author_; }
  // The first seven characters of the id.
  QString ShortSha() const { return sha_.left(7); }
  // The time in the local time zone, as the locale's short date and short time.
  QString TimestampDisplay() const;

 private:
  QString sha_;
  QString message_;
  DateTimeOffset timestamp_;
  bool is_current_ = false;
  QString author_;
};

}  // namespace quintavel
