// The tests' one wait until a condition holds. By default it dispatches the calling thread's
// messages meanwhile, so that windows of the thread work while the test waits for them.
#pragma once
#include <windows.h>

#include <functional>

// What the wait does with the calling thread's posted messages: dispatch them, or leave them
// queued (a test that lets its thread take only sent messages, which its condition takes).
enum class PostedMessages { Dispatch, Leave };

// TRUE as soon as done() holds (asked again at least every 20 ms, after dispatching what has
// arrived unless told to leave it); FALSE at the deadline.
bool PumpUntil(const std::function<bool()>& done, DWORD dwTimeoutMs = 3000,
               PostedMessages posted = PostedMessages::Dispatch);
