// Parsers of the printer's "@BDC PS" replies to the cartridge commands: "ii" (what a
// cartridge chip says about itself) and "IR:" (the chip's remaining-ink values). Every field
// is checked against the bytes left, so a reply cut anywhere fails cleanly.
#pragma once
#include <windows.h>

#include "CDrakCartridgeInfo.h"

// Parses an "ii" reply into records[index]: 1 parsed, -1 malformed (also for an index outside
// the records). A reply without the "@BDC PS" header leaves the record alone; otherwise the
// record is reset first and keeps the fields read before a failure.
int AnalyzeInfomationData(const BYTE* pReply, int nLength, CartridgeRecords* pRecords, int iIndex);

// Parses an "IR:" reply: 1 parsed, 0 not available ("NAVL", "BUSY" or another reply), -1
// malformed. The values are written once both are present, also when the closing ';' is missing.
int AnalyzeInkRemainReply(const BYTE* pReply, int nLength, DWORD* pdwFirst, DWORD* pdwSecond);

// Two hex digits; a character that is no hex digit ends the conversion with the value so far.
BYTE HexPairToValue(const BYTE* pPair);
// nDigits (an even count) hex digits read pair by pair, the first pair highest.
DWORD HexDigitsToValue(const BYTE* pDigits, int nDigits);
