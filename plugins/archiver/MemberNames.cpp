/*
 * Turns stored member paths into slash-separated text, reduces them to a base name that cannot
 * lead out of a folder, and matches names against wildcards without regard to ASCII case.
 */
#include "plugins/archiver/MemberNames.h"

#include "platform/AsciiCase.h"

#include "platform/TextCodec.h"

namespace velmora::archiver {

std::string DecodeMemberPath(std::string_view stored) {
    std::string path = DecodeText(stored);
    // Done after decoding, because the second byte of a Shift-JIS character can equal a backslash.
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.size() <= 255 &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string BaseNameOf(std::string_view decodedPath) {
    const size_t slash = decodedPath.find_last_of('/');
    const std::string_view base = slash == std::string_view::npos ? decodedPath : decodedPath.substr(slash + 1);
    // "a/.." and "a/" both give an empty string, which callers must treat as no usable name.
    return IsPlainName(base) ? std::string(base) : std::string();
}

bool HasWildcard(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

bool MatchWildcard(std::string_view pattern, std::string_view name) {
    // Also takes names without a dot, which the loop below would refuse.
    if (pattern == "*.*") return true;
    // Greedy match with one backtrack point: linear enough for names.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // The last star swallows one more character and matching restarts behind it: "*ab" on
            // "aab" fails at the second a, then succeeds from there.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace velmora::archiver
