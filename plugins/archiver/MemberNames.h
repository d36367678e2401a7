#pragma once
// Names of archive members: how stored names become the names the player
// sees, and how a member is matched against a name or wildcard. Any thread.

#include <string>
#include <string_view>

namespace velmora::archiver {

// A stored name as UTF-8 (bytes that are not UTF-8 are read as CP932), with
// both "/" and "\" turned into "/". The separators are looked for only after
// decoding, since the second byte of a Shift-JIS character may be a "\".
std::string DecodeMemberPath(std::string_view stored);

// The part after the last "/" of a decoded path, or "" when that part is not
// usable as a file name of its own ("", ".", "..", longer than 255 bytes).
std::string BaseNameOf(std::string_view decodedPath);

// True when `name` is one plain file name (what BaseNameOf would keep).
bool IsPlainName(std::string_view name);

// Wildcard match without regard to ASCII case: "*" any run, "?" one byte;
// "*.*" matches every name, dot or not, as archivers have always done.
bool MatchWildcard(std::string_view pattern, std::string_view name);
bool HasWildcard(std::string_view pattern);

}  // namespace velmora::archiver
