#include "TrackBarGeometry.h"

#include <algorithm>

void TrackBarGeometry::Compute(int iMaximumPos, int iLength) {
    iMaximum = std::max(iMaximumPos, 1);
    iTrackLength = iLength;
    iScale = 0;
    bCompressed = 0;
    iInterval1 = iInterval2 = iInterval3 = 0;
    iLeftover = 0;
    if (iTrackLength <= 0) return;  // narrower than thumb and margins: all at the left margin
    if (iTrackLength >= iMaximum) {
        iScale = iTrackLength / iMaximum;
        Spread(iTrackLength % iMaximum);
    } else {
        // The fewest positions per pixel q with n / q <= L.
        bCompressed = 1;
        iScale = iMaximum / (iTrackLength + 1) + 1;
        Spread(iTrackLength - iMaximum / iScale);
    }
}

void TrackBarGeometry::Spread(int iRemainder) {
    int* aInterval[] = {&iInterval1, &iInterval2, &iInterval3};
    int iRest = iRemainder;
    for (int* pInterval : aInterval) {
        if (iRest <= 1) break;  // nothing to spread, or a single pixel left over
        int iEvery = std::max(iMaximum / iRest, 1);
        while (iMaximum / iEvery > iRest) ++iEvery;
        *pInterval = iEvery;
        iRest -= iMaximum / iEvery;
    }
    iLeftover = iRest;
}

int TrackBarGeometry::PixelOffset(int iPos) const {
    if (iTrackLength <= 0 || iPos <= 0) return 0;
    iPos = std::min(iPos, iMaximum);
    int iOffset = bCompressed ? iPos / iScale : iPos * iScale;
    if (iInterval1) {
        iOffset += iPos / iInterval1;
        if (iInterval2) {
            iOffset += iPos / iInterval2;
            if (iInterval3) iOffset += iPos / iInterval3;
        }
    }
    return iOffset;
}

int TrackBarGeometry::NearestPosition(int iOffset) const {
    if (iOffset <= PixelOffset(0)) return 0;
    if (iOffset > PixelOffset(iMaximum)) return iMaximum;
    // The offsets grow with the position: find the first position at or beyond iOffset.
    int iLow = 0, iHigh = iMaximum;
    while (iLow < iHigh) {
        int iMid = iLow + (iHigh - iLow) / 2;
        if (PixelOffset(iMid) >= iOffset)
            iHigh = iMid;
        else
            iLow = iMid + 1;
    }
    if (iLow > 0 && iOffset - PixelOffset(iLow - 1) < PixelOffset(iLow) - iOffset) return iLow - 1;
    return iLow;
}
