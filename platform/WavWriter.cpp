#include "platform/WavWriter.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>

namespace velmora {

namespace {

void PutLe(uint8_t* p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A WAV file counts its sizes in 32 bits.
constexpr uint64_t kMaxDataBytes = std::numeric_limits<uint32_t>::max() - 36;

}  // namespace

std::array<uint8_t, 44> WavHeader(uint32_t sampleRate, uint16_t channels, uint32_t dataBytes) {
    std::array<uint8_t, 44> h{};
    const uint16_t blockAlign = static_cast<uint16_t>(channels * 2);
    std::memcpy(&h[0], "RIFF", 4);
    PutLe(&h[4], 36 + dataBytes, 4);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    PutLe(&h[16], 16, 4);  // fmt chunk size
    PutLe(&h[20], 1, 2);   // PCM
    PutLe(&h[22], channels, 2);
    PutLe(&h[24], sampleRate, 4);
    PutLe(&h[28], sampleRate * blockAlign, 4);
    PutLe(&h[32], blockAlign, 2);
    PutLe(&h[34], 16, 2);  // bits per sample
    std::memcpy(&h[36], "data", 4);
    PutLe(&h[40], dataBytes, 4);
    return h;
}

WavWriter::~WavWriter() {
    if (file_) finish();
}

bool WavWriter::open(const std::string& path, uint32_t sampleRate) {
    if (file_) finish();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error_ = path + ": " + std::strerror(errno);
        return false;
    }
    sampleRate_ = sampleRate;
    dataBytes_ = 0;
    const auto header = WavHeader(sampleRate, 2, 0);
    if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
        error_ = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool WavWriter::write(const int16_t* frames, size_t frameCount) {
    if (!file_) return false;
    if (dataBytes_ + uint64_t(frameCount) * 4 > kMaxDataBytes) {
        error_ = "the WAV file would exceed 4 GB";
        return false;
    }
    // Samples are stored little-endian, which is the host order here.
    static_assert(std::endian::native == std::endian::little);
    if (std::fwrite(frames, 4, frameCount, file_) != frameCount) {
        error_ = std::strerror(errno);
        return false;
    }
    dataBytes_ += uint64_t(frameCount) * 4;
    return true;
}

bool WavWriter::patchHeader() {
    const auto header = WavHeader(sampleRate_, 2, static_cast<uint32_t>(dataBytes_));
    return std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(header.data(), 1, header.size(), file_) == header.size() &&
           std::fseek(file_, 0, SEEK_END) == 0;
}

bool WavWriter::finish() {
    if (!file_) return false;
    bool ok = patchHeader();
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    if (!ok && error_.empty()) error_ = std::strerror(errno);
    return ok;
}

}  // namespace velmora
