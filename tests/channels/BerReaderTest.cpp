/*
 * Tests the BER length and element parser and the SNMP response decoder built on it, using packets
 * assembled in memory. Small encoders nest into each other: Tlv makes one element, Binding pairs a
 * name with a value, and Response wraps bindings into a whole message. Decode stores such bytes in
 * an SnmpResponse and decodes them, after which GetSnmpReply extracts the value of the single
 * binding less its first byte. The tests go from lengths through element trees to full messages,
 * and end with truncated and corrupted input.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "BerNode.h"
#include "SnmpResponse.h"

namespace {

using Bytes = std::vector<BYTE>;

// A BER element with the shortest length form, or a long form of the given width.
Bytes Tlv(BYTE tag, const Bytes& content, int longForm = 0) {
    Bytes out{tag};
    const size_t n = content.size();
    // The automatic choice stops at two length bytes, enough for 65535 bytes of content. Longer
    // content needs its width passed in, or the high part of the length is lost.
    if (longForm == 0 && n > 127) longForm = n > 255 ? 2 : 1;
    if (longForm == 0) {
        out.push_back(static_cast<BYTE>(n));
    } else {
        out.push_back(static_cast<BYTE>(0x80 | longForm));
        // Writes the length with its highest byte first: 300 in two bytes becomes 0x82 0x01 0x2C.
        // A width larger than needed pads with zeros, so 2 becomes 0x82 0x00 0x02.
        for (int i = longForm - 1; i >= 0; --i) out.push_back(static_cast<BYTE>(n >> (8 * i)));
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Int(BYTE v) { return Tlv(0x02, {v}); }
Bytes Oid() { return Tlv(0x06, {0x2B, 0x06, 0x01, 0x04, 0x01, 0xC7, 0x45, 0x73, 0x74}); }
// A variable binding is a SEQUENCE of the object name and its value. All bindings here share one
// name.
Bytes Binding(const Bytes& value) { return Tlv(0x30, Cat({Oid(), value})); }

// Builds the SEQUENCE of version, community and PDU. The defaults give a valid GetResponse with
// request-id 1, so a test changes just the argument it is about.
Bytes Response(const Bytes& bindings, BYTE errorStatus = 0, BYTE errorIndex = 0, BYTE pduTag = 0xA2,
               const Bytes& version = Int(0)) {
    const Bytes community = Tlv(0x04, {'m', 'o', 'r', 'v', 'e', 'k'});
    const Bytes pdu = Tlv(pduTag, Cat({Int(1), Int(errorStatus), Int(errorIndex), Tlv(0x30, bindings)}));
    return Tlv(0x30, Cat({version, community, pdu}));
}

// Takes the length from strlen, so the text cannot contain a zero byte. The leading X in most
// texts is the byte that GetSnmpReply drops.
Bytes OctetValue(const char* text) { return Tlv(0x04, Bytes(text, text + strlen(text))); }

// Raw has to be filled before the call, since the decoder gets its input from the structure
// itself.
int Decode(const Bytes& raw, SnmpResponse& r) {
    r.Raw = raw;
    return DecodeSnmpResponse(r);
}

// Returns what Parse returns: the size of the parsed element with its header, 0 when there are too
// few bytes for a header, or -1 when a length is refused.
int ParseBytes(const Bytes& bytes) {
    BerNode node;
    node.Assign(bytes.data(), bytes.size());
    return node.Parse();
}

}  // namespace

TEST(BerLength, ShortAndLongForms) {
    struct Case {
        Bytes bytes;
        DWORD value;
        // Size of the length field with its first byte: 0x82 0x01 0x00 is 1 * 256 + 0 = 256 in 3
        // bytes. A refused length reports value 0 and size 1.
        int encoded;
        BOOL valid;
    };
    const Case cases[] = {
        {{0x00}, 0, 1, TRUE},
        {{0x7F}, 127, 1, TRUE},
        {{0x81, 0x80}, 128, 2, TRUE},
        {{0x82, 0x01, 0x00}, 256, 3, TRUE},
        {{0x83, 0x01, 0x02, 0x03}, 0x010203, 4, TRUE},
        {{0x84, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF, 5, TRUE},
        {{0x85, 0x00, 0x00, 0x00, 0x00, 0x01}, 0, 1, FALSE},  // five length bytes: length 0
        {{0x80}, 0, 1, FALSE},                                // indefinite form
        {{0xFF}, 0, 1, FALSE},
        {{0x82, 0x01}, 0, 1, FALSE},  // length bytes cut short
    };
    for (const Case& c : cases) {
        const BerLength len = ReadBerLength(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(len.dwValue, c.value) << int(c.bytes[0]);
        EXPECT_EQ(len.iEncodedSize, c.encoded) << int(c.bytes[0]);
        EXPECT_EQ(len.bValid, c.valid) << int(c.bytes[0]);
    }
    // With no data at all, the reader must refuse before it touches the pointer.
    EXPECT_FALSE(ReadBerLength(nullptr, 0).bValid);
}

TEST(BerNode, ParsesATreeAndKeepsEveryElementsBytes) {
    const Bytes raw = Response(Binding(OctetValue("X@BDC ST2;")));
    BerNode root;
    root.Assign(raw.data(), raw.size());
    // The result equals the packet size, so the outermost element covers the packet without a
    // rest.
    ASSERT_EQ(root.Parse(), static_cast<int>(raw.size()));
    EXPECT_EQ(root.m_byTag, 0x30);
    ASSERT_EQ(root.m_Children.Count(), 3u);
    EXPECT_EQ(root.m_Children[0].m_Content, Bytes{0x00});
    // The children keep their order on the wire: version, community, PDU. Inside the PDU the
    // bindings come fourth, after request-id, error-status and error-index.
    const BerNode& pdu = root.m_Children[2];
    EXPECT_EQ(pdu.m_byTag, 0xA2);
    ASSERT_EQ(pdu.m_Children.Count(), 4u);
    EXPECT_EQ(pdu.m_Children[3].m_Bytes, Tlv(0x30, Binding(OctetValue("X@BDC ST2;"))));
    // A constructed element has its data in its children and leaves m_Content empty, while m_Bytes
    // holds the full encoding with the header.
    EXPECT_TRUE(pdu.m_Children[3].m_Content.empty());
}

TEST(BerNode, ListsGrowPastOnePool) {
    Bytes content;
    for (int i = 0; i < 25; ++i) content = Cat({content, Int(static_cast<BYTE>(i))});
    BerNode node;
    const Bytes raw = Tlv(0x30, content);
    node.Assign(raw.data(), raw.size());
    ASSERT_GT(node.Parse(), 0);
    ASSERT_EQ(node.m_Children.Count(), 25u);
    // Checks value and order of each child, so an element lost or moved while the list grows would
    // show.
    for (size_t i = 0; i < 25; ++i) EXPECT_EQ(node.m_Children[i].m_Content, Bytes{static_cast<BYTE>(i)});
}

TEST(BerNode, RejectsLengthsThatRunPastTheData) {
    struct Case {
        const char* what;
        Bytes bytes;
        int result;
    };
    // In "child runs past its parent" the missing byte does exist in the buffer, but outside the
    // parent's 3 bytes, so a child is bounded by its parent and not by the data. In "wrapped
    // length", 0xFFFFFFFA plus the 6 header bytes would be 0 in 32 bits and seem to fit.
    const Case cases[] = {
        {"one byte", {0x30}, 0},
        {"empty", {}, 0},
        {"primitive too long", {0x04, 0x05, 'a', 'b'}, -1},
        {"constructed too long", {0x30, 0x04, 0x02, 0x01}, -1},
        {"child runs past its parent", {0x30, 0x03, 0x02, 0x02, 0x01, 0x00}, -1},
        {"child tag without length", {0x30, 0x03, 0x02, 0x00, 0x02}, -1},
        {"long form past the data", {0x04, 0x82, 0x01, 0x00, 'a'}, -1},
        {"length bytes cut short", {0x04, 0x83, 0x01}, -1},
        // 4-byte lengths that would wrap around if added to the header size in 32 bits.
        {"wrapped length", {0x04, 0x84, 0xFF, 0xFF, 0xFF, 0xFA, 'a', 'b'}, -1},
        {"wrapped child length", {0x30, 0x08, 0x04, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}, -1},
        {"five length bytes", {0x04, 0x85, 0x00, 0x00, 0x00, 0x00, 0x01, 'a'}, -1},
        {"indefinite length", {0x30, 0x80, 0x02, 0x01, 0x00, 0x00, 0x00}, -1},
        {"long form within the data", {0x04, 0x81, 0x02, 'a', 'b'}, 5},
        {"trailing bytes after the element", {0x02, 0x01, 0x07, 0xEE, 0xEE}, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseBytes(c.bytes), c.result) << c.what;
}

TEST(BerNode, NestingDepthIsCapped) {
    auto nested = [](int levels) {
        Bytes b = Int(1);
        // The fixed two-byte length makes each level add exactly 4 bytes: 5000 levels around the
        // 3-byte INTEGER give 20003 bytes, still within what two length bytes can express.
        for (int i = 0; i < levels; ++i) b = Tlv(0x30, b, 2);
        return b;
    };
    // The outermost element is depth 0; the INTEGER inside sits one level deeper.
    EXPECT_GT(ParseBytes(nested(BerNode::kMaxDepth)), 0);
    EXPECT_EQ(ParseBytes(nested(BerNode::kMaxDepth + 1)), -1);
    // Far deeper than any stack could take if the depth were not capped.
    EXPECT_EQ(ParseBytes(nested(20000 / 4)), -1);
}

TEST(BerNode, RefusesOversizedElements) {
    // Content of exactly kMaxElementSize bytes is refused already; its header of 5 bytes comes on
    // top.
    Bytes content(BerNode::kMaxElementSize, 'a');
    EXPECT_EQ(ParseBytes(Tlv(0x04, content, 3)), -1);
    content.resize(1000);
    // The tag, three bytes of length field and 1000 bytes of content make 1004.
    EXPECT_EQ(ParseBytes(Tlv(0x04, content, 2)), 1004);
}

TEST(SnmpResponse, DecodesAGetResponse) {
    SnmpResponse r;
    ASSERT_EQ(Decode(Response(Binding(OctetValue("X@BDC ST2;"))), r), 0);
    EXPECT_EQ(r.byVersion, 0);
    EXPECT_EQ(r.strCommunity, "morvek");
    EXPECT_EQ(r.byPduTag, 0xA2);
    EXPECT_EQ(r.byRequestId, 1);
    EXPECT_EQ(r.byErrorStatus, 0);
    EXPECT_EQ(r.byErrorIndex, 0);
    ASSERT_TRUE(r.pVarBindList);
    EXPECT_EQ(r.pVarBindList->m_Children.Count(), 1u);
    std::vector<BYTE> reply;
    // The value has 10 bytes and the reply 9, because the leading X is not part of it.
    ASSERT_EQ(GetSnmpReply(r, reply), 9);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "@BDC ST2;");
    FreeSnmpResponse(r);
    EXPECT_FALSE(r.pVarBindList);
    EXPECT_TRUE(r.Raw.empty());
    // After the release a further call finds no binding list and returns 0.
    EXPECT_EQ(GetSnmpReply(r, reply), 0);
}

TEST(SnmpResponse, KeepsValuesItDoesNotCompare) {
    // The request-id, community and PDU tag are not checked against the request.
    Bytes raw = Response(Binding(OctetValue("Xok")), 0, 0, 0xA0);
    SnmpResponse r;
    ASSERT_EQ(Decode(raw, r), 0);
    // 0xA0 is the tag of a GetRequest; it is stored as received.
    EXPECT_EQ(r.byPduTag, 0xA0);
}

TEST(SnmpResponse, RejectsOtherShapes) {
    const Bytes good = Binding(OctetValue("Xok"));
    const Bytes community = Tlv(0x04, {'c'});
    // A valid PDU, so the cases that use it fail because of the part around it.
    const Bytes pduOk = Tlv(0xA2, Cat({Int(1), Int(0), Int(0), Tlv(0x30, good)}));
    struct Case {
        const char* what;
        Bytes raw;
    };
    // Each of the built messages departs from a valid one in a single place. The PDU tags differ
    // in their top bits: 0xA2 is context class and constructed, 0x82 lacks the constructed bit
    // 0x20, and 0xE2 has both class bits set.
    const Case cases[] = {
        {"version of two bytes", Response(good, 0, 0, 0xA2, Tlv(0x02, {0x00, 0x00}))},
        {"version not an INTEGER", Response(good, 0, 0, 0xA2, Tlv(0x04, {0x00}))},
        {"not a SEQUENCE", Tlv(0x31, Cat({Int(0), community, pduOk}))},
        {"community missing", Tlv(0x30, Cat({Int(0), pduOk}))},
        {"community not an OCTET STRING", Tlv(0x30, Cat({Int(0), Int(5), pduOk}))},
        {"PDU primitive", Tlv(0x30, Cat({Int(0), community, Tlv(0x82, {0x00})}))},
        {"PDU of the private class",
         Tlv(0x30, Cat({Int(0), community, Tlv(0xE2, Cat({Int(1), Int(0), Int(0), Tlv(0x30, good)}))}))},
        {"request-id of four bytes",
         Tlv(0x30,
             Cat({Int(0), community, Tlv(0xA2, Cat({Tlv(0x02, {1, 2, 3, 4}), Int(0), Int(0), Tlv(0x30, good)}))}))},
        {"error-index missing", Tlv(0x30, Cat({Int(0), community, Tlv(0xA2, Cat({Int(1), Int(0), Tlv(0x30, good)}))}))},
        {"bindings not a SEQUENCE",
         Tlv(0x30, Cat({Int(0), community, Tlv(0xA2, Cat({Int(1), Int(0), Int(0), Tlv(0x31, good)}))}))},
        {"empty", {}},
        {"garbage", {0xDE, 0xAD, 0xBE, 0xEF}},
    };
    for (const Case& c : cases) {
        SnmpResponse r;
        EXPECT_EQ(Decode(c.raw, r), -1) << c.what;
        // A refused message leaves no binding list behind, which is why GetSnmpReply can be called
        // on it and gives 0.
        EXPECT_FALSE(r.pVarBindList) << c.what;
        std::vector<BYTE> reply;
        EXPECT_EQ(GetSnmpReply(r, reply), 0) << c.what;
    }
}

TEST(SnmpResponse, EveryTruncationIsRejected) {
    const Bytes raw = Response(Binding(OctetValue("X@BDC PS;IQ:414141;")));
    // Lengths 0 and 1 are too short for a header. From 2 on, the outer length promises more bytes
    // than are left.
    for (size_t n = 0; n < raw.size(); ++n) {
        SnmpResponse r;
        EXPECT_EQ(Decode(Bytes(raw.begin(), raw.begin() + n), r), -1) << "first " << n << " bytes";
    }
}

TEST(SnmpResponse, ReplyNeedsOneCleanBindingWithAValue) {
    struct Case {
        const char* what;
        Bytes raw;
        int length;
    };
    const Case cases[] = {
        {"error-status", Response(Binding(OctetValue("Xok")), 2, 0), 0},
        {"error-index", Response(Binding(OctetValue("Xok")), 0, 1), 0},
        {"two bindings", Response(Cat({Binding(OctetValue("Xok")), Binding(OctetValue("Xno"))})), 0},
        {"no binding", Response({}), 0},
        {"one-byte value", Response(Binding(OctetValue("X"))), 0},
        {"empty value", Response(Binding(OctetValue(""))), 0},
        {"NULL value", Response(Binding(Tlv(0x05, {}))), 0},
        {"binding without children", Response(Tlv(0x30, {})), 0},
        {"two-byte value", Response(Binding(OctetValue("Xy"))), 1},
        {"long-form value", Response(Binding(Tlv(0x04, Bytes(300, 'r'), 2))), 299},
    };
    for (const Case& c : cases) {
        SnmpResponse r;
        // These messages all decode; it is GetSnmpReply that turns most of them down, by returning
        // 0.
        ASSERT_EQ(Decode(c.raw, r), 0) << c.what;
        std::vector<BYTE> reply;
        EXPECT_EQ(GetSnmpReply(r, reply), c.length) << c.what;
        // The buffer must agree with the returned length: 300 bytes of value give 299, and a
        // refusal leaves it empty.
        EXPECT_EQ(reply.size(), static_cast<size_t>(c.length)) << c.what;
    }
}

TEST(SnmpResponse, SurvivesCorruptedResponses) {
    // Every single-byte corruption and a run of random ones decode or are refused; a
    // decoded reply never claims more bytes than the packet has.
    const Bytes raw = Response(Binding(Tlv(0x04, Bytes(150, 'v'), 1)));
    // The fixed seed repeats the same corruptions in each run, so a failure can be reproduced.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are dropped.
        return seed >> 8;
    };
    int decoded = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        // As length bytes these are zero, the longest short form, the indefinite form, four length
        // bytes and an invalid first byte.
        for (int v : {0x00, 0x7F, 0x80, 0x84, 0xFF}) {
            Bytes b = raw;
            b[i] = static_cast<BYTE>(v);
            SnmpResponse r;
            if (Decode(b, r) == 0) {
                ++decoded;
                std::vector<BYTE> reply;
                EXPECT_LE(GetSnmpReply(r, reply), static_cast<int>(b.size()));
            }
        }
    }
    for (int round = 0; round < 5000; ++round) {
        Bytes b = raw;
        for (int k = 0; k < 4; ++k) b[next() % b.size()] = static_cast<BYTE>(next());
        // Cuts the packet to between 0 and its full size. This follows the byte changes, because
        // they take a remainder by b.size(), which must not be 0.
        b.resize(next() % (b.size() + 1));
        SnmpResponse r;
        if (Decode(b, r) == 0) {
            std::vector<BYTE> reply;
            EXPECT_LE(GetSnmpReply(r, reply), static_cast<int>(b.size()));
        }
    }
    // Some corruptions, such as another community letter, must still decode. Otherwise the reply
    // check above would never have run.
    EXPECT_GT(decoded, 0);
}
