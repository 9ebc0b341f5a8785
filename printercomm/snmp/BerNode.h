// A small BER (ASN.1 Basic Encoding Rules) reader: one decoded element and its children.
// It reads bytes that come from the network, so every length is checked against the
// bytes that are really there and the nesting depth is capped.
#pragma once
#include <windows.h>
#include <cstddef>
#include <memory>
#include <vector>

class BerNode;

// A decoded BER length: its encoded size (the first length byte included), the raw
// length bytes and the value. A long form with 0 or more than 4 length bytes is read
// as length 0 and marked invalid.
struct BerLength {
    int iEncodedSize = 0;
    BYTE abRaw[5] = {};
    DWORD dwValue = 0;
    BOOL bValid = FALSE;
};

// Reads the length that starts at pData; cbAvail is the number of bytes available there.
BerLength ReadBerLength(const BYTE* pData, size_t cbAvail);

// The children of a constructed element, in order. Nodes come from pools of ten.
class BerNodeList {
public:
    BerNodeList() = default;
    BerNodeList(BerNodeList&&) noexcept;
    BerNodeList& operator=(BerNodeList&&) noexcept;
    ~BerNodeList();

    BerNode& Append();
    size_t Count() const { return m_nCount; }
    BerNode& operator[](size_t i);
    const BerNode& operator[](size_t i) const;
    void Clear();

private:
    static constexpr size_t kPoolSize = 10;
    std::vector<std::unique_ptr<BerNode[]>> m_Pools;
    size_t m_nCount = 0;
};

class BerNode {
public:
    // Elements larger than this are not parsed (no SNMP message over UDP is larger).
    static constexpr size_t kMaxElementSize = 65535;
    // Constructed elements nested deeper than this are refused; an SNMP message needs 4.
    static constexpr int kMaxDepth = 16;

    // Takes a copy of the element's bytes; Parse then decodes them.
    void Assign(const BYTE* pData, size_t cbData);

    // The element's length (header and content) when it and all its children decoded,
    // 0 when the node holds fewer than two bytes, -1 when a length runs past the data,
    // a length is malformed, the element is too large or nested too deeply.
    int Parse();

    BOOL IsConstructed() const { return IsConstructedTag(m_byTag); }
    static BOOL IsConstructedTag(BYTE byTag);

    BYTE m_byTag = 0;
    BerLength m_Length;
    std::vector<BYTE> m_Content;  // primitive elements only
    std::vector<BYTE> m_Bytes;    // the element's own bytes
    BerNodeList m_Children;       // constructed elements only

private:
    int ParseAtDepth(int iDepth);
    int ParseChildren(size_t cbHeader, size_t cbTotal, int iDepth);
};
