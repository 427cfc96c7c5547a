/*
 * Copies the commit's fields into the row once, at construction, while the shown time is formatted
 * anew on each call with the default locale and the local time zone.
 */
#include "Ui/ViewModels/History/CommitRowViewModel.h"

#include <QLocale>

namespace quintavel {

CommitRowViewModel::CommitRowViewModel(const GitCommitInfo& commit, QObject* parent)
    : QObject(parent),
      sha_(commit.Sha),
      message_(commit.Message),
      timestamp_(commit.Timestamp),
      is_current_(commit.IsCurrent),
      author_(commit.Author) {}

QString CommitRowViewModel::TimestampDisplay() const {
  return QLocale().toString(timestamp_.ToQDateTime().toLocalTime(), QLocale::ShortFormat);
}

}  // namespace quintavel
