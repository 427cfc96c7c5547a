// The SimpleFIN page (set-up form, account map, the import flyout and the review it leads to)
// over a SimpleFIN bridge on 127.0.0.1, and the YNAB web-API page (token form, budget choice with
// its flyout). Their secrets stay in memory: the pages here are built over the application's
// journal services with a store of their own, so no keychain is touched.
#include <QDateTime>
#include <map>
#include <memory>
#include <optional>

#include "Application/Contracts/IAccountRepo.h"
#include "Application/Contracts/ICredentialStore.h"
#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/IFileSystem.h"
#include "Application/Contracts/IJournalConfigService.h"
#include "Application/Contracts/IYnabApiService.h"
#include "Application/Contracts/Roles/YnabImportResults.h"
#include "Common/Bus/IBus.h"
#include "Gallery/ScreenGallery.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Import/SimpleFin/SimpleFinService.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RulesRepo.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Support/LocalHttpServer.h"
#include "Support/WaitFor.h"
#include "Ui/Services/Navigator.h"
#include "Ui/ViewModels/Import/SimpleFinViewModel.h"
#include "Ui/ViewModels/Import/YnabApiViewModel.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel::gallery {
namespace {

class GallerySecrets final : public ICredentialStore {
 public:
  QCoro::Task<> DeleteCredentialAsync(QString, CancellationToken) override { co_return; }
  QCoro::Task<bool> HasCredentialAsync(QString, CancellationToken) override { co_return false; }
  QCoro::Task<bool> SetBankCredentialAsync(QString, QString, QString, CancellationToken) override {
    co_return false;
  }
  QCoro::Task<bool> SetSecretAsync(QString key, QString value, CancellationToken) override {
    values_[key] = value;
    co_return true;
  }
  QCoro::Task<std::optional<QString>> GetSecretAsync(QString key, CancellationToken) override {
    std::optional<QString> value;
    const auto found = values_.find(key);
    if (found != values_.end()) value = found->second;
    co_return value;
  }

 private:
  std::map<QString, QString> values_;
};

class GalleryYnab final : public IYnabApiService {
 public:
  QCoro::Task<Result<std::vector<YnabApiBudget>>> FetchBudgetsAsync(QString,
                                                                    CancellationToken) override {
    co_return std::vector<YnabApiBudget>{{QStringLiteral("b1"), QStringLiteral("Household")},
                                         {QStringLiteral("b2"), QStringLiteral("Holiday fund")}};
  }
  QCoro::Task<Result<YnabImportResult>> FetchBudgetDataAsync(QString, QString,
                                                             CancellationToken) override {
    co_return YnabImportResult();
  }
};

QByteArray BridgeAnswer() {
  const QDate today = QDate::currentDate();
  const auto posted = [&](int days_ago) {
    return QByteArray::number(
        QDateTime(today.addDays(-days_ago), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
  };
  QByteArray checking;
  const char* payees[] = {"Corner Grocer", "City Transit", "Bookshop", "Pharmacy", "Bakery"};
  for (int i = 0; i < 8; ++i) {
    if (i > 0) checking += ",";
    checking += R"({"id": "c)" + QByteArray::number(i) + R"(", "posted": )" + posted(2 + 3 * i) +
                R"(, "amount": "-)" + QByteArray::number(14 + i) + R"(.60", "description": ")" +
                QByteArray(payees[i % 5]).toUpper() + R"(", "payee": ")" + payees[i % 5] + R"("})";
  }
  return R"({"errors": [], "accounts": [
      {"id": "A1", "name": "Everyday Checking", "org": {"name": "First Bank"},
       "balance": "2431.17", "currency": "USD", "transactions": [)" +
         checking + R"(]},
      {"id": "A2", "name": "Rewards Visa", "org": {"name": "First Bank"}, "balance": "-612.40",
       "currency": "USD", "transactions": []},
      {"id": "A3", "name": "Euro Account", "org": {"name": "Banque Europe"},
       "balance": "1200.00", "currency": "EUR", "transactions": [
         {"id": "e1", "posted": )" +
         posted(5) + R"(, "amount": "-42.00", "description": "CAFE DU PARC"}]}]})";
}

struct SimpleFinPage {
  testing::LocalHttpServer bridge;
  std::shared_ptr<SimpleFinViewModel> page;
};

SimpleFinPage& SimpleFin(ShotContext& shot) {
  // Kept to the end of the process, past the composition root (nothing runs it then).
  static SimpleFinPage* made = nullptr;
  if (!made) {
    made = new SimpleFinPage();
    SimpleFinPage* raw = made;
    raw->bridge.SetHandler([raw](const testing::RecordedRequest& request) {
      if (request.Path().startsWith(u"/claim/")) {
        return testing::CannedResponse::Text(
            QStringLiteral("http://gallery:bridge@127.0.0.1:%1/simplefin")
                .arg(raw->bridge.Port())
                .toUtf8());
      }
      return testing::CannedResponse::Json(BridgeAnswer());
    });
    UiComposition& r = shot.Root;
    raw->page = std::make_shared<SimpleFinViewModel>(
        std::make_shared<SimpleFinService>(std::make_shared<HttpClientFactory>()),
        std::make_shared<GallerySecrets>(),
        ImportReviewServices{r.Resolve<RecordRepo>(), r.Resolve<IAccountRepo>(), r.Resolve<IBus>(),
                             r.Resolve<ICurrencyFormatter>(), r.Resolve<RulesRepo>(),
                             r.Resolve<IJournalConfigService>(), r.Resolve<IFileSystem>()});
  }
  return *made;
}

void Show(ShotContext& shot, ViewModelBase* page, const QString& title) {
  auto navigator = shot.Root.Resolve<Navigator>();
  navigator->SetCurrentView(page);
  navigator->SetTitle(title);
  navigator->SetCurrentSection(Navigator::kHome);
}

SimpleFinViewModel* ShowSimpleFin(ShotContext& shot, bool connected) {
  SimpleFinPage& made = SimpleFin(shot);
  SimpleFinViewModel* page = made.page.get();
  if (page->IsReviewOpen()) page->ReviewViewModel()->GoBack();
  if (!page->IsSetupMode() && !connected) {
    page->SetIsDisconnectArmed(true);
    testing::WaitFor(page->DisconnectAsync());
  }
  Show(shot, page, QStringLiteral("SimpleFIN"));
  testing::WaitFor(page->LoadForImportAsync());
  if (connected && page->IsSetupMode()) {
    page->SetSetupToken(QString::fromLatin1(
        made.bridge.Url(QStringLiteral("/claim/gallery")).toString().toUtf8().toBase64()));
    testing::WaitFor(page->ClaimTokenAsync());
    testing::WaitFor(page->LoadForImportAsync());
    for (SimpleFinAccountViewModel* row : page->Accounts().Typed()) {
      for (const QString& name : page->AvailableAccountNames()) {
        if (row->SimpleFinAccountId() == u"A1" && name.contains(u"Checking")) {
          row->SetQuintavelAccount(name);
        }
      }
    }
    testing::WaitFor(page->SaveMappingsAsync());
  }
  shot.Settle();
  return page;
}

YnabApiViewModel* ShowYnab(ShotContext& shot, bool connected) {
  static std::shared_ptr<YnabApiViewModel>* held = nullptr;
  if (!held) {
    held = new std::shared_ptr<YnabApiViewModel>(std::make_shared<YnabApiViewModel>(
        std::make_shared<GalleryYnab>(), std::make_shared<GallerySecrets>(),
        shot.Root.Resolve<RecordRepo>()));
  }
  YnabApiViewModel* page = held->get();
  if (!page->IsSetupMode() && !connected) {
    page->SetIsDisconnectArmed(true);
    testing::WaitFor(page->DisconnectAsync());
  }
  Show(shot, page, QStringLiteral("YNAB API"));
  testing::WaitFor(page->LoadForImportAsync(nullptr));
  if (connected && page->IsSetupMode()) {
    page->SetPat(QStringLiteral("gallery-token"));
    testing::WaitFor(page->ConnectAsync());
  }
  shot.Settle();
  return page;
}

QUINTAVEL_GALLERY_SHOTS(ImportWebShots) {
  return {
      {QStringLiteral("import-simplefin-setup"),
       [](ShotContext& shot) { ShowSimpleFin(shot, false); }},
      {QStringLiteral("import-simplefin-connected"),
       [](ShotContext& shot) { ShowSimpleFin(shot, true); }},
      {QStringLiteral("import-simplefin-flyout"),
       [](ShotContext& shot) {
         ShowSimpleFin(shot, true);
         shot.Click(QStringLiteral("ImportDropDown"));
         shot.Settle();
       }},
      {QStringLiteral("import-simplefin-review"),
       [](ShotContext& shot) {
         SimpleFinViewModel* page = ShowSimpleFin(shot, true);
         testing::WaitFor(page->SyncSelectedAsync());
         if (ImportReviewViewModel* review = page->ReviewViewModel()) {
           testing::WaitUntil([review] { return !review->IsBusy(); });
         }
         shot.Settle();
       }},
      {QStringLiteral("import-ynab-api-setup"), [](ShotContext& shot) { ShowYnab(shot, false); }},
      {QStringLiteral("import-ynab-api-connected"),
       [](ShotContext& shot) { ShowYnab(shot, true); }},
      {QStringLiteral("import-ynab-api-flyout"),
       [](ShotContext& shot) {
         ShowYnab(shot, true);
         shot.Click(QStringLiteral("ImportDropDown"));
         shot.Settle();
       }},
  };
}

}  // namespace
}  // namespace quintavel::gallery
