// Builders of status replies for the decoding tests, and a buffer that ends at a guard page
// so that any read past a reply's last byte faults.
#pragma once
#include <windows.h>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace statustest {

using Bytes = std::vector<uint8_t>;

// "@BDC ST\r\n" followed by the fields.
Bytes TextReply(const std::string& fields);
// One binary element: type, length byte, data.
Bytes Element(uint8_t type, const Bytes& data);
// "@BDC ST2\r\n", the body length (little-endian) and the elements.
Bytes BinaryReply(std::initializer_list<Bytes> elements);
// The same with a body length of the caller's.
Bytes BinaryReplyWithLength(uint16_t bodyLength, std::initializer_list<Bytes> elements);
// a followed by b.
Bytes Join(const Bytes& a, const Bytes& b);
// "hbm" followed by the elements.
Bytes ShortReply(std::initializer_list<Bytes> elements);

// Holds a copy of some bytes placed directly before a page that may not be read.
class GuardedBytes {
public:
    explicit GuardedBytes(const uint8_t* data, size_t size);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    const BYTE* Data() const { return m_data; }
    int Size() const { return static_cast<int>(m_size); }

private:
    BYTE* m_base = nullptr;
    BYTE* m_data = nullptr;
    size_t m_size = 0;
};

}  // namespace statustest
