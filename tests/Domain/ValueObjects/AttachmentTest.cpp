#include <gtest/gtest.h>

#include "Domain/ValueObjects/Attachment.h"

namespace quintavel {
namespace {

TEST(AttachmentTest, ExtensionAndKindComeFromTheLastDotOfTheFileName) {
  struct Case {
    QString file_name;
    QString extension;
    AttachmentKind kind;
  };
  const Case cases[] = {
      {"Receipt.PNG", ".png", AttachmentKind::Image},
      {"photo.JpEg", ".jpeg", AttachmentKind::Image},
      {"scans/2024/card.gif", ".gif", AttachmentKind::Image},
      {"notes.journal", ".journal", AttachmentKind::Text},
      {"rates.prices", ".prices", AttachmentKind::Text},
      {"old.hledger", ".hledger", AttachmentKind::Text},
      {"books.ledger", ".ledger", AttachmentKind::Text},
      {"main.beancount", ".beancount", AttachmentKind::Text},
      {"config.YML", ".yml", AttachmentKind::Text},
      {"archive.tar.csv", ".csv", AttachmentKind::Text},
      {"scan.pdf", ".pdf", AttachmentKind::Other},
      {"README", "", AttachmentKind::Other},
      {"ends-with-dot.", "", AttachmentKind::Other},
      // A dot in a folder name is not the file's extension.
      {"v1.2/README", "", AttachmentKind::Other},
      {".png", ".png", AttachmentKind::Image},
      {"", "", AttachmentKind::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name.toStdString());
    const Attachment attachment{c.file_name};
    EXPECT_EQ(attachment.Extension(), c.extension);
    EXPECT_EQ(attachment.Kind(), c.kind);
  }
}

TEST(AttachmentTest, KindMapIsLookedUpIgnoringCase) {
  const auto& kinds = Attachment::KindByExtension();
  ASSERT_NE(kinds.find(".PNG"), kinds.end());
  EXPECT_EQ(kinds.find(".PNG")->second, AttachmentKind::Image);
  EXPECT_EQ(kinds.find(".Journal")->second, AttachmentKind::Text);
  EXPECT_EQ(kinds.find(".pdf"), kinds.end());
  EXPECT_EQ(kinds.size(), 19u);
}

TEST(AttachmentTest, EqualByFileNameOnlyAndCaseSensitive) {
  EXPECT_EQ(Attachment{"a.png"}, Attachment{"a.png"});
  EXPECT_NE(Attachment{"a.png"}, Attachment{"A.png"});
  EXPECT_EQ(Attachment{"Receipt.PNG"}.ToString(),
            "Attachment { FileName = Receipt.PNG, Extension = .png, Kind = Image }");
}

}  // namespace
}  // namespace quintavel
