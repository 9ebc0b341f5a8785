// Dispatches the test thread's messages until a condition holds or a deadline passes.
#pragma once
#include <windows.h>

#include <functional>

// TRUE as soon as done() holds after dispatching what has arrived; FALSE at the deadline.
bool PumpUntil(const std::function<bool()>& done, DWORD dwTimeoutMs);
