#include "control/ArrangementFile.h"

#include "control/LeadingNumber.h"
#include "platform/AsciiCase.h"
#include "platform/FileBytes.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace velmora {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

bool EndsWithArr(const std::string& name) {
    return name.size() > 4 && AsciiUppered(std::string_view(name).substr(name.size() - 4)) == ".ARR";
}

enum class Section { None, Option, InstElse, Inst };

Section SectionOf(std::string_view item) {
    const std::string u = AsciiUppered(item);
    if (u == "[OPTION]") return Section::Option;
    if (u == "[INST ELSE]") return Section::InstElse;
    if (u == "[INST]") return Section::Inst;
    return Section::None;
}

bool BeginsSection(const std::string& item) { return !item.empty() && item.front() == '['; }

// The entries after the header at `i`: up to the next item that begins with
// "[", at most kMaxArrangeSectionEntries of them. `i` ends on that item.
std::vector<std::string> SectionEntries(const std::vector<std::string>& items, size_t& i) {
    std::vector<std::string> entries;
    ++i;
    while (i < items.size() && !BeginsSection(items[i])) {
        if (entries.size() < kMaxArrangeSectionEntries) entries.push_back(items[i]);
        ++i;
    }
    return entries;
}

void SwitchOff(const std::string& entry, ArrangeSet& set) {
    if (entry.size() < 3 || entry.back() != '0') return;
    const std::string prefix = AsciiUppered(std::string_view(entry).substr(0, 3));
    if (prefix == "MOD") set.modSwitch = 0;
    else if (prefix == "PIT") set.pitSwitch = 0;
    else if (prefix == "EXP") set.expSwitch = 0;
    else if (prefix == "BS ") set.bsSwitch = 0;
}

bool IsProgram(int32_t p) { return p >= 1 && p <= 128; }

}  // namespace

ArrangeSet::ArrangeSet() {
    for (int p = 0; p <= 128; ++p) programMap[static_cast<size_t>(p)] = static_cast<uint8_t>(p);
}

std::vector<std::string> SplitArrangeItems(std::string_view text, size_t limit) {
    std::vector<std::string> items;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && items.size() < limit) {
        // One item: blanks in front skipped; a line that holds nothing more
        // (a blank line, or the rest after a trailing comma) gives no item.
        while (i < n && IsBlank(text[i])) ++i;
        if (i >= n) break;
        if (IsLineEnd(text[i])) {
            ++i;
            continue;
        }
        std::string item;
        if (text[i] == '"') {
            const size_t close = text.find('"', i + 1);
            const size_t end = close == std::string_view::npos ? n : close;
            item.assign(text.substr(i + 1, end - i - 1));
            i = close == std::string_view::npos ? n : close + 1;
            // Whatever follows the closing quote up to the delimiter is dropped.
            while (i < n && text[i] != ',' && !IsLineEnd(text[i])) ++i;
        } else {
            const size_t start = i;
            while (i < n && text[i] != ',' && !IsLineEnd(text[i])) ++i;
            size_t end = i;
            while (end > start && IsBlank(text[end - 1])) --end;
            item.assign(text.substr(start, end - start));
        }
        if (i < n && text[i] == ',') ++i;
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<ArrangeSet> ReadArrangement(std::span<const uint8_t> bytes, std::string path) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), kMaxArrangeFileBytes));
    // An editor's UTF-8 signature is not part of the header.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // Header and name, then at most 999 items.
    const std::vector<std::string> items = SplitArrangeItems(text, 2 + kMaxArrangeItems);
    if (items.empty() || AsciiUppered(items[0]) != kArrangeHeader) return std::nullopt;

    ArrangeSet set;
    set.path = std::move(path);
    if (items.size() > 1) set.name = DecodeText(items[1]);

    std::vector<std::string> options;
    std::optional<std::string> instElse;
    std::vector<std::string> pairs;
    size_t i = 2;
    while (i < items.size()) {
        switch (SectionOf(items[i])) {
        case Section::Option: options = SectionEntries(items, i); break;
        case Section::Inst: pairs = SectionEntries(items, i); break;
        case Section::InstElse:
            // Exactly the one item after it, whatever it begins with.
            if (i + 1 < items.size()) instElse = items[i + 1];
            i += 2;
            break;
        case Section::None: ++i; break;
        }
    }

    for (const std::string& entry : options) SwitchOff(entry, set);
    if (instElse && AsciiUppered(*instElse) != "THRU") {
        const int32_t target = LeadingNumber(*instElse);
        if (IsProgram(target)) set.programMap.fill(static_cast<uint8_t>(target));
        set.programMap[0] = 0;
    }
    for (const std::string& pair : pairs) {
        const size_t colon = pair.find(':');
        if (colon == std::string::npos) continue;
        const int32_t source = LeadingNumber(std::string_view(pair).substr(0, colon));
        const int32_t target = LeadingNumber(std::string_view(pair).substr(colon + 1));
        if (!IsProgram(source)) continue;
        set.programMap[static_cast<size_t>(source)] = static_cast<uint8_t>(IsProgram(target) ? target : source);
    }
    return set;
}

std::vector<std::string> ListArrangementFiles(const std::vector<std::string>& folders) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        std::vector<fs::path> here;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            if (EndsWithArr(it->path().filename().string()) && it->is_regular_file(typeError)) here.push_back(it->path());
        }
        // A folder lists its files in no fixed order; a stored selection
        // names a place in this list, so it is sorted.
        std::sort(here.begin(), here.end(),
                  [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
        for (const fs::path& p : here) files.push_back(p.string());
    }
    return files;
}

std::vector<ArrangeSet> ReadArrangementFiles(const std::vector<std::string>& folders) {
    std::vector<ArrangeSet> sets;
    for (const std::string& file : ListArrangementFiles(folders)) {
        if (sets.size() >= static_cast<size_t>(kMaxArrangements)) break;
        // Only the first bytes count; a named pipe put in the file's place is never waited on.
        const std::optional<FileBytes> bytes =
            ReadFileBytes(file, nullptr, {.limit = kMaxArrangeFileBytes, .firstBytesOnly = true});
        if (!bytes) continue;
        if (std::optional<ArrangeSet> set = ReadArrangement(bytes->bytes(), file)) sets.push_back(std::move(*set));
    }
    return sets;
}

void StoreArrangeFilter(const ArrangeSet& set, ArrangeFilter& filter) {
    Store(filter.expSwitch, set.expSwitch);
    Store(filter.pitSwitch, set.pitSwitch);
    Store(filter.modSwitch, set.modSwitch);
    Store(filter.bsSwitch, set.bsSwitch);
    for (int p = 0; p <= 128; ++p) Store(filter.programMap[static_cast<size_t>(p)], set.programMap[static_cast<size_t>(p)]);
}

}  // namespace velmora
