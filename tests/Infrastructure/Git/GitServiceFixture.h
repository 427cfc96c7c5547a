#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "Application/Contracts/ISettingsService.h"
#include "Common/Bus/LocalBus.h"
#include "Infrastructure/Git/GitService.h"
#include "Support/TempDirTest.h"

namespace quintavel::testing {

// Settings with a chosen user name, or a load that fails like an unreadable settings file.
class StubSettingsService final : public ISettingsService {
 public:
  std::optional<QString> user_name;
  bool fail = false;

  QCoro::Task<Settings> LoadAsync(CancellationToken cancel = {}) override;
  QCoro::Task<> SaveAsync(Settings settings, CancellationToken cancel = {}) override;
  QCoro::Task<Settings> UpdateAsync(std::function<Settings(Settings)> change,
                                    CancellationToken cancel = {}) override;
};

// A GitService over the folder "journal" of a temporary folder, with the git command line to
// look at what it did.
class GitServiceFixture : public TempDirTest {
 protected:
  GitServiceFixture();
  ~GitServiceFixture() override;

  QString Journal(const QString& relative = {}) const;
  void WriteJournalFile(const QString& relative, const QByteArray& bytes) const;
  QByteArray ReadJournalFile(const QString& relative) const;

  // Runs git in the journal folder; a non-zero exit fails the test unless `may_fail`.
  QString Git(const QStringList& arguments, bool may_fail = false, int* exit_code = nullptr);
  QStringList LogMessages();  // newest first
  int CommitCount();
  QString HeadSha();
  QStringList RedoTagTargets();  // tag 0 first, as SHAs

  void Initialize();
  // Writes the file and commits it through the service.
  QString CommitFile(const QString& relative, const QByteArray& bytes, const QString& message);

  std::shared_ptr<StubSettingsService> settings_ = std::make_shared<StubSettingsService>();
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<GitService> service_;
};

}  // namespace quintavel::testing
