/*
 * Decodes BER bytes into a tree of nodes. Assign gives a node its own copy of the bytes, and Parse
 * reads one element from their start, returning its size, 0 for fewer than two bytes or -1 for a
 * malformed element. A constructed element is split into children, which are assigned and parsed
 * the same way one level deeper.
 */
#include "BerNode.h"

BerLength ReadBerLength(const BYTE* pData, size_t cbAvail) {
    BerLength len;
    if (!pData || cbAvail == 0) return len;
    const BYTE first = pData[0];
    len.abRaw[0] = first;
    len.iEncodedSize = 1;
    if (first < 0x80) {
        len.dwValue = first;
        len.bValid = TRUE;
        return len;
    }
    const size_t nBytes = first & 0x7F;
    if (nBytes == 0 || nBytes > 4 || nBytes > cbAvail - 1)
        return len;  // indefinite, over-long or cut short: length 0, invalid
    DWORD dwValue = 0;
    for (size_t i = 1; i <= nBytes; ++i) {
        len.abRaw[i] = pData[i];
        // The length is big-endian: 82 01 2C gives 1, then 0x12C, so 300 with an encoded size of
        // 3. With four bytes at most, no bits are shifted out.
        dwValue = (dwValue << 8) | pData[i];
    }
    len.iEncodedSize = static_cast<int>(nBytes) + 1;
    len.dwValue = dwValue;
    len.bValid = TRUE;
    return len;
}

BerNodeList::BerNodeList(BerNodeList&&) noexcept = default;
BerNodeList& BerNodeList::operator=(BerNodeList&&) noexcept = default;
BerNodeList::~BerNodeList() = default;

BerNode& BerNodeList::Append() {
    // Growing moves only the pool pointers and not the nodes, so references from earlier calls
    // stay valid until Clear.
    if (m_nCount == m_Pools.size() * kPoolSize) m_Pools.push_back(std::make_unique<BerNode[]>(kPoolSize));
    BerNode& node = m_Pools[m_nCount / kPoolSize][m_nCount % kPoolSize];
    ++m_nCount;
    return node;
}

BerNode& BerNodeList::operator[](size_t i) { return m_Pools[i / kPoolSize][i % kPoolSize]; }

const BerNode& BerNodeList::operator[](size_t i) const { return m_Pools[i / kPoolSize][i % kPoolSize]; }

void BerNodeList::Clear() {
    m_Pools.clear();
    m_nCount = 0;
}

BOOL BerNode::IsConstructedTag(BYTE byTag) {
    // SEQUENCE, or a context-specific constructed tag such as the PDU tags 0xA0 to 0xA4.
    return byTag == 0x30 || (byTag & 0xA0) == 0xA0;
}

void BerNode::Assign(const BYTE* pData, size_t cbData) {
    m_Bytes.assign(pData, pData + cbData);
    m_Content.clear();
    // Parsing appends to the children already there, so a node must be assigned anew before it is
    // parsed again.
    m_Children.Clear();
    m_byTag = 0;
    m_Length = BerLength();
}

int BerNode::Parse() { return ParseAtDepth(0); }

int BerNode::ParseAtDepth(int iDepth) {
    const size_t cbData = m_Bytes.size();
    if (cbData < 2) return 0;
    if (cbData > kMaxElementSize || iDepth > kMaxDepth) return -1;
    m_byTag = m_Bytes[0];
    m_Length = ReadBerLength(m_Bytes.data() + 1, cbData - 1);
    if (!m_Length.bValid) return -1;
    const size_t cbHeader = 1 + static_cast<size_t>(m_Length.iEncodedSize);
    // Compared with what is left, so a length near 2^32 cannot wrap around.
    if (m_Length.dwValue > cbData - cbHeader) return -1;
    // Bytes behind the element are allowed and ignored; the returned size tells the caller where
    // the element ends.
    const size_t cbTotal = cbHeader + m_Length.dwValue;
    if (!IsConstructed()) {
        m_Content.assign(m_Bytes.begin() + cbHeader, m_Bytes.begin() + cbTotal);
        return static_cast<int>(cbTotal);
    }
    return ParseChildren(cbHeader, cbTotal, iDepth);
}

int BerNode::ParseChildren(size_t cbHeader, size_t cbTotal, int iDepth) {
    // For 30 05 02 01 07 05 00 the header is 2 and the total 7: the first child moves pos from 2
    // to 5, the second to 7. The children must fill the content exactly.
    size_t pos = cbHeader;
    while (pos < cbTotal) {
        const size_t cbLeft = cbTotal - pos;
        if (cbLeft < 2) return -1;  // a tag without its length byte
        const BerLength len = ReadBerLength(m_Bytes.data() + pos + 1, cbLeft - 1);
        if (!len.bValid) return -1;
        const size_t cbChildHeader = 1 + static_cast<size_t>(len.iEncodedSize);
        if (len.dwValue > cbLeft - cbChildHeader) return -1;
        const size_t cbChild = cbChildHeader + len.dwValue;
        BerNode& child = m_Children.Append();
        child.Assign(m_Bytes.data() + pos, cbChild);
        if (child.ParseAtDepth(iDepth + 1) <= 0) return -1;
        pos += cbChild;
    }
    return static_cast<int>(cbTotal);
}
