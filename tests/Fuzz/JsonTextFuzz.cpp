// libFuzzer entry for the JSON text reader: the bytes as a document, read as a tree at a depth
// the first byte picks, and every member looked up by name as the readers of it do.
#include <QByteArrayView>
#include <cstddef>
#include <cstdint>

#include "Infrastructure/Import/Json/JsonTextTree.h"

using quintavel::JsonTextNode;
using quintavel::JsonTextTreeException;

namespace {

void Walk(const JsonTextNode& node) {
  for (const JsonTextNode& item : node.items) Walk(item);
  for (const auto& [name, value] : node.members) {
    (void)node.Member(name);
    Walk(value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t depth = 1 + (data[0] & 0x7f);
  const QByteArrayView text(reinterpret_cast<const char*>(data + 1),
                            static_cast<qsizetype>(size - 1));
  try {
    Walk(quintavel::ParseJsonTextTree(text, depth));
  } catch (const JsonTextTreeException&) {
    // Not a document: the one way the reader may fail.
  }
  return 0;
}
