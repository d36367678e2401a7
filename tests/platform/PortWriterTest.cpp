// The writer thread of an output that may block, with a recording output in
// place of the ALSA client.

#include "platform/PortWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

TEST(PortWriter, AStopRightAfterAPushStillDeliversEverything) {
    // The stop comes before the writer thread has run at all in most rounds,
    // and in the middle of its delivery in others.
    for (int round = 0; round < 200; ++round) {
        std::vector<std::vector<uint8_t>> got;  // writer thread until stop() returns
        PortWriter writer;
        ASSERT_TRUE(writer.start([&](MidiMessageKind, std::span<const uint8_t> b) { got.emplace_back(b.begin(), b.end()); }));
        const uint8_t noteOff[3] = {0x90, 60, 0};
        const uint8_t gmReset[6] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
        ASSERT_TRUE(writer.push(MidiMessageKind::Short, noteOff));
        ASSERT_TRUE(writer.push(MidiMessageKind::Long, gmReset));
        writer.stop();
        ASSERT_EQ(got.size(), 2u) << "round " << round;
        EXPECT_EQ(got[0], std::vector<uint8_t>(noteOff, noteOff + 3));
        EXPECT_EQ(got[1], std::vector<uint8_t>(gmReset, gmReset + 6));
    }
}

}  // namespace
}  // namespace velmora
