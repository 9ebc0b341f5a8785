// Where the track bar's positions 0 to n lie along its channel: a whole number of pixels per
// position (or of positions per pixel when there are more positions than pixels), with the
// pixels left over spread evenly as one extra pixel every so many positions.
#pragma once

struct TrackBarGeometry {
    int iMaximum = 1;      // n, the highest position (at least 1)
    int iTrackLength = 0;  // L, pixels available; 0 or less puts every position at offset 0
    int iScale = 0;        // pixels per position, or positions per pixel when compressed
    int bCompressed = 0;
    int iInterval1 = 0;  // every so many positions one extra pixel (0: none)
    int iInterval2 = 0;
    int iInterval3 = 0;
    int iLeftover = 0;  // pixels the spreading does not use

    void Compute(int iMaximumPos, int iLength);
    // Pixels from the first position to position iPos (0 to n).
    int PixelOffset(int iPos) const;
    // The position whose pixel offset is nearest to iOffset.
    int NearestPosition(int iOffset) const;
    // Positions that make up one pixel.
    int PositionsPerPixel() const { return bCompressed ? iScale : 1; }

private:
    void Spread(int iRemainder);
};
