/*
 * Gives failures comparable, hashable text codes. Each predefined code is a compile-time constant
 * holding a pointer and a length, and it turns into an ErrorCode, which holds a QString, only
 * where one is asked for. Root constants sit directly in ErrorCode; the others sit in nested
 * family structs whose texts a macro spells from the names. The order of definitions matters: the
 * literal type comes first, then ErrorCode, then the families, and last the conversion and the
 * hashes, which need ErrorCode complete.
 */
#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <functional>
#include <utility>

namespace quintavel {

// Declared ahead because the conversion operator below names it as its return type.
struct ErrorCode;

// A code constant: the text of a literal, fixed when the program is built. Constants of this
// kind need no code at start-up (as inline QString constants, every file including this header
// ran its own guarded copies of all of them: about 2 MB of start-up code in the program), and
// they can be used from any static initialiser, whichever file the linker starts first.
// Converts to the ErrorCode it names without copying its text.
class ErrorCodeLiteral {
 public:
  // The array reference lets N be deduced, and N counts the terminating null: u"NotFound" has N =
  // 9, so the size is 8. Being consteval, it accepts only text known to the compiler, whose
  // storage lasts as long as the program.
  template <std::size_t N>
  consteval ErrorCodeLiteral(const char16_t (&text)[N])  // NOLINT(google-explicit-constructor)
      : text_(text), size_(static_cast<qsizetype>(N - 1)) {}

  // Implicit, so a constant can stand wherever an ErrorCode is expected, as in the default
  // arguments of Error::FromException. The body has to wait until ErrorCode is complete.
  operator ErrorCode() const;  // NOLINT(google-explicit-constructor)
  // The code's text.
  QString Text() const {
    // The QString refers to the literal's characters instead of owning a copy. That holds only
    // because the literal outlives every string made from it; Qt makes a deep copy if such a
    // string is modified.
    return QString::fromRawData(reinterpret_cast<const QChar*>(text_), size_);
  }

  friend bool operator==(const ErrorCodeLiteral& a, const ErrorCodeLiteral& b) noexcept {
    // Compares the characters, not the pointers: equal literals need not share an address.
    return QStringView(a.text_, a.size_) == QStringView(b.text_, b.size_);
  }

 private:
  // Not owned; points at the literal itself, so copying this object copies just the pointer and
  // the length.
  const char16_t* text_;
  // Length in UTF-16 units, without the terminating null.
  qsizetype size_;
};

// The code of a failure: a text compared by value, so a code built twice from the same text is
// the same code. Root codes stand alone; a family's codes read "<Family>.<Name>".
struct ErrorCode {
  // Leaves Value null, the state for which qHash below returns 0.
  ErrorCode() = default;
  // Explicit, so an arbitrary string does not silently become a code. It also keeps qHash on a
  // QString from matching the ErrorCode overload.
  explicit ErrorCode(QString value) : Value(std::move(value)) {}

  // May refer to a literal's memory when the code came from a constant, or hold text built at run
  // time; comparison treats both alike.
  QString Value;

  // Case-sensitive comparison of Value. Comparing with a constant works too, since the constant
  // converts to an ErrorCode first.
  bool operator==(const ErrorCode&) const = default;
  QString ToString() const { return Value; }

  // These have the literal type because ErrorCode is still incomplete inside its own braces and
  // could not be the type of a constexpr member here.
  static constexpr ErrorCodeLiteral Cancelled{u"Cancelled"};
  static constexpr ErrorCodeLiteral NotFound{u"NotFound"};
  static constexpr ErrorCodeLiteral Exception{u"Exception"};
  static constexpr ErrorCodeLiteral PermissionDenied{u"PermissionDenied"};
  static constexpr ErrorCodeLiteral BulkWrite{u"BulkWrite"};
  static constexpr ErrorCodeLiteral JournalWriter{u"JournalWriter"};
  // The one root code whose text differs from its member name, so search for the text as well as
  // the name.
  static constexpr ErrorCodeLiteral MobileNotSupported{u"MOBILE_NOT_SUPPORTED"};
  static constexpr ErrorCodeLiteral CsvImporter{u"CsvImporter"};
  static constexpr ErrorCodeLiteral OfxImporter{u"OfxImporter"};
  static constexpr ErrorCodeLiteral YnabImporter{u"YnabImporter"};
  static constexpr ErrorCodeLiteral Ynab4Importer{u"Ynab4Importer"};
  static constexpr ErrorCodeLiteral YnabApi{u"YnabApi"};
  static constexpr ErrorCodeLiteral SimpleFin{u"SimpleFin"};
  static constexpr ErrorCodeLiteral BrowserGitService{u"BrowserGitService"};
  static constexpr ErrorCodeLiteral BrowserFileSystem{u"BrowserFileSystem"};
  static constexpr ErrorCodeLiteral BrowserDialogService{u"BrowserDialogService"};
  static constexpr ErrorCodeLiteral BrowserFileStoreSync{u"BrowserFileStoreSync"};

  // The families are only declared here; their bodies follow once ErrorCode is complete.
  struct FileSystem;
  struct Attachments;
  struct GitService;
  struct DialogService;
  struct ExternalStorage;
  struct JournalRepo;
  struct RecordRepo;
  struct AccountRepo;
  struct BudgetRepo;
  struct RulesRepo;
  struct SyncConfigRepo;
  struct Sync;
  struct Clone;
  struct FileStoreSync;
  struct Dropbox;
  struct S3;
  struct WebDav;
  struct Sftp;
  struct Git;
  struct GitHub;
  struct GitLab;
  struct Gitea;
};

// One family member: the text is spelled from the family's and the member's names, so the two
// can never drift apart.
#define QUINTAVEL_FAMILY_CODE(family, name) \
  static constexpr ErrorCodeLiteral name{u"" #family "." #name};

struct ErrorCode::FileSystem {
  static ErrorCode Code(QString name);
  // Expands to u"" "FileSystem" "." "OpenRead", which the compiler joins into
  // u"FileSystem.OpenRead", 19 units long. The leading u"" makes the whole text char16_t, as the
  // constructor requires. Renaming a member therefore changes its code's text, and comparisons
  // with the old text stop matching.
  QUINTAVEL_FAMILY_CODE(FileSystem, OpenRead)
  QUINTAVEL_FAMILY_CODE(FileSystem, OpenWrite)
  QUINTAVEL_FAMILY_CODE(FileSystem, ReadAllText)
  QUINTAVEL_FAMILY_CODE(FileSystem, WriteAllText)
  QUINTAVEL_FAMILY_CODE(FileSystem, AppendText)
  QUINTAVEL_FAMILY_CODE(FileSystem, SeekWrite)
  QUINTAVEL_FAMILY_CODE(FileSystem, FileExists)
  QUINTAVEL_FAMILY_CODE(FileSystem, FolderExists)
  QUINTAVEL_FAMILY_CODE(FileSystem, ListFiles)
  QUINTAVEL_FAMILY_CODE(FileSystem, ListDirectory)
  QUINTAVEL_FAMILY_CODE(FileSystem, CreateFolder)
  QUINTAVEL_FAMILY_CODE(FileSystem, Delete)
};

struct ErrorCode::Attachments {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(Attachments, NoJournal)
  QUINTAVEL_FAMILY_CODE(Attachments, Naming)
};

struct ErrorCode::GitService {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(GitService, Initialize)
  QUINTAVEL_FAMILY_CODE(GitService, Commit)
  QUINTAVEL_FAMILY_CODE(GitService, GetHistory)
  QUINTAVEL_FAMILY_CODE(GitService, GetCommitCount)
  QUINTAVEL_FAMILY_CODE(GitService, GetCommitChanges)
  QUINTAVEL_FAMILY_CODE(GitService, GetConflictContent)
  QUINTAVEL_FAMILY_CODE(GitService, Undo)
  QUINTAVEL_FAMILY_CODE(GitService, Redo)
  QUINTAVEL_FAMILY_CODE(GitService, Checkout)
  QUINTAVEL_FAMILY_CODE(GitService, DeleteBranch)
  QUINTAVEL_FAMILY_CODE(GitService, Fetch)
  QUINTAVEL_FAMILY_CODE(GitService, Merge)
  QUINTAVEL_FAMILY_CODE(GitService, AbortMerge)
  QUINTAVEL_FAMILY_CODE(GitService, Restore)
  QUINTAVEL_FAMILY_CODE(GitService, Resolve)
  QUINTAVEL_FAMILY_CODE(GitService, ResolveConflictWithContent)
  QUINTAVEL_FAMILY_CODE(GitService, Push)
};

struct ErrorCode::DialogService {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(DialogService, PickFile)
  QUINTAVEL_FAMILY_CODE(DialogService, PickFolder)
};

struct ErrorCode::ExternalStorage {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(ExternalStorage, Open)
  QUINTAVEL_FAMILY_CODE(ExternalStorage, Unsupported)
};

struct ErrorCode::JournalRepo {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(JournalRepo, Load)
  QUINTAVEL_FAMILY_CODE(JournalRepo, Reload)
  QUINTAVEL_FAMILY_CODE(JournalRepo, EnsureYearFile)
  // A write found the file changed since it was read and wrote nothing.
  QUINTAVEL_FAMILY_CODE(JournalRepo, ChangedOnDisk)
  // No write may be made now (a sync's merge waits, or the history cannot take changes).
  QUINTAVEL_FAMILY_CODE(JournalRepo, WriteRefused)
};

struct ErrorCode::RecordRepo {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(RecordRepo, Add)
  QUINTAVEL_FAMILY_CODE(RecordRepo, AddMany)
  QUINTAVEL_FAMILY_CODE(RecordRepo, Update)
  QUINTAVEL_FAMILY_CODE(RecordRepo, Delete)
  QUINTAVEL_FAMILY_CODE(RecordRepo, DeleteMany)
  QUINTAVEL_FAMILY_CODE(RecordRepo, RenameCategory)
  QUINTAVEL_FAMILY_CODE(RecordRepo, RenameAccount)
  QUINTAVEL_FAMILY_CODE(RecordRepo, ReassignCategory)
};

// RenameCategory and RenameAccount also exist in RecordRepo, but the family prefix keeps the codes
// unequal: "AccountRepo.RenameAccount" is not "RecordRepo.RenameAccount".
struct ErrorCode::AccountRepo {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(AccountRepo, Add)
  QUINTAVEL_FAMILY_CODE(AccountRepo, DeleteCategory)
  QUINTAVEL_FAMILY_CODE(AccountRepo, RenameCategory)
  QUINTAVEL_FAMILY_CODE(AccountRepo, RenameAccount)
  QUINTAVEL_FAMILY_CODE(AccountRepo, DeleteAccount)
};

struct ErrorCode::BudgetRepo {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(BudgetRepo, SetAllocation)
};

struct ErrorCode::RulesRepo {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(RulesRepo, Load)
};

struct ErrorCode::SyncConfigRepo {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(SyncConfigRepo, Load)
  QUINTAVEL_FAMILY_CODE(SyncConfigRepo, Save)
};

// NoJournal is also a member of Attachments, and TestFailed of several families below; a check for
// one family's code does not catch another's.
struct ErrorCode::Sync {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(Sync, NoToken)
  QUINTAVEL_FAMILY_CODE(Sync, NoBranch)
  QUINTAVEL_FAMILY_CODE(Sync, NoJournal)
  QUINTAVEL_FAMILY_CODE(Sync, TestFailed)
};

struct ErrorCode::Clone {
  static ErrorCode Code(QString name);
  // An ordinary code with the text "Clone.Empty", not a code without text.
  QUINTAVEL_FAMILY_CODE(Clone, Empty)
};

struct ErrorCode::FileStoreSync {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(FileStoreSync, Export)
  QUINTAVEL_FAMILY_CODE(FileStoreSync, InitBare)
};

// This family and S3, WebDav, Sftp and Git share the names TestFailed, ListFiles, Download,
// Upload, Delete and EnsureRemote. The remaining names vary, for example CreateFolder here and
// CreateBucket in S3.
struct ErrorCode::Dropbox {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(Dropbox, TestFailed)
  QUINTAVEL_FAMILY_CODE(Dropbox, ListFiles)
  QUINTAVEL_FAMILY_CODE(Dropbox, Download)
  QUINTAVEL_FAMILY_CODE(Dropbox, Upload)
  QUINTAVEL_FAMILY_CODE(Dropbox, Delete)
  QUINTAVEL_FAMILY_CODE(Dropbox, CreateFolder)
  QUINTAVEL_FAMILY_CODE(Dropbox, NoToken)
  QUINTAVEL_FAMILY_CODE(Dropbox, NoRefreshToken)
  QUINTAVEL_FAMILY_CODE(Dropbox, RefreshFailed)
  QUINTAVEL_FAMILY_CODE(Dropbox, EnsureRemote)
};

struct ErrorCode::S3 {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(S3, TestFailed)
  QUINTAVEL_FAMILY_CODE(S3, ListFiles)
  QUINTAVEL_FAMILY_CODE(S3, Download)
  QUINTAVEL_FAMILY_CODE(S3, Upload)
  QUINTAVEL_FAMILY_CODE(S3, Delete)
  QUINTAVEL_FAMILY_CODE(S3, CreateBucket)
  QUINTAVEL_FAMILY_CODE(S3, NoCredentials)
  QUINTAVEL_FAMILY_CODE(S3, EnsureRemote)
};

struct ErrorCode::WebDav {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(WebDav, TestFailed)
  QUINTAVEL_FAMILY_CODE(WebDav, ListFiles)
  QUINTAVEL_FAMILY_CODE(WebDav, Download)
  QUINTAVEL_FAMILY_CODE(WebDav, Upload)
  QUINTAVEL_FAMILY_CODE(WebDav, Delete)
  QUINTAVEL_FAMILY_CODE(WebDav, CreateCollection)
  QUINTAVEL_FAMILY_CODE(WebDav, NoCredentials)
  QUINTAVEL_FAMILY_CODE(WebDav, EnsureRemote)
};

// The member is NoPassword here, NoCredentials in S3 and WebDav, and NoToken in Dropbox, so code
// handling these together has to name each one.
struct ErrorCode::Sftp {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(Sftp, TestFailed)
  QUINTAVEL_FAMILY_CODE(Sftp, ListFiles)
  QUINTAVEL_FAMILY_CODE(Sftp, Download)
  QUINTAVEL_FAMILY_CODE(Sftp, Upload)
  QUINTAVEL_FAMILY_CODE(Sftp, Delete)
  QUINTAVEL_FAMILY_CODE(Sftp, NoPassword)
  QUINTAVEL_FAMILY_CODE(Sftp, EnsureRemote)
};

// When matching this family by prefix, include the dot: "Git" alone also begins the codes of
// GitService, GitHub, GitLab and Gitea.
struct ErrorCode::Git {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(Git, TestFailed)
  QUINTAVEL_FAMILY_CODE(Git, ListFiles)
  QUINTAVEL_FAMILY_CODE(Git, Download)
  QUINTAVEL_FAMILY_CODE(Git, Upload)
  QUINTAVEL_FAMILY_CODE(Git, Delete)
  QUINTAVEL_FAMILY_CODE(Git, EnsureRemote)
};

// GitHub, GitLab and Gitea have the same five member names; keep them in step if callers treat the
// three alike.
struct ErrorCode::GitHub {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(GitHub, CreateRepo)
  QUINTAVEL_FAMILY_CODE(GitHub, ListFiles)
  QUINTAVEL_FAMILY_CODE(GitHub, Download)
  QUINTAVEL_FAMILY_CODE(GitHub, Upload)
  QUINTAVEL_FAMILY_CODE(GitHub, Delete)
};

struct ErrorCode::GitLab {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(GitLab, CreateRepo)
  QUINTAVEL_FAMILY_CODE(GitLab, ListFiles)
  QUINTAVEL_FAMILY_CODE(GitLab, Download)
  QUINTAVEL_FAMILY_CODE(GitLab, Upload)
  QUINTAVEL_FAMILY_CODE(GitLab, Delete)
};

struct ErrorCode::Gitea {
  static ErrorCode Code(QString name);
  QUINTAVEL_FAMILY_CODE(Gitea, CreateRepo)
  QUINTAVEL_FAMILY_CODE(Gitea, ListFiles)
  QUINTAVEL_FAMILY_CODE(Gitea, Download)
  QUINTAVEL_FAMILY_CODE(Gitea, Upload)
  QUINTAVEL_FAMILY_CODE(Gitea, Delete)
};

#undef QUINTAVEL_FAMILY_CODE

// Placed after ErrorCode because it constructs one, and inline because the header is included in
// many files.
inline ErrorCodeLiteral::operator ErrorCode() const { return ErrorCode(Text()); }

// The text's hash; 0 for a code without text.
inline std::size_t qHash(const ErrorCode& code, std::size_t seed = 0) noexcept {
  // The inner call reaches Qt's overload for QString, not this function again, as a QString does
  // not convert to an ErrorCode.
  return code.Value.isNull() ? 0 : qHash(code.Value, seed);
}

}  // namespace quintavel

// Lets ErrorCode be a key in the standard unordered containers, beside Qt's own, which use qHash.
template <>
struct std::hash<quintavel::ErrorCode> {
  std::size_t operator()(const quintavel::ErrorCode& code) const noexcept {
    // Uses the default seed of 0, since std::hash takes none; equality and hashing thus both rest
    // on Value.
    return quintavel::qHash(code);
  }
};
