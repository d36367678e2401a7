// A stand-in for libFuzzer where the compiler has none (g++ builds): runs the
// fuzz target on every file given, or in the folders given, and then on a
// bounded number of random mutations of them.
//
//   fuzz_<name> [-runs=N] [-seed=N] [-max_total_time=S] [-max_len=N] FILE_OR_FOLDER...
//
// Other libFuzzer options are accepted and ignored, so the same command line
// works for both builds.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Mutate(Bytes& b, const std::vector<Bytes>& inputs, std::mt19937_64& rng, size_t maxLen) {
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < edits; ++i) {
        const size_t at = b.empty() ? 0 : rng() % b.size();
        switch (rng() % 7) {
        case 0: if (!b.empty()) b[at] = static_cast<uint8_t>(rng()); break;
        case 1: if (!b.empty()) b[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 2: if (!b.empty()) b.erase(b.begin() + static_cast<std::ptrdiff_t>(at)); break;
        case 3: if (b.size() < maxLen) b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng())); break;
        case 4: b.resize(at); break;  // cut off
        case 5: {  // interesting values: lengths and status bytes that stress the bounds
            static constexpr uint8_t kValues[] = {0x00, 0x7F, 0x80, 0xFF, 0xF0, 0xF7, 0x51, 0x58};
            if (!b.empty()) b[at] = kValues[rng() % sizeof kValues];
            break;
        }
        default: {  // splice a piece of another input
            const Bytes& other = inputs[rng() % inputs.size()];
            if (other.empty()) break;
            const size_t from = rng() % other.size();
            const size_t n = std::min<size_t>(1 + rng() % 64, other.size() - from);
            if (b.size() + n <= maxLen)
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), other.begin() + static_cast<std::ptrdiff_t>(from),
                         other.begin() + static_cast<std::ptrdiff_t>(from + n));
            break;
        }
        }
    }
}

bool Option(std::string_view arg, std::string_view name, long long& value) {
    if (!arg.starts_with(name) || arg.size() <= name.size()) return false;
    value = std::atoll(std::string(arg.substr(name.size())).c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long long runs = 10000, seed = 1, maxSeconds = 0, maxLen = 1 << 20;
    std::vector<Bytes> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.starts_with("-")) {
            Option(a, "-runs=", runs) || Option(a, "-seed=", seed) || Option(a, "-max_total_time=", maxSeconds) ||
                Option(a, "-max_len=", maxLen);
            continue;
        }
        const std::filesystem::path p(a);
        if (std::filesystem::is_directory(p)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(p))
                if (entry.is_regular_file()) inputs.push_back(ReadFile(entry.path()));
        } else {
            inputs.push_back(ReadFile(p));
        }
    }
    if (inputs.empty()) inputs.emplace_back();

    for (const Bytes& b : inputs) LLVMFuzzerTestOneInput(b.data(), b.size());

    std::mt19937_64 rng(static_cast<uint64_t>(seed));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(maxSeconds);
    long long done = 0;
    for (; done < runs; ++done) {
        if (maxSeconds > 0 && (done & 255) == 0 && std::chrono::steady_clock::now() >= deadline) break;
        Bytes b = inputs[rng() % inputs.size()];
        Mutate(b, inputs, rng, static_cast<size_t>(maxLen));
        LLVMFuzzerTestOneInput(b.data(), b.size());
    }
    std::printf("standalone fuzz driver: %zu inputs, %lld mutations, no crash\n", inputs.size(), done);
    return 0;
}
