#pragma once
// Time stamps for the start-up and hand-over benchmarks (bench/): with
// VELMORA_TRACE_FD naming an inherited file descriptor, the program writes
// "shown <ns>" once both windows have painted for the first time and
// "note <ns>" for every note-on that reaches the recorder of
// --record-output, <ns> being CLOCK_MONOTONIC nanoseconds. Without the
// variable nothing is written and nothing is installed.

#include <memory>

class QWidget;

namespace velmora {

class MidiOutPort;

// The descriptor named by VELMORA_TRACE_FD, or -1.
int BenchTraceFd();

// A port that stamps note-ons and passes nothing on. Sequencer thread: one
// non-blocking write per note-on, no lock, no allocation.
std::unique_ptr<MidiOutPort> MakeNoteStampPort(int fd);

// Writes "shown" once both windows have had their first paint.
void StampWhenShown(QWidget* first, QWidget* second, int fd);

}  // namespace velmora
