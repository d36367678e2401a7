#include "platform/MidiMessageQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace velmora {
namespace {

std::vector<uint8_t> Bytes(std::span<const uint8_t> s) { return {s.begin(), s.end()}; }

TEST(MidiMessageQueue, KeepsOrderAndContentAcrossSlotBoundaries) {
    MidiMessageQueue queue(64);
    std::vector<uint8_t> sysex(130);
    for (size_t i = 0; i < sysex.size(); ++i) sysex[i] = static_cast<uint8_t>(i);
    const uint8_t note[3] = {0x90, 60, 100};
    ASSERT_TRUE(queue.push(MidiMessageKind::Short, note));
    ASSERT_TRUE(queue.push(MidiMessageKind::Long, sysex));
    ASSERT_TRUE(queue.push(MidiMessageKind::Reset, {}));

    std::vector<std::pair<MidiMessageKind, std::vector<uint8_t>>> got;
    EXPECT_EQ(queue.drain([&](MidiMessageKind k, std::span<const uint8_t> b) { got.emplace_back(k, Bytes(b)); }), 3u);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].second, (std::vector<uint8_t>{0x90, 60, 100}));
    EXPECT_EQ(got[1].first, MidiMessageKind::Long);
    EXPECT_EQ(got[1].second, sysex);
    EXPECT_EQ(got[2].first, MidiMessageKind::Reset);
    EXPECT_TRUE(got[2].second.empty());
}

TEST(MidiMessageQueue, DropsAndCountsWhenFullThenRecovers) {
    MidiMessageQueue queue(8);  // 8 slots
    const uint8_t msg[3] = {0xB0, 7, 100};
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(queue.push(MidiMessageKind::Short, msg));
    EXPECT_FALSE(queue.push(MidiMessageKind::Short, msg));
    std::vector<uint8_t> tooLong(queue.maxMessageBytes() + 1, 0);
    EXPECT_FALSE(queue.push(MidiMessageKind::Long, tooLong));
    EXPECT_EQ(queue.dropped(), 2u);

    EXPECT_EQ(queue.drain([](MidiMessageKind, std::span<const uint8_t>) {}), 8u);
    // A long message that wraps around the end of the ring.
    std::vector<uint8_t> wrap(queue.maxMessageBytes(), 0x55);
    ASSERT_TRUE(queue.push(MidiMessageKind::Short, msg));
    ASSERT_TRUE(queue.push(MidiMessageKind::Long, wrap));
    std::vector<uint8_t> seen;
    queue.drain([&](MidiMessageKind k, std::span<const uint8_t> b) {
        if (k == MidiMessageKind::Long) seen = Bytes(b);
    });
    EXPECT_EQ(seen, wrap);
}

// Four producers push numbered messages of mixed lengths while the consumer
// drains: every message arrives once, whole, and each producer's messages in
// the order it sent them.
TEST(MidiMessageQueue, ConcurrentProducersOneConsumer) {
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 20000;
    MidiMessageQueue queue(256);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&queue, p] {
            std::vector<uint8_t> buf(100);
            for (int i = 0; i < kPerProducer;) {
                // 3, 50 or 100 bytes: one, two or three slots.
                const size_t len = i % 3 == 0 ? 3 : (i % 3 == 1 ? 50 : 100);
                buf[0] = static_cast<uint8_t>(p);
                buf[1] = static_cast<uint8_t>(i & 0x7F);
                buf[2] = static_cast<uint8_t>((i >> 7) & 0xFF);
                for (size_t k = 3; k < len; ++k) buf[k] = static_cast<uint8_t>(i + k);
                if (queue.push(MidiMessageKind::Long, {buf.data(), len})) ++i;  // full: try again
            }
        });
    }
    std::vector<int> next(kProducers, 0);
    int total = 0;
    bool ok = true;
    while (total < kProducers * kPerProducer && ok) {
        total += static_cast<int>(queue.drain([&](MidiMessageKind, std::span<const uint8_t> b) {
            const int p = b[0];
            const int i = b[1] | (b[2] << 7);
            const size_t len = i % 3 == 0 ? 3 : (i % 3 == 1 ? 50 : 100);
            if (p >= kProducers || i != next[p] || b.size() != len) {
                ok = false;
                return;
            }
            for (size_t k = 3; k < len; ++k) {
                if (b[k] != static_cast<uint8_t>(i + k)) ok = false;
            }
            ++next[p];
        }));
    }
    for (auto& t : producers) t.join();
    EXPECT_TRUE(ok);
    for (int p = 0; p < kProducers; ++p) EXPECT_EQ(next[p], kPerProducer);
}

}  // namespace
}  // namespace velmora
