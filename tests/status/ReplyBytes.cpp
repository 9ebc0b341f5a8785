/*
 * Builds the byte sequences that the status tests feed to the decoder and places bytes where an
 * overrun faults. Single elements are made first and then wrapped by a reply builder, which adds
 * the header and, for the binary form, a length. Nothing is validated on the way, so a test can
 * build malformed replies as easily as good ones. The guarded buffer is independent of the
 * builders and copies whatever bytes it is given.
 */
#include "ReplyBytes.h"
#include <cstring>
#include <stdexcept>

namespace statustest {

namespace {
constexpr size_t kPage = 0x10000;  // room for any test reply
}

Bytes TextReply(const std::string& fields) {
    // No terminator is added: a test that wants a complete reply passes the closing form feed
    // itself.
    const std::string text = "@BDC ST\r\n" + fields;
    return Bytes(text.begin(), text.end());
}

Bytes Element(uint8_t type, const Bytes& data) {
    // The braces make a vector of these two bytes; parentheses would mean a count and a fill
    // value. The length has one byte, so data may hold at most 255.
    Bytes bytes{type, static_cast<uint8_t>(data.size())};
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

Bytes BinaryReplyWithLength(uint16_t bodyLength, std::initializer_list<Bytes> elements) {
    const std::string header = "@BDC ST2\r\n";
    Bytes bytes(header.begin(), header.end());
    // Low byte first: a length of 0x0123 is stored as 23 01. It is not compared with the elements,
    // so a test can claim too much or too little.
    bytes.push_back(static_cast<uint8_t>(bodyLength & 0xFF));
    bytes.push_back(static_cast<uint8_t>(bodyLength >> 8));
    for (const Bytes& element : elements) {
        bytes.insert(bytes.end(), element.begin(), element.end());
    }
    return bytes;
}

Bytes BinaryReply(std::initializer_list<Bytes> elements) {
    size_t body = 0;
    for (const Bytes& element : elements) {
        // Counts whole elements with their type and length bytes but not the header: two elements
        // with one data byte each give 6.
        body += element.size();
    }
    return BinaryReplyWithLength(static_cast<uint16_t>(body), elements);
}

Bytes Join(const Bytes& a, const Bytes& b) {
    Bytes bytes = a;
    bytes.insert(bytes.end(), b.begin(), b.end());
    return bytes;
}

Bytes ShortReply(std::initializer_list<Bytes> elements) {
    Bytes bytes{'h', 'b', 'm'};
    for (const Bytes& element : elements) {
        bytes.insert(bytes.end(), element.begin(), element.end());
    }
    return bytes;
}

GuardedBytes::GuardedBytes(const uint8_t* data, size_t size) : m_size(size) {
    // Checked before the allocation, because the destructor does not run for an object whose
    // constructor throws.
    if (size > kPage) {
        throw std::length_error("reply too long for the guarded buffer");
    }
    m_base = static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (m_base == nullptr) {
        throw std::runtime_error("VirtualAlloc failed");
    }
    DWORD dwOld = 0;
    VirtualProtect(m_base + kPage, kPage, PAGE_NOACCESS, &dwOld);
    // The copy ends exactly at the guard page: 5 bytes start at offset 0xFFFB and the last lies at
    // 0xFFFF. With size 0 the pointer is the guard page itself, so reading even one byte faults.
    m_data = m_base + kPage - size;
    if (size > 0) {
        std::memcpy(m_data, data, size);
    }
}

// MEM_RELEASE needs a size of 0 and the address that VirtualAlloc returned, hence m_base and not
// m_data.
GuardedBytes::~GuardedBytes() { VirtualFree(m_base, 0, MEM_RELEASE); }

}  // namespace statustest
