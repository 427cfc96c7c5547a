#include "Common/CryptoLibrary.h"

#include <openssl/crypto.h>

namespace quintavel {

void KeepCryptoLibraryUntilExit() { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

}  // namespace quintavel
