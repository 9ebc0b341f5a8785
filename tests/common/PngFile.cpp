/*
 * Builds a whole PNG file in memory and writes it with one call. WritePng turns the pixels into
 * filter-prefixed RGB rows, StoredZlib wraps these as an uncompressed zlib stream, and PutChunk
 * frames each part with its length and CRC.
 */
#include "PngFile.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Owners.h"

namespace klvtest {

namespace {

// Table-driven CRC over reflected bits; table[128], for example, is 0xEDB88320. Inverting at entry
// and exit lets a result be passed back in as crc to continue over more data.
uint32_t Crc32(uint32_t crc, const uint8_t* p, size_t cb) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < cb; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so it starts here; for the empty
    // IEND chunk it covers just four bytes.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBigEndian(out, Crc32(0, out.data() + start, out.size() - start));
}

// A zlib stream of stored blocks (at most 65535 bytes each) and the data's Adler-32.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t offset = 0;
    // Runs once even for empty input, since the stream needs a final block. 70000 bytes give a
    // block of 65535 with flag 0, then one of 4465 with flag 1.
    do {
        const size_t cb = std::min<size_t>(raw.size() - offset, 0xFFFF);
        const bool last = offset + cb == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(cb));
        z.push_back(static_cast<uint8_t>(cb >> 8));
        // The length is repeated as its complement, low byte first: 4465 is 71 11, then 8E EE.
        z.push_back(static_cast<uint8_t>(~cb));
        z.push_back(static_cast<uint8_t>(~cb >> 8));
        z.insert(z.end(), raw.begin() + offset, raw.begin() + offset + cb);
        offset += cb;
    } while (offset < raw.size());
    // The sums start at 1 and 0 and stay below 65521, so b fits the upper half; a single byte 1
    // gives 0x00020002.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(z, (b << 16) | a);
    return z;
}

}  // namespace

bool WritePng(const std::wstring& strPath, int width, int height, std::span<const uint32_t> pixels) {
    // The exact size match keeps every index in the loops below inside pixels.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) return false;
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (1 + 3 * static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            const uint32_t bgrx = pixels[static_cast<size_t>(y) * width + x];
            // Red sits in bits 16 to 23, so 0x00FF8000 becomes FF 80 00; the top byte is dropped.
            raw.push_back(static_cast<uint8_t>(bgrx >> 16));
            raw.push_back(static_cast<uint8_t>(bgrx >> 8));
            raw.push_back(static_cast<uint8_t>(bgrx));
        }
    }
    std::vector<uint8_t> header;
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits per sample, RGB, no interlace
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", StoredZlib(raw));
    PutChunk(file, "IEND", {});

    CScopedHandle out(
        CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD cbWritten = 0;
    return out && WriteFile(out.Get(), file.data(), static_cast<DWORD>(file.size()), &cbWritten, nullptr) &&
           cbWritten == file.size();
}

}  // namespace klvtest
