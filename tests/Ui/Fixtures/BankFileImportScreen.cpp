#include "Ui/Fixtures/BankFileImportScreen.h"

#include "Infrastructure/Import/HledgerImportService.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel::testing {

std::shared_ptr<IHledgerImportService> MakeHledgerReader(std::shared_ptr<IFileSystem> files) {
  return std::make_shared<HledgerImportService>(std::move(files), JournalParser());
}

ImportReviewViewModel* BankFileImportScreen::OpenReview(const QString& path,
                                                        const QString& account) {
  dialogs->next_file = path;
  WaitFor(wizard->SelectFileCommand()->ExecuteAsync());
  wizard->SetDefaultAccount(account);
  WaitFor(wizard->GoNextCommand()->ExecuteAsync());
  ImportReviewViewModel* review = wizard->ReviewViewModel();
  if (review) WaitUntil([review] { return !review->IsBusy(); });
  return review;
}

}  // namespace quintavel::testing
