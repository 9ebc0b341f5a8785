// Subclassing a dialog control with an object of this system behind it.
#pragma once
#include <windows.h>

// Stores pObject in the control's GWLP_USERDATA and installs pfnProc; the previous procedure.
WNDPROC SubclassControl(HWND hControl, void* pObject, WNDPROC pfnProc);
