#pragma once
// Readers of LZH archives that are not ours, to check what our writer makes:
// bsdtar (libarchive's own tool, with and without the CP932 name option) and
// lhasa. Each answer is empty when the tool is not installed.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

inline bool HaveProgram(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The output of a shell command and whether it ended with status 0.
struct CommandOutput {
    std::string text;
    bool ok = false;
};

inline CommandOutput RunShell(const std::string& command) {
    CommandOutput out;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.text.append(buffer, n);
    out.ok = ::pclose(p) == 0;
    return out;
}

inline std::string ShellQuoted(const std::filesystem::path& p) {
    std::string q = "'";
    for (char c : p.string()) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The member names bsdtar lists, one a line; nothing when it is missing or fails.
inline std::optional<std::vector<std::string>> BsdtarNames(const std::filesystem::path& archive, bool cp932Option) {
    if (!HaveProgram("bsdtar")) return std::nullopt;
    const std::string options = cp932Option ? " --options lha:hdrcharset=CP932" : "";
    const CommandOutput r = RunShell("LC_ALL=C.UTF-8 bsdtar" + options + " -tf " + ShellQuoted(archive) + " 2>/dev/null");
    std::vector<std::string> names;
    size_t start = 0;
    while (start < r.text.size()) {
        const size_t end = r.text.find('\n', start);
        names.push_back(r.text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (!r.ok) names.push_back("<bsdtar failed>");
    return names;
}

// The files lhasa extracts into `folder` (after checking every CRC), by name
// with their bytes; nothing when it is missing; "<lhasa failed>" when it fails.
inline std::optional<std::vector<std::pair<std::string, std::string>>> LhasaExtract(const std::filesystem::path& archive,
                                                                                   const std::filesystem::path& folder) {
    if (!HaveProgram("lhasa")) return std::nullopt;
    std::filesystem::create_directories(folder);
    const bool tested = std::system(("lhasa -tq " + ShellQuoted(archive) + " >/dev/null 2>&1").c_str()) == 0;
    const bool extracted =
        std::system(("cd " + ShellQuoted(folder) + " && lhasa -xfq " + ShellQuoted(std::filesystem::absolute(archive)) +
                     " >/dev/null 2>&1").c_str()) == 0;
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        std::string bytes;
        if (FILE* f = std::fopen(e.path().c_str(), "rb")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
            std::fclose(f);
        }
        files.emplace_back(e.path().filename().string(), bytes);
    }
    if (!tested || !extracted) files.emplace_back("<lhasa failed>", "");
    return files;
}

}  // namespace velmora::test
