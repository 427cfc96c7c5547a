/*
 * Checks that error codes are identified by their text and that errors pair such a code with a
 * message. A code can come from a named constant, from a family's Code() function or from plain
 * text, and all three routes must give values that compare and hash alike. Two objects built
 * during static initialisation are inspected later from a test, which shows whether the constants
 * were ready that early. The remaining tests cover building an Error from an exception, its
 * equality and its printed form.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <functional>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "Common/Error.h"
#include "Common/ErrorCode.h"
#include "Common/Exceptions.h"

namespace quintavel {
namespace {

// Built while the program starts, before main: the codes must already hold their texts then,
// whichever file the linker initialises first.
const Error kErrorMadeAtStartup{ErrorCode::FileSystem::OpenRead, QStringLiteral("at startup")};
// The text is copied out at startup, so this records what the constant held at that moment. A
// constant filled in later would leave an empty string here for the test to find.
const QString kRootTextAtStartup = ErrorCode(ErrorCode::MobileNotSupported).Value;

TEST(ErrorCodeTest, CodesAreUsableFromStaticInitialisers) {
  EXPECT_EQ(kErrorMadeAtStartup.Code.Value, "FileSystem.OpenRead");
  EXPECT_EQ(kRootTextAtStartup, "MOBILE_NOT_SUPPORTED");
}

// The expected texts are spelled out instead of derived, so changing one has to be done on purpose
// in both places. In this table MobileNotSupported is the one constant whose text differs from its
// name.
TEST(ErrorCodeTest, RootCodesHaveTheirTexts) {
  const std::vector<std::pair<ErrorCode, const char*>> cases = {
      {ErrorCode::Cancelled, "Cancelled"},
      {ErrorCode::NotFound, "NotFound"},
      {ErrorCode::Exception, "Exception"},
      {ErrorCode::PermissionDenied, "PermissionDenied"},
      {ErrorCode::BulkWrite, "BulkWrite"},
      {ErrorCode::JournalWriter, "JournalWriter"},
      {ErrorCode::MobileNotSupported, "MOBILE_NOT_SUPPORTED"},
      {ErrorCode::CsvImporter, "CsvImporter"},
      {ErrorCode::OfxImporter, "OfxImporter"},
      {ErrorCode::YnabImporter, "YnabImporter"},
      {ErrorCode::Ynab4Importer, "Ynab4Importer"},
      {ErrorCode::YnabApi, "YnabApi"},
      {ErrorCode::SimpleFin, "SimpleFin"},
      {ErrorCode::BrowserGitService, "BrowserGitService"},
      {ErrorCode::BrowserFileSystem, "BrowserFileSystem"},
      {ErrorCode::BrowserDialogService, "BrowserDialogService"},
      {ErrorCode::BrowserFileStoreSync, "BrowserFileStoreSync"},
  };
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(code.Value, text);
    EXPECT_EQ(code.ToString(), text);
  }
}

// Each family's Code() must build the same code as the family's constants (one row per family,
// so a family wired to the wrong name shows up).
TEST(ErrorCodeTest, EachFamilyBuildsItsOwnCodes) {
  // The function member holds the family's own Code(), so the loop can call every family in the
  // same way. The literal text is the independent reference for both the function and the
  // constant.
  struct Case {
    std::function<ErrorCode(QString)> code;
    const char* name;
    ErrorCode constant;
    const char* text;
  };
  const std::vector<Case> cases = {
      {ErrorCode::FileSystem::Code, "OpenRead", ErrorCode::FileSystem::OpenRead,
       "FileSystem.OpenRead"},
      {ErrorCode::Attachments::Code, "Naming", ErrorCode::Attachments::Naming,
       "Attachments.Naming"},
      {ErrorCode::GitService::Code, "ResolveConflictWithContent",
       ErrorCode::GitService::ResolveConflictWithContent, "GitService.ResolveConflictWithContent"},
      {ErrorCode::DialogService::Code, "PickFolder", ErrorCode::DialogService::PickFolder,
       "DialogService.PickFolder"},
      {ErrorCode::ExternalStorage::Code, "Unsupported", ErrorCode::ExternalStorage::Unsupported,
       "ExternalStorage.Unsupported"},
      {ErrorCode::JournalRepo::Code, "EnsureYearFile", ErrorCode::JournalRepo::EnsureYearFile,
       "JournalRepo.EnsureYearFile"},
      {ErrorCode::RecordRepo::Code, "AddMany", ErrorCode::RecordRepo::AddMany,
       "RecordRepo.AddMany"},
      {ErrorCode::AccountRepo::Code, "DeleteAccount", ErrorCode::AccountRepo::DeleteAccount,
       "AccountRepo.DeleteAccount"},
      {ErrorCode::BudgetRepo::Code, "SetAllocation", ErrorCode::BudgetRepo::SetAllocation,
       "BudgetRepo.SetAllocation"},
      {ErrorCode::RulesRepo::Code, "Load", ErrorCode::RulesRepo::Load, "RulesRepo.Load"},
      {ErrorCode::SyncConfigRepo::Code, "Save", ErrorCode::SyncConfigRepo::Save,
       "SyncConfigRepo.Save"},
      {ErrorCode::Sync::Code, "NoBranch", ErrorCode::Sync::NoBranch, "Sync.NoBranch"},
      {ErrorCode::Clone::Code, "Empty", ErrorCode::Clone::Empty, "Clone.Empty"},
      {ErrorCode::FileStoreSync::Code, "InitBare", ErrorCode::FileStoreSync::InitBare,
       "FileStoreSync.InitBare"},
      {ErrorCode::Dropbox::Code, "NoRefreshToken", ErrorCode::Dropbox::NoRefreshToken,
       "Dropbox.NoRefreshToken"},
      {ErrorCode::S3::Code, "CreateBucket", ErrorCode::S3::CreateBucket, "S3.CreateBucket"},
      {ErrorCode::WebDav::Code, "CreateCollection", ErrorCode::WebDav::CreateCollection,
       "WebDav.CreateCollection"},
      {ErrorCode::Sftp::Code, "NoPassword", ErrorCode::Sftp::NoPassword, "Sftp.NoPassword"},
      {ErrorCode::Git::Code, "EnsureRemote", ErrorCode::Git::EnsureRemote, "Git.EnsureRemote"},
      {ErrorCode::GitHub::Code, "CreateRepo", ErrorCode::GitHub::CreateRepo, "GitHub.CreateRepo"},
      {ErrorCode::GitLab::Code, "Upload", ErrorCode::GitLab::Upload, "GitLab.Upload"},
      {ErrorCode::Gitea::Code, "Delete", ErrorCode::Gitea::Delete, "Gitea.Delete"},
  };
  // Built code and constant are each compared with the literal first. Comparing them just with
  // each other would miss a family whose function and constants share the same wrong prefix.
  for (const Case& c : cases) {
    const ErrorCode built = c.code(QString::fromLatin1(c.name));
    EXPECT_EQ(built.Value, c.text);
    EXPECT_EQ(c.constant.Value, c.text);
    // The text is streamed into the message to name the failing row, as the loop sets no trace.
    EXPECT_EQ(built, c.constant) << c.text;
  }
}

// Comparison is exact on the whole text, with no case folding. The family prefix is part of that
// text, which keeps RecordRepo.RenameAccount and AccountRepo.RenameAccount apart.
TEST(ErrorCodeTest, SameTextIsTheSameCodeAndOtherCaseIsNot) {
  EXPECT_EQ(ErrorCode::FileSystem::Code(QStringLiteral("OpenRead")),
            ErrorCode::FileSystem::OpenRead);
  EXPECT_EQ(ErrorCode(QStringLiteral("NotFound")), ErrorCode::NotFound);
  EXPECT_NE(ErrorCode::FileSystem::Code(QStringLiteral("openread")),
            ErrorCode::FileSystem::OpenRead);
  EXPECT_NE(ErrorCode(QStringLiteral("notfound")), ErrorCode::NotFound);
  // Same member name in two families: different codes.
  EXPECT_NE(ErrorCode::RecordRepo::RenameAccount, ErrorCode::AccountRepo::RenameAccount);
}

// The code looked up is built from a separate string, so the lookups succeed only if hash and
// equality depend on the characters and not on where they are stored. A default-constructed code
// must hash to 0 with both hash functions.
TEST(ErrorCodeTest, CodesBuiltTwiceFindEachOtherInHashedSets) {
  const std::unordered_set<ErrorCode> std_set = {ErrorCode::S3::Upload};
  const QSet<ErrorCode> qt_set = {ErrorCode::S3::Upload};
  const ErrorCode rebuilt = ErrorCode::S3::Code(QStringLiteral("Upload"));
  EXPECT_TRUE(std_set.contains(rebuilt));
  EXPECT_TRUE(qt_set.contains(rebuilt));
  EXPECT_EQ(std::hash<ErrorCode>()(rebuilt), std::hash<ErrorCode>()(ErrorCode::S3::Upload));
  EXPECT_EQ(std::hash<ErrorCode>()(ErrorCode()), 0u);
  EXPECT_EQ(qHash(ErrorCode()), 0u);
}

TEST(ErrorTest, FromExceptionKeepsTheMessageUnderTheGivenOrDefaultCode) {
  const std::runtime_error standard("disk full");
  const InvalidStateError own(QStringLiteral("bad state: ü"));

  // With no code given, the error falls back to ErrorCode::Exception and takes the exception's
  // message unchanged.
  const Error without_code = Error::FromException(standard);
  EXPECT_EQ(without_code.Code.Value, "Exception");
  EXPECT_EQ(without_code.Message, "disk full");

  // A code passed in replaces the default. The ü in the message shows that text outside ASCII also
  // comes through intact.
  const Error with_code = Error::FromException(own, ErrorCode::BulkWrite);
  EXPECT_EQ(with_code.Code.Value, "BulkWrite");
  EXPECT_EQ(with_code.Message, QStringLiteral("bad state: ü"));

  // The code does not follow from the exception's type: a cancellation handed over as an exception
  // pointer still gets Exception and not Cancelled. Callers that need another code have to pass
  // it.
  const Error from_pointer = Error::FromException(std::make_exception_ptr(OperationCancelled()));
  EXPECT_EQ(from_pointer, (Error{ErrorCode::Exception, "The operation was canceled."}));
}

// Both parts must match, and the message is case-sensitive like the code. The extra parentheses
// around the braced values keep the macro from splitting its arguments at the inner comma.
TEST(ErrorTest, EqualityComparesCodeAndMessage) {
  const Error error{ErrorCode::NotFound, QStringLiteral("missing")};
  EXPECT_EQ(error, (Error{ErrorCode(QStringLiteral("NotFound")), QStringLiteral("missing")}));
  EXPECT_EQ(error, Error::NotFound(QStringLiteral("missing")));
  EXPECT_NE(error, (Error{ErrorCode::Exception, QStringLiteral("missing")}));
  EXPECT_NE(error, (Error{ErrorCode::NotFound, QStringLiteral("Missing")}));
}

// An empty message still prints its label, which leaves two spaces before the closing brace. The
// text is compared exactly, so that spacing is part of the format.
TEST(ErrorTest, PrintsInRecordStyle) {
  EXPECT_EQ(Error::NotFound(QStringLiteral("No journal at /tmp/x")).ToString(),
            "Error { Code = NotFound, Message = No journal at /tmp/x }");
  EXPECT_EQ((Error{ErrorCode::FileSystem::SeekWrite, QString()}).ToString(),
            "Error { Code = FileSystem.SeekWrite, Message =  }");
}

}  // namespace
}  // namespace quintavel
