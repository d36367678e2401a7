// The hand-over queue and the sysex recognisers on any bytes: the input is cut
// into messages of the lengths it names; whatever goes in must come out
// whole and in order, or be counted as dropped, and nothing reads outside
// a message.

#include "platform/MidiMessageQueue.h"
#include "platform/SynthCore.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    MidiMessageQueue queue(16);  // small, so wrapping and full rings are common
    struct Sent {
        size_t offset, length;
    };
    std::vector<Sent> sent;
    size_t next = 0;
    const auto check = [&] {
        queue.drain([&](MidiMessageKind, std::span<const uint8_t> bytes) {
            if (next >= sent.size() || bytes.size() != sent[next].length ||
                (bytes.size() > 0 && std::memcmp(bytes.data(), data + sent[next].offset, bytes.size()) != 0)) {
                std::abort();
            }
            RecogniseModuleReset(bytes);
            GsRhythmPartChannel(bytes);
            ++next;
        });
    };
    size_t i = 0;
    while (i < size) {
        // One byte gives the length (0..511 with the next bit), the
        // message follows; every fourth message is drained at once.
        size_t length = data[i++];
        if (i < size && (data[i] & 1)) length += 256;
        length = std::min(length, size - i);
        if (queue.push(MidiMessageKind::Long, {data + i, length})) sent.push_back({i, length});
        i += length;
        if (sent.size() % 4 == 0) check();
    }
    check();
    if (next != sent.size()) std::abort();
    return 0;
}
