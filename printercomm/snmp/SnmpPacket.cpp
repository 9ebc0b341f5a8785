/*
 * Builds an SNMPv1 GetRequest in the caller's buffer and writes a packet to the trace log with the
 * community hidden. The builder checks its inputs, works out the nested lengths from the innermost
 * element outwards and then appends the bytes front to back through a small cursor class. The
 * tracer finds the community by fixed offsets into that same layout, so a change to the bytes in
 * front of the community must change the offsets as well.
 */
#include "SnmpPacket.h"
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include "CTraceLog.h"

namespace {

// Everything of the packet around the community and the command adds up to 41 bytes; the
// message length (the largest) is 39 + community + command and must stay below 128.
constexpr size_t kMaxShortLength = 127;
constexpr size_t kMessageOverhead = 39;

// The community's length byte and its first byte in a built packet.
constexpr size_t kCommunityLengthOffset = 6;
constexpr size_t kCommunityOffset = 7;

// The object identifier's arcs after the enterprise number: 1.2.2.44.1.1.2.1.
constexpr BYTE kCommandArcs[] = {0x01, 0x02, 0x02, 0x2C, 0x01, 0x01, 0x02, 0x01};
// 1.3.6.1.4.1, the private enterprises arc.
constexpr BYTE kEnterprisesArc[] = {0x2B, 0x06, 0x01, 0x04, 0x01};

// Does no bounds check of its own: the length test in BuildSnmpGetRequest limits a packet to 129
// bytes (127 and the two bytes of the outer header), which fits kSnmpPacketSize.
class PacketWriter {
public:
    explicit PacketWriter(BYTE* p) : m_p(p) {}
    void Put(std::initializer_list<BYTE> bytes) {
        for (BYTE b : bytes) m_p[m_n++] = b;
    }
    void Put(const BYTE* p, size_t n) {
        memcpy(m_p + m_n, p, n);
        m_n += n;
    }
    size_t Size() const { return m_n; }

private:
    BYTE* m_p;
    size_t m_n = 0;
};

// In an object identifier a set high bit means that the number goes on in the next byte, so 0x81
// 0x05 would arrive as one sub-identifier instead of two command bytes.
bool IsUsableCommand(const BYTE* pCommand, size_t n) {
    if (!pCommand || n == 0) return false;
    for (size_t i = 0; i < n; ++i)
        if (pCommand[i] >= 0x80) return false;
    return true;
}

}  // namespace

int BuildSnmpGetRequest(const SnmpSettings& settings, const BYTE* pCommand, int nLength, BYTE* pPacket) {
    if (!pPacket || nLength <= 0) return 0;
    memset(pPacket, 0, kSnmpPacketSize);
    const size_t n = static_cast<size_t>(nLength);
    const size_t c = settings.strCommunity.size();
    if (!IsUsableCommand(pCommand, n) || c == 0 || c > SnmpSettings::kMaxCommunity ||
        kMessageOverhead + c + n > kMaxShortLength || !SnmpSettings::IsValidEnterprise(settings.dwEnterprise))
        return 0;

    // Each length counts the bytes after its own header, so the order runs from the inside out. A
    // 10-byte command with a six-character community gives 25, 29, 31, 42 and 55, and a packet of
    // 57 bytes.
    const BYTE oidLength = static_cast<BYTE>(sizeof kEnterprisesArc + 2 + sizeof kCommandArcs + n);
    const BYTE bindingLength = static_cast<BYTE>(2 + oidLength + 2);
    const BYTE listLength = static_cast<BYTE>(2 + bindingLength);
    const BYTE pduLength = static_cast<BYTE>(9 + 2 + listLength);
    const BYTE messageLength = static_cast<BYTE>(3 + 2 + c + 2 + pduLength);

    // Base 128, high group first, with the continuation bit on the first byte: 9157 is 71 * 128 +
    // 69 and becomes C7 45.
    const BYTE enterprise[] = {static_cast<BYTE>(0x80 | (settings.dwEnterprise >> 7)),
                               static_cast<BYTE>(settings.dwEnterprise & 0x7F)};
    PacketWriter w(pPacket);
    w.Put({0x30, messageLength});
    w.Put({0x02, 0x01, 0x00});  // version 0 (SNMPv1)
    w.Put({0x04, static_cast<BYTE>(c)});
    w.Put(reinterpret_cast<const BYTE*>(settings.strCommunity.data()), c);
    w.Put({0xA0, pduLength});   // GetRequest
    w.Put({0x02, 0x01, 0x01});  // request-id 1
    w.Put({0x02, 0x01, 0x00});  // error-status
    w.Put({0x02, 0x01, 0x00});  // error-index
    w.Put({0x30, listLength});
    w.Put({0x30, bindingLength});
    w.Put({0x06, oidLength});
    w.Put(kEnterprisesArc, sizeof kEnterprisesArc);
    w.Put(enterprise, sizeof enterprise);
    w.Put(kCommandArcs, sizeof kCommandArcs);
    w.Put(pCommand, n);
    w.Put({0x05, 0x00});  // NULL value
    return static_cast<int>(w.Size());
}

void TraceSnmpPacket(CTraceLog& log, const BYTE* pPacket, int nLength) {
    log.Print(L"packet length = %d\n", nLength);
    if (!CTraceLog::IsSwitchOn() || !pPacket || nLength <= 0 || static_cast<size_t>(nLength) > kSnmpPacketSize) return;
    BYTE masked[kSnmpPacketSize];
    memcpy(masked, pPacket, static_cast<size_t>(nLength));
    if (static_cast<size_t>(nLength) > kCommunityOffset) {
        // The length byte comes from the packet itself, so it is cut to the bytes that follow it;
        // a 10-byte packet that claims 32 has its last 3 bytes masked.
        const size_t c = std::min<size_t>(masked[kCommunityLengthOffset], nLength - kCommunityOffset);
        memset(masked + kCommunityOffset, '*', c);
    }
    log.Dump(masked, nLength, L"Binary_Data:");
}
