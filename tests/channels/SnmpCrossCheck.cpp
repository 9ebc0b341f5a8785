// Helper of the SNMP cross-check script: writes the GetRequests of every printer command
// into a pcap file for an outside decoder, and decodes GetResponses that an outside
// encoder produced.
//   snmp_crosscheck pcap FILE       one IPv4/UDP frame per command, to port 161
//   snmp_crosscheck decode FILE...  one result line per response file
#include <windows.h>
#include <cstdio>
#include <string>
#include <vector>
#include "PrinterCommands.h"
#include "SnmpPacket.h"
#include "SnmpResponse.h"
#include "SnmpSettings.h"

namespace {

using Bytes = std::vector<BYTE>;

// High byte first, the network order that the IP and UDP headers use.
void Put16(Bytes& b, unsigned v) {
    b.push_back(BYTE(v >> 8));
    b.push_back(BYTE(v));
}
// Low byte first whatever the host order, so the pcap headers agree with the byte order that their
// magic number announces.
void Put32Le(Bytes& b, unsigned v) {
    for (int i = 0; i < 4; ++i) b.push_back(BYTE(v >> (8 * i)));
}

// An IPv4 datagram from 127.0.0.1:50000 to 127.0.0.1:161 carrying the payload.
Bytes UdpFrame(const Bytes& payload) {
    // The total length covers the 20-byte IP header, the 8-byte UDP header and the payload, so a
    // 52-byte packet gives 80.
    Bytes ip = {0x45, 0x00};
    Put16(ip, unsigned(20 + 8 + payload.size()));
    ip.insert(ip.end(), {0x00, 0x01, 0x00, 0x00, 64, 17, 0x00, 0x00, 127, 0, 0, 1, 127, 0, 0, 1});
    unsigned sum = 0;
    // Adds the header as big-endian 16-bit words while the checksum bytes 10 and 11 are still
    // zero, so this must run before they are filled in. For a 52-byte payload the sum is 0x18364,
    // which folds to 0x8365, and its complement 0x7C9A is stored as 7C 9A.
    for (size_t i = 0; i < 20; i += 2) sum += (ip[i] << 8) | ip[i + 1];
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    ip[10] = BYTE(~sum >> 8);
    ip[11] = BYTE(~sum);
    Put16(ip, 50000);
    Put16(ip, 161);
    Put16(ip, unsigned(8 + payload.size()));
    Put16(ip, 0);  // no UDP checksum
    ip.insert(ip.end(), payload.begin(), payload.end());
    return ip;
}

// The commands are arrays of different lengths, so each is copied into a vector to let one loop
// handle them all.
std::vector<Bytes> AllCommands() {
    std::vector<Bytes> commands = {
        Bytes(kCommandStatus.begin(), kCommandStatus.end()),
        Bytes(kCommandChipReset.begin(), kCommandChipReset.end()),
        Bytes(kCommandReset.begin(), kCommandReset.end()),
        Bytes(kCommandPrintJob.begin(), kCommandPrintJob.end()),
        Bytes(kCommandPrintEnd.begin(), kCommandPrintEnd.end()),
    };
    for (int pos = 0; pos < kInkInfoPositions; ++pos) {
        InkInfoCommand ii;
        MakeInkInfoCommand(pos, ii);
        commands.emplace_back(ii.begin(), ii.end());
    }
    return commands;
}

// Builds the whole file in memory and opens the path only at the end, so a command that the packet
// builder refuses (exit code 2) leaves an existing file untouched. Exit code 3 means the file
// could not be opened or written completely.
int WritePcap(const wchar_t* path) {
    Bytes file;
    Put32Le(file, 0xA1B2C3D4);
    file.insert(file.end(), {2, 0, 4, 0});
    Put32Le(file, 0);
    Put32Le(file, 0);
    Put32Le(file, 65535);
    Put32Le(file, 101);  // LINKTYPE_RAW: the frame starts with the IP header
    const SnmpSettings settings = SnmpSettings::Read();
    unsigned seconds = 1;
    for (const Bytes& command : AllCommands()) {
        BYTE packet[kSnmpPacketSize];
        const int len = BuildSnmpGetRequest(settings, command.data(), int(command.size()), packet);
        if (len <= 0) return 2;
        const Bytes frame = UdpFrame(Bytes(packet, packet + len));
        // Each record gets its own second, starting at 1, so the output has no clock time in it
        // and the frames stay in order.
        Put32Le(file, seconds++);
        Put32Le(file, 0);
        // The captured and the original length are equal because no frame is cut short.
        Put32Le(file, unsigned(frame.size()));
        Put32Le(file, unsigned(frame.size()));
        file.insert(file.end(), frame.begin(), frame.end());
    }
    FILE* f = _wfopen(path, L"wb");
    if (!f) return 3;
    const bool ok = fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose comes first in the condition so that the file is closed even after a short write; it
    // can also report a failure when buffered data is flushed.
    return fclose(f) == 0 && ok ? 0 : 3;
}

// Appends to data, so the caller passes an empty vector. False means that the file could not be
// opened.
bool ReadAll(const wchar_t* path, Bytes& data) {
    FILE* f = _wfopen(path, L"rb");
    if (!f) return false;
    BYTE buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + n);
    fclose(f);
    return true;
}

void PrintDecoded(const Bytes& raw) {
    SnmpResponse response;
    response.Raw = raw;
    // The result code is printed, not acted on, so a response that fails to decode still gets its
    // output line for the script to compare.
    const int rc = DecodeSnmpResponse(response);
    Bytes reply;
    const int length = GetSnmpReply(response, reply);
    printf("decode=%d version=%u community=%s pdu=%02X request=%u error=%u/%u reply=%d:", rc, response.byVersion,
           response.strCommunity.c_str(), response.byPduTag, response.byRequestId, response.byErrorStatus,
           response.byErrorIndex, length);
    for (BYTE b : reply) printf("%02X", b);
    printf("\n");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && wcscmp(argv[1], L"pcap") == 0) return WritePcap(argv[2]);
    if (argc >= 3 && wcscmp(argv[1], L"decode") == 0) {
        for (int i = 2; i < argc; ++i) {
            Bytes raw;
            // An unreadable file ends the run with 3, after the lines of the files before it have
            // been printed.
            if (!ReadAll(argv[i], raw)) return 3;
            PrintDecoded(raw);
        }
        return 0;
    }
    fprintf(stderr, "usage: snmp_crosscheck pcap FILE | decode FILE...\n");
    return 1;
}
