/*
 * Pins the journal file extensions and their order; each pattern is "*." followed by the extension
 * at the same position.
 */
#include <gtest/gtest.h>

#include "Domain/JournalFileTypes.h"

namespace quintavel {
namespace {

TEST(JournalFileTypesTest, ListsTheExtensionsAndTheirPatternsInOrder) {
  EXPECT_EQ(JournalFileTypes::Extensions(),
            QStringList({"journal", "hledger", "ledger", "prices"}));
  EXPECT_EQ(JournalFileTypes::Patterns(),
            QStringList({"*.journal", "*.hledger", "*.ledger", "*.prices"}));
}

}  // namespace
}  // namespace quintavel
