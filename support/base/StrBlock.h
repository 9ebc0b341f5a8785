// Character blocks shared by CWStr and CAStr: a header of three signed 64-bit fields on the
// process heap, followed by the characters and a NUL. Strings point at the characters.
#pragma once
#include <windows.h>

#include <cstring>

struct StrBlockHeader {
    LONG64 nRefs;      // strings sharing the block; negative marks the locked shared empty value
    LONG64 nLength;    // characters in use, without the NUL
    LONG64 nCapacity;  // characters the block can hold, without the NUL
};

template <class TChar>
class TStrBlock {
public:
    // Largest capacity a block may have; keeps every length within an int.
    static constexpr LONG64 kMaxChars = 0x3FFFFFFF;

    static StrBlockHeader* Header(const TChar* p) {
        return reinterpret_cast<StrBlockHeader*>(const_cast<TChar*>(p)) - 1;
    }
    // Text of the shared empty value: count -1, length 0, capacity 0, one NUL. Static data,
    // valid before any constructor runs; never counted, freed or written.
    static TChar* EmptyText() { return s_empty.text; }
    static bool IsLocked(const TChar* p) { return Header(p)->nRefs < 0; }
    static bool IsShared(const TChar* p) { return Header(p)->nRefs > 1; }
    static int Length(const TChar* p) { return static_cast<int>(Header(p)->nLength); }
    static int Capacity(const TChar* p) { return static_cast<int>(Header(p)->nCapacity); }

    // A new block of n characters (count 1, length = capacity = n, NUL at n); null on failure.
    static TChar* Allocate(LONG64 n) {
        if (n <= 0 || n > kMaxChars) return nullptr;
        SIZE_T cb = sizeof(StrBlockHeader) + static_cast<SIZE_T>(n + 1) * sizeof(TChar);
        auto* header = static_cast<StrBlockHeader*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cb));
        if (!header) return nullptr;
        header->nRefs = 1;
        header->nLength = header->nCapacity = n;
        TChar* text = reinterpret_cast<TChar*>(header + 1);
        text[n] = 0;
        return text;
    }
    static void AddRef(const TChar* p) {
        if (!IsLocked(p)) InterlockedIncrement64(&Header(p)->nRefs);
    }
    // Drops one reference; whoever brings the count to zero or below frees the block.
    static void Release(const TChar* p) {
        if (!IsLocked(p) && InterlockedDecrement64(&Header(p)->nRefs) <= 0) {
            HeapFree(GetProcessHeap(), 0, Header(p));
        }
    }
    // Points rp at a new block of n characters (the empty value for n <= 0); false, with rp
    // untouched, when no memory could be had.
    static bool AllocInto(TChar*& rp, LONG64 n) {
        TChar* pNew = n > 0 ? Allocate(n) : EmptyText();
        if (!pNew) return false;
        rp = pNew;
        return true;
    }
    // Drops rp's reference and points it at the empty value.
    static void ReleaseInto(TChar*& rp) {
        Release(rp);
        rp = EmptyText();
    }
    // Gives rp a block of its own when it shares one; false when no memory could be had.
    static bool CopyBeforeWrite(TChar*& rp) {
        if (!IsShared(rp)) return true;
        TChar* pOld = rp;
        LONG64 n = Header(pOld)->nLength;
        TChar* pNew = Allocate(n);
        if (!pNew) return false;
        memcpy(pNew, pOld, static_cast<size_t>(n + 1) * sizeof(TChar));
        rp = pNew;
        Release(pOld);
        return true;
    }
    static void SetLength(TChar* p, LONG64 n) {
        Header(p)->nLength = n;
        p[n] = 0;
    }

private:
    struct EmptyBlock {
        StrBlockHeader header;
        TChar text[1];
    };
    static inline constinit EmptyBlock s_empty{{-1, 0, 0}, {0}};
};
