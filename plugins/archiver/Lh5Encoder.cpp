#include "plugins/archiver/Lh5Encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <queue>

namespace velmora::archiver {

namespace {

constexpr int kDictionaryBits = 13;
constexpr uint32_t kWindow = 1u << kDictionaryBits;
// The farthest match reaches back one byte less than the window, which every
// decoder's ring buffer of 8 KiB holds without doubt.
constexpr uint32_t kMaxDistance = kWindow - 1;
constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kMaxMatch = 256;
constexpr int kCharCodes = 256 + kMaxMatch - kMinMatch + 1;  // 510: literals, then lengths 3..256
constexpr int kPositionCodes = kDictionaryBits + 1;         // 14: bit counts of distance - 1
constexpr int kLengthCodes = 16 + 3;                        // 19: code lengths 1..16 and three zero runs
constexpr int kCharCountBits = 9, kPositionCountBits = 4, kLengthCountBits = 5;
constexpr int kMaxCodeBits = 16;
// Tokens per block: the count is sent in 16 bits. A block is cut in halves,
// down to the smallest size, wherever the halves with tables of their own
// come out smaller: songs change their statistics (note data, then runs of
// controller data) and each part gets the codes that fit it.
constexpr size_t kBlockTokens = 16384;
constexpr size_t kSmallestBlock = 512;
constexpr int kHashBits = 15;
constexpr int kMaxChain = 256;
constexpr uint32_t kGoodEnough = 128;  // a match this long is taken without looking one byte on
constexpr uint32_t kFarShortMatch = 4096;  // a 3-byte match farther than this costs more than it saves

struct Token {
    uint16_t code;      // 0..255 a literal, 256.. a match of length code - 253
    uint16_t distance;  // for a match: distance - 1
};

// Counts the bits a block would take, for choosing where blocks end.
class BitCounter {
public:
    void put(int bits, uint32_t) { total += static_cast<uint64_t>(bits); }
    uint64_t total = 0;
};

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void put(int bits, uint32_t value) {
        if (bits == 0) return;
        acc_ = (acc_ << bits) | (value & ((1u << bits) - 1));
        count_ += bits;
        while (count_ >= 8) {
            count_ -= 8;
            out_.push_back(static_cast<uint8_t>(acc_ >> count_));
        }
        acc_ &= (1u << count_) - 1;
    }
    void flush() {
        if (count_ > 0) out_.push_back(static_cast<uint8_t>(acc_ << (8 - count_)));
        acc_ = 0;
        count_ = 0;
    }

private:
    std::vector<uint8_t>& out_;
    uint32_t acc_ = 0;
    int count_ = 0;
};

// A Huffman table: code lengths limited to 16 bits and the canonical codes
// (shorter codes first, equal lengths in symbol order), which is how lh5
// decoders rebuild the table from the lengths alone. A table with one used
// symbol (or none) is sent as that single symbol and costs no bits per use.
struct HuffmanTable {
    std::vector<uint8_t> length;
    std::vector<uint16_t> code;
    int single = -1;  // the only symbol, when fewer than two are used

    void build(const std::vector<uint32_t>& freq) {
        const int n = static_cast<int>(freq.size());
        length.assign(static_cast<size_t>(n), 0);
        code.assign(static_cast<size_t>(n), 0);
        std::vector<int> used;
        for (int s = 0; s < n; ++s)
            if (freq[static_cast<size_t>(s)] != 0) used.push_back(s);
        if (used.size() < 2) {
            single = used.empty() ? 0 : used[0];
            return;
        }
        single = -1;
        // Depths of a plain Huffman tree.
        struct Node { uint64_t weight; int left, right; };
        std::vector<Node> nodes;
        nodes.reserve(used.size() * 2);
        using Item = std::pair<uint64_t, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> heap;
        for (int s : used) {
            nodes.push_back({freq[static_cast<size_t>(s)], -1, -1});
            heap.push({freq[static_cast<size_t>(s)], static_cast<int>(nodes.size() - 1)});
        }
        while (heap.size() > 1) {
            const Item a = heap.top(); heap.pop();
            const Item b = heap.top(); heap.pop();
            nodes.push_back({a.first + b.first, a.second, b.second});
            heap.push({a.first + b.first, static_cast<int>(nodes.size() - 1)});
        }
        std::array<uint32_t, kMaxCodeBits + 2> count{};
        std::vector<std::pair<int, int>> stack{{heap.top().second, 0}};
        while (!stack.empty()) {
            const auto [node, depth] = stack.back();
            stack.pop_back();
            if (nodes[static_cast<size_t>(node)].left < 0) {
                ++count[static_cast<size_t>(std::min(depth, kMaxCodeBits))];
            } else {
                stack.push_back({nodes[static_cast<size_t>(node)].left, depth + 1});
                stack.push_back({nodes[static_cast<size_t>(node)].right, depth + 1});
            }
        }
        // Leaves pushed down to 16 bits overfill the code space; take one
        // 16-bit leaf away and split a shorter leaf into two, until it fits.
        uint32_t total = 0;
        for (int i = 1; i <= kMaxCodeBits; ++i) total += count[static_cast<size_t>(i)] << (kMaxCodeBits - i);
        while (total > (1u << kMaxCodeBits)) {
            --count[kMaxCodeBits];
            for (int i = kMaxCodeBits - 1; i > 0; --i) {
                if (count[static_cast<size_t>(i)] != 0) {
                    --count[static_cast<size_t>(i)];
                    count[static_cast<size_t>(i + 1)] += 2;
                    break;
                }
            }
            --total;
        }
        // The most frequent symbols take the shortest codes.
        std::vector<int> order = used;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return freq[static_cast<size_t>(a)] > freq[static_cast<size_t>(b)];
        });
        size_t k = 0;
        for (int bits = 1; bits <= kMaxCodeBits; ++bits)
            for (uint32_t c = 0; c < count[static_cast<size_t>(bits)]; ++c)
                length[static_cast<size_t>(order[k++])] = static_cast<uint8_t>(bits);
        std::array<uint32_t, kMaxCodeBits + 2> next{};
        for (int bits = 1; bits <= kMaxCodeBits; ++bits)
            next[static_cast<size_t>(bits + 1)] = (next[static_cast<size_t>(bits)] + count[static_cast<size_t>(bits)]) << 1;
        for (int s = 0; s < n; ++s)
            if (length[static_cast<size_t>(s)] != 0)
                code[static_cast<size_t>(s)] = static_cast<uint16_t>(next[length[static_cast<size_t>(s)]]++);
    }

    template <typename Bits>
    void emit(Bits& bits, int symbol) const {
        if (single >= 0) return;
        bits.put(length[static_cast<size_t>(symbol)], code[static_cast<size_t>(symbol)]);
    }
};

int PositionCategory(uint32_t distanceMinusOne) {
    return distanceMinusOne == 0 ? 0 : static_cast<int>(std::bit_width(distanceMinusOne));
}

// The lengths of the length table or of the position table: values up to 6
// in three bits, longer ones as a run of ones ending in a zero. After the
// third length of the length table comes a two-bit count of zero lengths.
template <typename Bits>
void WriteShortTable(Bits& bits, const HuffmanTable& table, int countBits, int special) {
    if (table.single >= 0) {
        bits.put(countBits, 0);
        bits.put(countBits, static_cast<uint32_t>(table.single));
        return;
    }
    int n = static_cast<int>(table.length.size());
    while (n > 0 && table.length[static_cast<size_t>(n - 1)] == 0) --n;
    bits.put(countBits, static_cast<uint32_t>(n));
    int i = 0;
    while (i < n) {
        const int len = table.length[static_cast<size_t>(i++)];
        if (len <= 6) bits.put(3, static_cast<uint32_t>(len));
        else bits.put(len - 3, (1u << (len - 3)) - 2);
        if (i == special) {
            int zeros = 0;
            while (zeros < 3 && i < n && table.length[static_cast<size_t>(i)] == 0) {
                ++i;
                ++zeros;
            }
            bits.put(2, static_cast<uint32_t>(zeros));
        }
    }
}

// The character table's lengths are sent in the length code, with runs of
// zero lengths folded: symbol 0 one zero, 1 and four bits 3..18 zeros,
// 2 and nine bits 20 or more.
template <typename Visit>
void WalkCharLengths(const std::vector<uint8_t>& length, int n, Visit visit) {
    int i = 0;
    while (i < n) {
        const int len = length[static_cast<size_t>(i++)];
        if (len != 0) {
            visit(len + 2, 0, 0);
            continue;
        }
        int run = 1;
        while (i < n && length[static_cast<size_t>(i)] == 0) {
            ++i;
            ++run;
        }
        if (run <= 2) {
            for (int k = 0; k < run; ++k) visit(0, 0, 0);
        } else if (run <= 18) {
            visit(1, 4, run - 3);
        } else if (run == 19) {
            visit(0, 0, 0);
            visit(1, 4, 15);
        } else {
            visit(2, kCharCountBits, run - 20);
        }
    }
}

template <typename Bits>
void WriteBlock(Bits& bits, std::span<const Token> tokens) {
    std::vector<uint32_t> charFreq(kCharCodes, 0), posFreq(kPositionCodes, 0);
    for (const Token& t : tokens) {
        ++charFreq[t.code];
        if (t.code >= 256) ++posFreq[static_cast<size_t>(PositionCategory(t.distance))];
    }
    HuffmanTable chars, positions;
    chars.build(charFreq);
    positions.build(posFreq);

    bits.put(16, static_cast<uint32_t>(tokens.size()));
    if (chars.single >= 0) {
        bits.put(kLengthCountBits, 0);
        bits.put(kLengthCountBits, 0);
        bits.put(kCharCountBits, 0);
        bits.put(kCharCountBits, static_cast<uint32_t>(chars.single));
    } else {
        int n = kCharCodes;
        while (n > 0 && chars.length[static_cast<size_t>(n - 1)] == 0) --n;
        std::vector<uint32_t> lengthFreq(kLengthCodes, 0);
        WalkCharLengths(chars.length, n, [&](int symbol, int, int) { ++lengthFreq[static_cast<size_t>(symbol)]; });
        HuffmanTable lengths;
        lengths.build(lengthFreq);
        WriteShortTable(bits, lengths, kLengthCountBits, 3);
        bits.put(kCharCountBits, static_cast<uint32_t>(n));
        WalkCharLengths(chars.length, n, [&](int symbol, int extraBits, int extra) {
            lengths.emit(bits, symbol);
            bits.put(extraBits, static_cast<uint32_t>(extra));
        });
    }
    WriteShortTable(bits, positions, kPositionCountBits, -1);

    for (const Token& t : tokens) {
        chars.emit(bits, t.code);
        if (t.code < 256) continue;
        const int category = PositionCategory(t.distance);
        positions.emit(bits, category);
        if (category > 1) bits.put(category - 1, t.distance);
    }
}

class MatchFinder {
public:
    explicit MatchFinder(std::span<const uint8_t> data)
        : data_(data), head_(1u << kHashBits, -1), prev_(kWindow, -1) {}

    struct Match { uint32_t length = 0, distance = 0; };

    Match find(uint32_t pos) const {
        Match best;
        const uint32_t limit = std::min<uint32_t>(kMaxMatch, static_cast<uint32_t>(data_.size() - pos));
        if (limit < kMinMatch) return best;
        const uint8_t* here = data_.data() + pos;
        int32_t candidate = head_[hash(pos)];
        for (int chain = kMaxChain; candidate >= 0 && chain > 0; --chain) {
            const uint32_t distance = pos - static_cast<uint32_t>(candidate);
            if (distance > kMaxDistance) break;
            const uint8_t* there = data_.data() + candidate;
            if (there[best.length] == here[best.length] && there[0] == here[0]) {
                uint32_t len = 0;
                while (len < limit && there[len] == here[len]) ++len;
                if (len > best.length && (len > kMinMatch || distance <= kFarShortMatch)) {
                    best = {len, distance};
                    if (len == limit) break;
                }
            }
            candidate = prev_[static_cast<uint32_t>(candidate) & (kWindow - 1)];
        }
        if (best.length < kMinMatch) best = {};
        return best;
    }

    void insert(uint32_t pos) {
        if (pos + kMinMatch > data_.size()) return;
        const uint32_t h = hash(pos);
        prev_[pos & (kWindow - 1)] = head_[h];
        head_[h] = static_cast<int32_t>(pos);
    }

private:
    uint32_t hash(uint32_t pos) const {
        const uint8_t* p = data_.data() + pos;
        return ((uint32_t{p[0]} << 10) ^ (uint32_t{p[1]} << 5) ^ p[2]) & ((1u << kHashBits) - 1);
    }

    std::span<const uint8_t> data_;
    std::vector<int32_t> head_;
    std::vector<int32_t> prev_;
};

// Greedy parsing with one byte of look-ahead: a match is put off by a
// literal when the next position starts a longer one.
std::vector<Token> Parse(std::span<const uint8_t> data) {
    std::vector<Token> tokens;
    tokens.reserve(data.size() / 2 + 16);
    MatchFinder finder(data);
    const auto n = static_cast<uint32_t>(data.size());
    const auto literal = [&](uint32_t at) { tokens.push_back({data[at], 0}); };
    const auto match = [&](MatchFinder::Match m) {
        tokens.push_back({static_cast<uint16_t>(256 + m.length - kMinMatch), static_cast<uint16_t>(m.distance - 1)});
    };
    uint32_t i = 0;
    MatchFinder::Match pending;
    bool havePending = false;
    while (i < n) {
        const MatchFinder::Match current = finder.find(i);
        finder.insert(i);
        if (havePending) {
            if (pending.length >= kMinMatch && current.length <= pending.length) {
                match(pending);
                const uint32_t end = i - 1 + pending.length;
                for (uint32_t k = i + 1; k < end; ++k) finder.insert(k);
                i = end;
                havePending = false;
                continue;
            }
            literal(i - 1);
        }
        if (current.length >= kGoodEnough) {
            match(current);
            const uint32_t end = i + current.length;
            for (uint32_t k = i + 1; k < end; ++k) finder.insert(k);
            i = end;
            havePending = false;
            continue;
        }
        pending = current;
        havePending = true;
        ++i;
    }
    if (havePending) literal(n - 1);
    return tokens;
}

uint64_t BlockBits(std::span<const Token> tokens) {
    BitCounter counter;
    WriteBlock(counter, tokens);
    return counter.total;
}

void WriteSplit(BitWriter& bits, std::span<const Token> tokens) {
    if (tokens.size() >= 2 * kSmallestBlock) {
        const size_t half = tokens.size() / 2;
        if (BlockBits(tokens.first(half)) + BlockBits(tokens.subspan(half)) < BlockBits(tokens)) {
            WriteSplit(bits, tokens.first(half));
            WriteSplit(bits, tokens.subspan(half));
            return;
        }
    }
    WriteBlock(bits, tokens);
}

}  // namespace

std::vector<uint8_t> Lh5Compress(std::span<const uint8_t> data) {
    std::vector<uint8_t> out;
    if (data.empty()) return out;
    out.reserve(data.size() / 2 + 64);
    const std::vector<Token> tokens = Parse(data);
    BitWriter bits(out);
    for (size_t start = 0; start < tokens.size(); start += kBlockTokens)
        WriteSplit(bits, std::span<const Token>(tokens).subspan(start, std::min(kBlockTokens, tokens.size() - start)));
    bits.flush();
    return out;
}

}  // namespace velmora::archiver
