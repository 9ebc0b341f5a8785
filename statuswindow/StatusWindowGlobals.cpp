/*
 * Defines the shared values as they stand before a window runs.
 */
#include "StatusWindowGlobals.h"

std::atomic<CDetail*> CurrentDetail{nullptr};
int LastStatusNumber = 0;
BOOL DoubleSidedPromptShown = FALSE;
