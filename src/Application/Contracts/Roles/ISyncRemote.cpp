#include "Application/Contracts/Roles/ISyncRemote.h"

namespace quintavel {

QCoro::Task<Result<>> ISyncRemote::PrepareForPushAsync(QString /*branch*/,
                                                       CancellationToken /*cancel*/) {
  co_return Result<>();
}

QCoro::Task<Result<>> ISyncRemote::PostPushAsync(QString /*branch*/, CancellationToken /*cancel*/) {
  co_return Result<>();
}

QCoro::Task<Result<>> ISyncRemote::InitializeClonedRepoAsync(QString folder,
                                                             std::shared_ptr<IGitService> git,
                                                             CancellationToken cancel) {
  Result<> initialized = co_await git->InitializeAsync(folder);
  if (!initialized.IsOk()) co_return initialized;
  Result<> committed = co_await git->CommitAsync(QStringLiteral("Clone from remote"), cancel);
  co_return committed;
}

}  // namespace quintavel
