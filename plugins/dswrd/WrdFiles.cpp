/*
 * Turns the names a script spells into files near that script and reads them whole. A name is cut
 * into parts, each part is looked up in the folder found for the part before it, and the last must
 * be a regular file. If the name is absolute, climbs with "..", or leads nowhere, its last part
 * alone is tried in the script's own folder. Names are compared by the same rules at every level,
 * and nothing is cached, so each read searches the disk again.
 */
#include "plugins/dswrd/WrdFiles.h"

#include "platform/AsciiCase.h"

#include "platform/FileBytes.h"
#include "platform/TextCodec.h"

#include <filesystem>
#include <system_error>

namespace velmora::wrd {

namespace {

// The parts of a DOS name between separators, without a drive letter.
// `escapes` is set when the name is absolute or climbs with "..".
std::vector<std::string> SplitDosName(std::string_view name, bool& escapes) {
    // A name such as "A:\WRD\01.PNG" gives the parts WRD and 01.PNG with `escapes` set. The loop
    // runs one step past the last byte so that the final part is stored by the same branch as the
    // others.
    escapes = false;
    if (name.size() >= 2 && name[1] == ':') {
        escapes = true;
        name.remove_prefix(2);
    }
    std::vector<std::string> parts;
    std::string part;
    bool first = true;
    for (size_t i = 0; i <= name.size(); ++i) {
        const bool end = i == name.size();
        const unsigned char c = end ? 0 : static_cast<unsigned char>(name[i]);
        // The second byte of a pair can be 0x5C, the code of '\', as in 0x83 0x5C. Both bytes are
        // taken together so that such a character does not split the name.
        if (!end && IsSjisLeadByte(c) && i + 1 < name.size()) {
            part += name[i];
            part += name[i + 1];
            ++i;
            first = false;
            continue;
        }
        if (end || c == '\\' || c == '/') {
            if (part.empty() && first && !end) escapes = true;  // leading separator
            // ".." is flagged but never stored, and "." and empty parts are dropped, so
            // "PIC\\.\A.PNG" gives PIC and A.PNG.
            if (part == "..") escapes = true;
            else if (!part.empty() && part != ".") parts.push_back(part);
            part.clear();
            first = false;
            continue;
        }
        part += static_cast<char>(c);
        first = false;
    }
    return parts;
}

// The entry of `folder` whose name matches `part`; empty when none does.
std::filesystem::path FindEntry(const std::filesystem::path& folder, const std::string& part, bool wantFolder) {
    std::error_code ec;
    const std::filesystem::path exact = folder / part;
    // An exact spelling wins over entries that differ in case, and saves listing the folder.
    if (wantFolder ? std::filesystem::is_directory(exact, ec) : std::filesystem::is_regular_file(exact, ec))
        return exact;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return {};
    int looked = 0;
    for (const auto& entry : it) {
        if (++looked > 100000) break;  // a folder of absurd size is not searched to its end
        const std::string name = entry.path().filename().string();
        // The listing has no fixed order, so among several matches of the right kind the first one
        // met is returned. A match of the wrong kind does not end the search.
        if (!SameDosName(name, part)) continue;
        std::error_code kindError;
        const bool ok = wantFolder ? entry.is_directory(kindError) : entry.is_regular_file(kindError);
        if (ok) return entry.path();
    }
    return {};
}

class FolderFiles final : public WrdFiles {
public:
    explicit FolderFiles(std::string scriptPath) : scriptPath_(std::move(scriptPath)) {
        folder_ = std::filesystem::path(scriptPath_).parent_path();
        // A bare file name has no parent path; "." then stands for the current folder.
        if (folder_.empty()) folder_ = ".";
    }

    std::optional<std::vector<uint8_t>> read(std::string_view name) override {
        bool escapes = false;
        std::vector<std::string> parts = SplitDosName(name, escapes);
        // Names like "" or ".." leave no part, and parts.back() below needs at least one.
        if (parts.empty()) return std::nullopt;
        if (!escapes) {
            std::filesystem::path at = folder_;
            bool found = true;
            for (size_t i = 0; i < parts.size() && found; ++i) {
                // Only the last part is looked up as a file; those before it must be folders.
                at = FindEntry(at, parts[i], i + 1 < parts.size());
                found = !at.empty();
            }
            // Once the path is found its result is final: a file that cannot be read, or is over
            // the limit, does not lead to the fallback.
            if (found) return ReadFileVector(at.string(), kMaxCompanionBytes);
        }
        // Scripts written with absolute or other folders' names: the bare
        // file name beside the script.
        const std::filesystem::path beside = FindEntry(folder_, parts.back(), false);
        if (beside.empty()) return std::nullopt;
        return ReadFileVector(beside.string(), kMaxCompanionBytes);
    }

    std::string scriptPath() const override { return scriptPath_; }

private:
    std::string scriptPath_;
    std::filesystem::path folder_;
};

}  // namespace

std::string FoldSjisCase(std::string_view name) {
    std::string out(name);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (IsSjisLeadByte(c)) {
            ++i;  // the trail byte may look like a letter
            continue;
        }
        out[i] = AsciiLower(out[i]);
    }
    return out;
}

std::string SjisToUtf8(std::string_view text) { return Cp932ToUtf8(text).value_or(std::string(text)); }

bool SameDosName(std::string_view onDisk, std::string_view scriptName) {
    // First both names are taken as Shift-JIS bytes; then the script's name is converted and the
    // disk name is taken as UTF-8.
    if (FoldSjisCase(onDisk) == FoldSjisCase(scriptName)) return true;
    return AsciiLowered(onDisk) == AsciiLowered(SjisToUtf8(scriptName));
}

std::optional<std::vector<uint8_t>> ReadFileVector(const std::string& path, size_t limit) {
    const std::optional<FileBytes> file = ReadFileBytes(path, nullptr, {.limit = limit});
    if (!file) return std::nullopt;
    return std::vector<uint8_t>(file->bytes().begin(), file->bytes().end());
}

std::unique_ptr<WrdFiles> FilesBeside(const std::string& scriptPath) {
    return std::make_unique<FolderFiles>(scriptPath);
}

}  // namespace velmora::wrd
