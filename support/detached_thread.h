// Fire-and-forget threads. Never std::thread(...).detach(): with MinGW's winpthreads,
// detaching a thread that has already ended hands its bookkeeping back for reuse
// while the thread's own exit still writes to it. The thread that takes it over next
// then finds it wiped: it spins for ever on its next thread_local or call_once, or
// crashes. A plain Win32 thread keeps winpthreads' bookkeeping its own to the end.
#pragma once
#include <functional>

// Starts `work` on a new thread, which takes it over. False when no thread could be
// had: `work` did not run and is left to the caller.
bool StartDetachedThread(std::function<void()>&& work);
