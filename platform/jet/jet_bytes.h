// Numbers in the bytes of a Jet file: every integer and double is stored least significant
// byte first, whatever the machine's own order. Callers keep within the string's size.
#ifndef CLIENTES_PLATFORM_JET_JET_BYTES_H_
#define CLIENTES_PLATFORM_JET_JET_BYTES_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace clientes {

// Writes `value` at bytes[at]. REQUIRES at + sizeof(T) <= bytes.size().
template <class T>
void PutLittleEndian(std::string& bytes, size_t at, T value) {
  uint64_t bits;
  if constexpr (std::is_same_v<T, double>) {
    bits = std::bit_cast<uint64_t>(value);
  } else {
    bits = static_cast<std::make_unsigned_t<T>>(value);
  }
  for (size_t i = 0; i < sizeof(T); ++i) {
    bytes[at + i] = static_cast<char>(bits & 0xFF);
    bits >>= 8;
  }
}

template <class T>
void AppendLittleEndian(std::string& bytes, T value) {
  bytes.resize(bytes.size() + sizeof(T));
  PutLittleEndian(bytes, bytes.size() - sizeof(T), value);
}

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_JET_JET_BYTES_H_
