#pragma once

#include <QDate>
#include <QString>
#include <functional>

#include "Application/Contracts/IDemoJournalService.h"

namespace quintavel {

// Unpacks the demo journal that the program carries (a ZIP archive in its resources) into
// "demo-journal" in the application folder, trimming it to today as DemoJournalTrimmer says.
// Unpacking again replaces the folder, so changes made to the demo are lost.
class FileDemoJournalService final : public IDemoJournalService {
 public:
  // The archive's resource path.
  static const QString kArchiveResource;

  // `application_folder` is <home>/.config/quintavel. `today` gives the local date (the clock
  // unless a test fixes it); `archive_path` is the resource unless a test names another file.
  explicit FileDemoJournalService(QString application_folder, std::function<QDate()> today = {},
                                  QString archive_path = kArchiveResource);

  QString GetDemoJournalPath() const override;
  QCoro::Task<bool> IsDemoExtractedAsync(CancellationToken cancel = {}) override;
  // The unpacking runs off the calling thread when the caller has a synchronisation context
  // (the UI thread), and the task completes when it is done.
  QCoro::Task<> ExtractDemoAsync(CancellationToken cancel = {}) override;

 private:
  // Throws on the first failure.
  static void Extract(const QString& folder, const QString& archive_path, const QDate& today);

  QString folder_;
  std::function<QDate()> today_;
  QString archive_path_;
};

}  // namespace quintavel
