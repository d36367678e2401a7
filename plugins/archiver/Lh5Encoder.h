#pragma once
// The -lh5- compressor: LZSS over an 8 KiB window (matches of 3 to 256 bytes)
// with the matches and literals coded by static Huffman tables that are sent
// at the head of each block, as lh5 defines them. Any thread; no shared state.

#include <cstdint>
#include <span>
#include <vector>

namespace velmora::archiver {

// The compressed bit stream of `data` (without any member header).
std::vector<uint8_t> Lh5Compress(std::span<const uint8_t> data);

}  // namespace velmora::archiver
