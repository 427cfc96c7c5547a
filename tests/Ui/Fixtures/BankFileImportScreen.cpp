#include "Ui/Fixtures/BankFileImportScreen.h"

#include "Infrastructure/Import/HledgerImportService.h"
#include "Infrastructure/Parsing/JournalParser.h"

namespace quintavel::testing {

std::shared_ptr<IHledgerImportService> MakeHledgerReader(std::shared_ptr<IFileSystem> files) {
  return std::make_shared<HledgerImportService>(std::move(files), JournalParser());
}

}  // namespace quintavel::testing
