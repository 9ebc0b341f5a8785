// Resource identifiers of the sample driver's resource and bitmap libraries that no part of
// the status monitor names itself: they tell tests and the demo which library was loaded.
// Identifiers that the status monitor uses go into the fragment of their topic.
#pragma once

#define IDS_KLVRES_LANGUAGE 64000
#define IDS_KLVRES_PRODUCT 64001
#define IDS_KLVRES_DRIVER 64002

#define IDB_KLVBMP_INKS 64000
#include "klvres_ids_cartridge.h"
#include "klvres_ids_jobtime.h"
#include "klvres_ids_statuswindow.h"

#include "klvres_ids_help.h"
#include "klvres_ids_tray.h"
#include "klvres_ids_inkorder.h"
#include "klvres_ids_agent.h"
#include "klvres_ids_preferences.h"
