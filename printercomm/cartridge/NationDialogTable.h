// Which cartridge warning a nation sees, how often the in-job check warns it again, and
// whether the warning may offer its help file. One row per Windows geographical location
// identifier; nations not listed take the terminating row.
#pragma once

struct NationDialogRow {
    int iGeoId;     // -1 in the terminating row
    int iVariant;   // 0 to 3: the warning dialog variant
    int iShowRule;  // 0 on a chip change only, 1 weekly, 2 daily, 3 every time
    int iHelp;      // 1: the help file may be offered
};

// 170 rows and the terminating row.
extern const NationDialogRow NationDialogTable[171];

// The row of the nation, else the terminating row.
const NationDialogRow& FindNationRow(int iGeoId);
