// libFuzzer entry for the YNAB 4 reader: the bytes as a budget file, a metadata file and a
// device file, each read into its records.
#include <QByteArrayView>
#include <cstddef>
#include <cstdint>

#include "Common/Exceptions.h"
#include "Infrastructure/Import/Json/JsonTextTree.h"
#include "Infrastructure/Import/Ynab4/Ynab4JsonContext.h"

using quintavel::Ynab4JsonContext;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // A file that is no document, or holds a value of the wrong kind, is refused with one of the
  // program's exceptions; anything else escaping is a fault.
  try {
    (void)Ynab4JsonContext::ReadBudget(text);
  } catch (const quintavel::Exception&) {
  }
  try {
    (void)Ynab4JsonContext::ReadMeta(text);
  } catch (const quintavel::Exception&) {
  }
  try {
    (void)Ynab4JsonContext::ReadDevice(text);
  } catch (const quintavel::Exception&) {
  }
  return 0;
}
