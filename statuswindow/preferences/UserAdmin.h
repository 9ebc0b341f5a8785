// Whether the user counts as an administrator.
#pragma once
#include <windows.h>

// The token of the thread, or of the process when the thread has none, holds the built-in
// Administrators group (S-1-5-32-544), whatever the group's attributes. FALSE on any failure.
BOOL IsUserAdmin();
