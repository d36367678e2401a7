#pragma once
// Whether the calling thread may wait. The sequencer's timer thread never
// may: a full output queue drops and counts there. Every other thread (the
// UI thread sending a chase, a tool's main thread) waits for room instead,
// so that none of its messages is lost.

namespace velmora {

// Marks the calling thread as one that must never wait (for the rest of its life).
void MarkThreadNeverWaits();
bool ThreadMayWait();

}  // namespace velmora
