// The sync screen over the demo journal, which has no remotes: the empty screen, a new git card
// and an S3 card being filled in, a sync's conflict question with its Cancel armed, and the clone
// screen. Nothing is tested, saved or signed in, so no shot writes the journal folder or the
// keychain.
#include "Gallery/ScreenGallery.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/Sync/SyncViewModel.h"

namespace quintavel::gallery {
namespace {

SyncViewModel* Sync(ShotContext& shot) { return shot.Root.Resolve<SyncViewModel>().get(); }

// Shows the section with the journal's remotes only: a question a shot left open is cancelled
// first (a card with one keeps the list as it is).
SyncViewModel* ShowSync(ShotContext& shot, bool clone_mode = false) {
  SyncViewModel* sync = Sync(shot);
  for (SyncRemoteItemViewModel* card : sync->Remotes().Typed()) {
    if (!card->HasDetailedConflicts()) continue;
    if (!card->IsConflictCancelArmed()) card->CancelConflictResolution();
    card->CancelConflictResolution();
  }
  if (clone_mode) {
    shot.Main.NavigateToClone();
  } else {
    shot.Main.NavigateToSync();
  }
  testing::WaitFor(sync->LoadAsync());
  shot.Settle();
  return sync;
}

SyncRemoteItemViewModel* NewCard(SyncViewModel* sync, const char* kind) {
  sync->AddRemote();
  SyncRemoteItemViewModel* card = sync->Remotes().At(sync->Remotes().rowCount() - 1);
  card->SetSelectedRemoteType(QString::fromLatin1(kind));
  return card;
}

FileConflictAnalysis Conflict(const char* path,
                              std::vector<std::pair<const char*, const char*>> sides) {
  auto hunks = std::make_shared<std::vector<ConflictHunk>>();
  int index = 0;
  for (const auto& [ours, theirs] : sides) {
    ConflictHunk hunk;
    hunk.Index = index++;
    hunk.OursText = QString::fromUtf8(ours);
    hunk.TheirsText = QString::fromUtf8(theirs);
    hunks->push_back(hunk);
  }
  FileConflictAnalysis analysis;
  analysis.RelativePath = QString::fromLatin1(path);
  analysis.IsJournal = true;
  analysis.Hunks = hunks;
  return analysis;
}

QUINTAVEL_GALLERY_SHOTS(SyncShots) {
  return {
      {QStringLiteral("sync-empty"), [](ShotContext& shot) { ShowSync(shot); }},
      {QStringLiteral("sync-git"),
       [](ShotContext& shot) {
         SyncViewModel* sync = ShowSync(shot);
         SyncRemoteItemViewModel* card = NewCard(sync, "Generic Git");
         card->SetServerUrl(QStringLiteral("https://git.example.com/household/journal.git"));
         card->SetToken(QStringLiteral("glpat-example-token"));
         shot.Settle();
       }},
      {QStringLiteral("sync-s3-edit"),
       [](ShotContext& shot) {
         SyncViewModel* sync = ShowSync(shot);
         SyncRemoteItemViewModel* card = NewCard(sync, "S3");
         card->SetServerUrl(QStringLiteral("https://s3.eu-central-1.amazonaws.com"));
         card->SetBucketName(QStringLiteral("household-books"));
         card->SetAwsRegion(QStringLiteral("eu-central-1"));
         card->SetAccessKeyId(QStringLiteral("AKIAEXAMPLE7Q2"));
         card->SetSecretAccessKey(QStringLiteral("example-secret-key"));
         shot.Settle();
       }},
      {QStringLiteral("sync-conflicts"),
       [](ShotContext& shot) {
         SyncViewModel* sync = ShowSync(shot);
         SyncRemoteItemViewModel* card = NewCard(sync, "Generic Git");
         card->SetServerUrl(QStringLiteral("https://git.example.com/household/journal.git"));
         card->SetIsEditing(false);
         std::vector<FileConflictAnalysis> analyses{
             Conflict("2024.journal",
                      {{"2024-03-02 Farmers market\n    Expenses:Food:Groceries    EUR 23.40\n"
                        "    Assets:Checking",
                        "2024-03-02 Farmers market\n    Expenses:Food:Groceries    EUR 32.40\n"
                        "    Assets:Checking"},
                       {"2024-03-05 Rent\n    Expenses:Housing:Rent    EUR 950.00\n"
                        "    Assets:Checking",
                        "2024-03-05 Rent March\n    Expenses:Housing:Rent    EUR 950.00\n"
                        "    Assets:Checking"}}),
             Conflict("accounts.journal",
                      {{"account Assets:Savings", "account Assets:Savings:Holiday"}})};
         // The question stays open (its answer is not awaited); the next shot cancels it.
         [[maybe_unused]] QCoro::Task<std::vector<FileConflictResolution>> question =
             card->ResolveDetailedAsync(std::move(analyses), CancellationToken());
         // One file folded, so the buttons stay in the picture; the first press of Cancel arms it.
         card->DetailedConflicts().At(0)->SetIsExpanded(false);
         card->CancelConflictResolution();
         shot.Settle();
       }},
      {QStringLiteral("sync-clone"),
       [](ShotContext& shot) {
         SyncViewModel* sync = ShowSync(shot, /*clone_mode=*/true);
         SyncRemoteItemViewModel* card = NewCard(sync, "GitHub");
         card->SetRepoName(QStringLiteral("household/journal"));
         shot.Settle();
       }},
  };
}

}  // namespace
}  // namespace quintavel::gallery
