#pragma once
// A 16-bit PCM stereo WAV file written as it is rendered. The header is
// written first with a length of 0 and gets its real sizes in finish() (the
// destructor finishes a file left open).
//
// Threads: one thread, the renderer's.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace velmora {

// The 44-byte header of a PCM WAV file.
std::array<uint8_t, 44> WavHeader(uint32_t sampleRate, uint16_t channels, uint32_t dataBytes);

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates (or replaces) the file. False, with error() set, on failure.
    bool open(const std::string& path, uint32_t sampleRate);
    // Interleaved stereo frames.
    bool write(const int16_t* frames, size_t frameCount);
    // Writes the final sizes and closes the file.
    bool finish();

    bool isOpen() const { return file_ != nullptr; }
    uint64_t framesWritten() const { return dataBytes_ / 4; }
    const std::string& error() const { return error_; }

private:
    bool patchHeader();

    std::FILE* file_ = nullptr;
    uint32_t sampleRate_ = 0;
    uint64_t dataBytes_ = 0;
    std::string error_;
};

}  // namespace velmora
