// The JSON records of the forge and Dropbox web APIs, byte for byte.
#include <gtest/gtest.h>

#include "Common/JsonWriter.h"
#include "Infrastructure/Sync/Remotes/DropboxRecords.h"
#include "Infrastructure/Sync/Remotes/ForgeRecords.h"
#include "Infrastructure/Sync/Remotes/GitLabRecords.h"

namespace quintavel {
namespace {

// Members that a case leaves unset are written with the record's defaults, such as
// "recursive":true or the commit message, so a changed default fails here just like a changed name
// or order.
TEST(ForgeRecordsTest, RequestsAreCompactInDeclarationOrderWithEveryMember) {
  struct Case {
    const char* name;
    QByteArray written;
    QByteArray expected;
  };
  const Case cases[] = {
      {"upload arg", DropboxJsonContext::Write(DropboxUploadArg{.Path = QStringLiteral("/a")}),
       R"({"path":"/a","mode":"overwrite"})"},
      {"new file",
       ForgeJsonContext::Write(ForgeCreateFileRequest{QStringLiteral("Sync update"),
                                                      QStringLiteral("YWI="), std::nullopt}),
       R"({"message":"Sync update","content":"YWI=","sha":null})"},
      {"delete",
       ForgeJsonContext::Write(
           ForgeCreateFileRequest{QStringLiteral("Sync delete"), QString(), QStringLiteral("abc")}),
       R"({"message":"Sync delete","content":"","sha":"abc"})"},
      {"repo",
       ForgeJsonContext::Write(ForgeCreateRepoRequest{QStringLiteral("ledger"), true, true}),
       R"({"name":"ledger","private":true,"auto_init":true})"},
      {"list folder",
       DropboxJsonContext::Write(DropboxListFolderRequest{.Path = QStringLiteral("/Apps/Q")}),
       R"({"path":"/Apps/Q","recursive":true,"include_deleted":false})"},
      {"continue",
       DropboxJsonContext::Write(DropboxListFolderContinueRequest{QStringLiteral("c1")}),
       R"({"cursor":"c1"})"},
      {"create folder",
       DropboxJsonContext::Write(DropboxCreateFolderArg{.Path = QStringLiteral("/Apps/Q")}),
       R"({"path":"/Apps/Q","autorename":false})"},
      {"gitlab project",
       GitLabJsonContext::Write(GitLabCreateProjectRequest{.Name = QStringLiteral("journal")}),
       R"({"name":"journal","visibility":"private","initialize_with_readme":true})"},
      {"gitlab file", GitLabJsonContext::Write(GitLabFileRequest{.Content = QString()}),
       R"({"commit_message":"Sync update","branch":"main","content":"","encoding":"base64"})"},
      {"gitlab delete", GitLabJsonContext::Write(GitLabDeleteFileRequest{}),
       R"({"commit_message":"Sync delete","branch":"main"})"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the row's name tells which record
  // differed.
  for (const Case& c : cases) EXPECT_EQ(c.written, c.expected) << c.name;
}

TEST(ForgeRecordsTest, TextOutsideAsciiIsEscapedSoAHeaderValueIsPureAscii) {
  // The emoji shows the surrogate arithmetic: 0x1F4B0 less 0x10000 is 0xF4B0, whose upper ten bits
  // 0x3D give D83D and whose lower ten bits 0xB0 give DCB0. The escapes use upper-case hex digits,
  // although the source literal has a lower-case "e9".
  const QByteArray written =
      DropboxJsonContext::Write(DropboxPathArg{QStringLiteral("/Caf\u00e9/\U0001F4B0.journal")});
  // The letter as one escape, the emoji as its two UTF-16 code units.
  EXPECT_EQ(written, R"({"path":"/Caf\u00E9/\uD83D\uDCB0.journal"})");
  // The cast matters where char is signed: a byte above 0x7F would be negative there and pass the
  // check.
  for (const char byte : written) EXPECT_LT(static_cast<unsigned char>(byte), 0x80);
}

TEST(ForgeRecordsTest, ListingsReadExactNamesAndSkipTheRest) {
  const std::vector<ForgeFileEntry> entries = ForgeJsonContext::ReadFileEntries(
      R"([{"path":"a.journal","size":12,"sha":"s1","type":"file","url":"x"},
          {"path":"b","Type":"file"},
          {"path":"c"}])");
  // Stops the test on a wrong count, because the lines below index into the list.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], (ForgeFileEntry{QStringLiteral("a.journal"), 12, QStringLiteral("s1"),
                                        QStringLiteral("file")}));
  // "Type" is not "type": the entry has no type (and the listing skips it).
  EXPECT_EQ(entries[1].Type, std::nullopt);
  // A missing size reads as 0, whereas the missing type above stays distinguishable as nullopt.
  EXPECT_EQ(entries[2].Size, 0);

  // A JSON null counts as an empty listing. An object in place of the array, a number written as a
  // string and text that is not JSON all throw instead, so an error page cannot pass for an empty
  // folder.
  EXPECT_TRUE(ForgeJsonContext::ReadFileEntries("null").empty());
  EXPECT_THROW(ForgeJsonContext::ReadFileEntries(R"({"message":"Not Found"})"), JsonError);
  EXPECT_THROW(ForgeJsonContext::ReadFileEntries(R"([{"size":"12"}])"), JsonError);
  EXPECT_THROW(ForgeJsonContext::ReadFileEntries("<html>"), JsonError);
}

TEST(ForgeRecordsTest, DropboxListingPagesReadTheirDefaults) {
  const std::optional<DropboxListFolderResponse> page =
      DropboxJsonContext::ReadListFolderResponse(R"({"cursor":"c2"})");
  ASSERT_TRUE(page.has_value());
  // Absent entries stay apart from an empty array, and an absent has_more reads as false, which
  // ends the paging.
  EXPECT_FALSE(page->Entries.has_value());
  EXPECT_FALSE(page->HasMore);

  const std::optional<DropboxListFolderResponse> listed =
      DropboxJsonContext::ReadListFolderResponse(
          R"({"entries":[{".tag":"file","name":"a","server_modified":"yesterday"},
                         {".tag":"File","name":"b","size":7,
                          "server_modified":"2024-03-01T10:00:00Z"}],
              "has_more":true})");
  ASSERT_TRUE(listed && listed->Entries);
  ASSERT_EQ(listed->Entries->size(), 2u);
  const DropboxEntry& first = (*listed->Entries)[0];
  EXPECT_EQ(first.Size, 0);
  // An unreadable date does not fail the whole page: the entry is kept and only its time is
  // missing.
  EXPECT_EQ(first.ServerModifiedTime(), std::nullopt);
  // Member names and values are both kept exactly, so "File" is not turned into "file".
  EXPECT_EQ((*listed->Entries)[1].Tag, QStringLiteral("File"));
  ASSERT_TRUE((*listed->Entries)[1].ServerModifiedTime().has_value());
  // The "Z" comes back as the offset +00:00, with seven fractional digits.
  EXPECT_EQ((*listed->Entries)[1].ServerModifiedTime()->ToRoundTripString(),
            QStringLiteral("2024-03-01T10:00:00.0000000+00:00"));
  EXPECT_TRUE(listed->HasMore);
}

}  // namespace
}  // namespace quintavel
