#include "platform/ManualClock.h"
#include "platform/RecordingMidiOut.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace velmora {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(RecordingMidiOut, KeepsEachMessageWithItsTimeInSendOrder) {
    ManualClock clock(100);
    RecordingMidiOut out(clock);
    out.send(0x90, 60, 100);
    clock.advanceMicros(1500);
    out.send(0xC1, 5, 0x7F);  // program change: two bytes, the third ignored
    const Bytes gm{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    out.sendLong(gm);
    clock.advanceMs(2);
    out.reset();

    const auto got = out.messages();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], (RecordedMessage{MidiMessageKind::Short, 100'000, {0x90, 60, 100}}));
    EXPECT_EQ(got[1], (RecordedMessage{MidiMessageKind::Short, 101'500, {0xC1, 5}}));
    EXPECT_EQ(got[2], (RecordedMessage{MidiMessageKind::Long, 101'500, gm}));
    EXPECT_EQ(got[3], (RecordedMessage{MidiMessageKind::Reset, 103'500, {}}));
    EXPECT_EQ(got[1].timeMs(), 101u);
}

TEST(RecordingMidiOut, CountsWhatDoesNotFitAndPassesEverythingOn) {
    ManualClock clock;
    auto downstream = std::make_unique<RecordingMidiOut>(clock);
    RecordingMidiOut* seen = downstream.get();
    RecordingMidiOut out(clock, {.messages = 2, .longBytes = 8}, std::move(downstream));
    const Bytes longOne(9, 0xF0);
    out.sendLong(longOne);  // more than the 8 bytes reserved for long messages
    out.send(0x80, 1, 2);
    out.send(0x80, 3, 4);
    out.send(0x80, 5, 6);  // the third entry
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(out.dropped(), 2u);
    EXPECT_EQ(seen->size(), 4u) << "the downstream port still gets every message";

    out.clear();
    EXPECT_EQ(out.size(), 0u);
    out.send(0x90, 1, 1);
    EXPECT_EQ(out.size(), 1u);
}

// Two threads send at once, as the sequencer and the UI thread do; a reader
// watches meanwhile. Every message is kept whole, each thread's in its order.
TEST(RecordingMidiOut, ConcurrentSendersAndAReader) {
    ManualClock clock;
    RecordingMidiOut out(clock, {.messages = 50000, .longBytes = 1 << 20});
    constexpr int kEach = 20000;
    std::thread a([&] {
        for (int i = 0; i < kEach; ++i) out.send(0x90, static_cast<uint8_t>(i & 0x7F), static_cast<uint8_t>(i >> 7 & 0x7F));
    });
    std::thread b([&] {
        Bytes sysex{0xF0, 0x41, 0, 0, 0xF7};
        for (int i = 0; i < kEach; ++i) {
            sysex[2] = static_cast<uint8_t>(i & 0x7F);
            sysex[3] = static_cast<uint8_t>(i >> 7 & 0x7F);
            out.sendLong(sysex);
        }
    });
    size_t watched = 0;
    while (watched < 2 * kEach) watched = std::max(watched, out.size());
    a.join();
    b.join();

    int nextShort = 0, nextLong = 0;
    for (const auto& m : out.messages()) {
        if (m.kind == MidiMessageKind::Short) {
            ASSERT_EQ(m.bytes, (Bytes{0x90, uint8_t(nextShort & 0x7F), uint8_t(nextShort >> 7 & 0x7F)}));
            ++nextShort;
        } else {
            ASSERT_EQ(m.bytes, (Bytes{0xF0, 0x41, uint8_t(nextLong & 0x7F), uint8_t(nextLong >> 7 & 0x7F), 0xF7}));
            ++nextLong;
        }
    }
    EXPECT_EQ(nextShort, kEach);
    EXPECT_EQ(nextLong, kEach);
    EXPECT_EQ(out.dropped(), 0u);
}

}  // namespace
}  // namespace velmora
