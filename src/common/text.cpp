#include "common/text.h"

#include <openssl/crypto.h>

void wipe_bytes(void* data, std::size_t size) {
  if (size > 0) OPENSSL_cleanse(data, size);
}

void wipe(std::string& s) {
  // The whole capacity: bytes of an earlier, longer content may still stand behind the end.
  s.resize(s.capacity());
  wipe_bytes(s.data(), s.size());
  s.clear();
}
