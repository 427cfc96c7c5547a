// The modal dialogs over the main window: the in-application file picker, the attachments
// dialog, the add-price dialog and the two storage questions.
#include <QFileInfo>
#include <vector>

#include "Common/Bus/Commands.h"
#include "Common/Bus/IBus.h"
#include "Domain/Entities/RecordList.h"
#include "Gallery/ScreenGallery.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/Modals/AddPriceViewModel.h"
#include "Ui/ViewModels/Modals/ShowAddPriceCommand.h"
#include "Ui/ViewModels/ShowAttachmentsCommand.h"

namespace quintavel::gallery {
namespace {

// The sends of the dialogs shown; each ends when the gallery cancels its dialog after the shot.
std::vector<QCoro::Task<>>& Sends() {
  static std::vector<QCoro::Task<>> sends;
  return sends;
}

template <class Command>
void Send(ShotContext& shot, Command& command) {
  Sends().push_back(shot.Root.Resolve<IBus>()->SendAsync(command));
  shot.Settle();
}

QUINTAVEL_GALLERY_SHOTS(DialogShots) {
  Shot picker{QStringLiteral("dialog-file-picker"), [](ShotContext& shot) {
                PickFileCommand command;
                command.Title = QStringLiteral("Choose a journal");
                const std::optional<QString> main =
                    shot.Root.Resolve<JournalRepo>()->MainJournalPath();
                if (main) command.InitialPath = FolderPath{QFileInfo(*main).absolutePath()};
                command.Extensions = MakeTextList({"journal", "hledger", "ledger", "prices"});
                Send(shot, command);
              }};
  Shot attachments{QStringLiteral("dialog-attachments"), [](ShotContext& shot) {
                     auto all = testing::WaitFor(shot.Root.Resolve<RecordRepo>()->GetAllAsync());
                     Record record;
                     if (all.IsOk() && all.Value() && !all.Value()->empty()) {
                       record = all.Value()->front();
                     }
                     // Names only: the dialog writes nothing until the user changes the list.
                     record = record.WithAttachments(
                         std::vector<Attachment>{Attachment{QStringLiteral("receipt-2024-03.pdf")},
                                                 Attachment{QStringLiteral("warranty.png")}});
                     ShowAttachmentsCommand command(record);
                     Send(shot, command);
                   }};
  Shot no_attachments{QStringLiteral("dialog-attachments-empty"),
                      [](ShotContext& shot) {
                        ShowAttachmentsCommand command(Record{});
                        Send(shot, command);
                      },
                      {GalleryWidth::Desktop}};
  Shot add_price{
      QStringLiteral("dialog-add-price"), [](ShotContext& shot) {
        ShowAddPriceCommand command(MakeTextList({"EUR", "GBP", "VTI"}), QStringLiteral("USD"));
        Send(shot, command);
        if (auto* dialog = qobject_cast<AddPriceViewModel*>(shot.Main.Modals()->Current())) {
          dialog->SetRate(QStringLiteral("1.08"));
        }
        shot.Settle();
      }};
  Shot storage{QStringLiteral("dialog-storage-choice"), [](ShotContext& shot) {
                 ShowStorageChoiceCommand command;
                 command.AppPrivatePath =
                     QStringLiteral("/data/user/0/app.quintavel/files/journals");
                 Send(shot, command);
               }};
  Shot revoked{QStringLiteral("dialog-permission-revoked"),
               [](ShotContext& shot) {
                 ShowPermissionRevokedCommand command;
                 Send(shot, command);
               },
               {GalleryWidth::Desktop, GalleryWidth::Phone}};
  return {picker, attachments, no_attachments, add_price, storage, revoked};
}

}  // namespace
}  // namespace quintavel::gallery
