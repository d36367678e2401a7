#include "plugins/archiver/ArchiverCommand.h"

#include "platform/AsciiCase.h"
#include "platform/Fd.h"
#include "platform/PartFile.h"

#include "plugins/archiver/LzhWriter.h"
#include "plugins/archiver/MemberNames.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::archiver {

namespace {

constexpr uint64_t kMaxMemberBytes = VELMORA_ARCHIVER_MAX_MEMBER_BYTES;
constexpr uint64_t kRatioFloorBytes = 1024 * 1024;
// One command writes no more than this in all, and no more files: a wildcard
// over an archive of many small members that each expand a thousandfold
// would otherwise fill the disk within the per-member limits.
constexpr uint64_t kMaxCommandBytes = kMaxMemberBytes;
constexpr size_t kMaxCommandFiles = 4096;

// The worst of the problems met decides the result; every problem adds its line.
class Outcome {
public:
    void note(int code, const std::string& line) {
        if (Rank(code) > Rank(result_.code)) result_.code = code;
        if (!line.empty()) result_.message += line + "\n";
    }
    CommandResult result() const { return result_; }

private:
    static int Rank(int code) {
        switch (code) {
            case kArchiverNoRoom: return 8;
            case kArchiverTooLarge: return 7;
            case kArchiverDamaged: return 6;
            case kArchiverCannotRead: return 5;
            case kArchiverCannotWrite: return 4;
            case kArchiverBadCommand: return 3;
            case kArchiverUnsafeMember: return 2;
            case kArchiverNoMember: return 1;
            default: return 0;
        }
    }
    CommandResult result_;
};

// Limits of what one member may grow to.
bool WithinLimits(uint64_t bytes, uint64_t archiveBytes) {
    if (bytes > kMaxMemberBytes) return false;
    return bytes <= kRatioFloorBytes || bytes / VELMORA_ARCHIVER_MAX_RATIO <= archiveBytes;
}

enum class Copy { Done, TooLarge, Damaged, WriteFailed, NoRoom };

Copy CopyMember(MemberData& data, int fd, uint64_t archiveBytes, uint64_t& budget) {
    uint64_t written = 0;
    for (;;) {
        std::span<const uint8_t> piece;
        if (!data.next(piece)) return Copy::Damaged;
        if (piece.empty()) {
            budget -= written;
            return Copy::Done;
        }
        written += piece.size();
        if (!WithinLimits(written, archiveBytes) || written > budget) return Copy::TooLarge;
        if (!WriteAll(fd, piece)) return errno == ENOSPC || errno == EDQUOT ? Copy::NoRoom : Copy::WriteFailed;
    }
}

Copy ReadMember(MemberData& data, std::vector<uint8_t>& out, uint64_t archiveBytes) {
    for (;;) {
        std::span<const uint8_t> piece;
        if (!data.next(piece)) return Copy::Damaged;
        if (piece.empty()) return Copy::Done;
        if (!WithinLimits(out.size() + piece.size(), archiveBytes)) return Copy::TooLarge;
        out.insert(out.end(), piece.begin(), piece.end());
    }
}

uint64_t FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

struct Wanted {
    std::string name;  // a plain name or a wildcard over base names; with an index, a stored path
    bool wildcard = false;
    bool found = false;
    std::optional<size_t> index;
};

}  // namespace

std::vector<CommandWord> SplitCommandWords(std::string_view line) {
    std::vector<CommandWord> words;
    CommandWord word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            word.quoted = true;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (inWord) words.push_back(word);
            word = {};
            inWord = false;
        } else {
            word.text += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    for (CommandWord& w : SplitCommandWords(line)) words.push_back(std::move(w.text));
    return words;
}

CommandResult ExtractMembers(const std::string& archivePath, ArchiveFormat format,
                             const std::filesystem::path& folder, const std::vector<std::string>& patterns) {
    std::vector<MemberRequest> requests;
    for (const std::string& p : patterns) requests.push_back({p, std::nullopt});
    return ExtractRequested(archivePath, format, folder, requests);
}

CommandResult ExtractRequested(const std::string& archivePath, ArchiveFormat format,
                               const std::filesystem::path& folder, const std::vector<MemberRequest>& requests) {
    Outcome outcome;
    std::vector<Wanted> wanted;
    for (const MemberRequest& r : requests) {
        const std::string& p = r.name;
        std::string name = DecodeMemberPath(p);
        // A member asked for by its place is named by its stored path, which
        // may hold a folder or characters that would be wildcards ("???.mid"
        // from a tool that could not encode its names).
        if (r.index) {
            if (name.empty()) {
                outcome.note(kArchiverUnsafeMember, p + ": not a member name");
                continue;
            }
            wanted.push_back({name, false, false, r.index});
            continue;
        }
        if (HasWildcard(name)) {
            wanted.push_back({name, true, false, std::nullopt});
            continue;
        }
        // Only a plain name can be asked for: it is also the name written.
        if (!IsPlainName(name)) {
            outcome.note(kArchiverUnsafeMember, p + ": not a plain file name");
            continue;
        }
        wanted.push_back({name, false, false, std::nullopt});
    }
    if (requests.empty()) wanted.push_back({"*", true, false, std::nullopt});
    if (wanted.empty()) return outcome.result();

    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        outcome.note(kArchiverCannotWrite, folder.string() + ": cannot open the folder");
        return outcome.result();
    }
    const uint64_t archiveBytes = FileSize(archivePath);
    uint64_t budget = kMaxCommandBytes;
    size_t files = 0;

    // The place of a member among the regular ones, as the find functions count.
    size_t regularIndex = 0;
    const VisitResult visited = VisitArchive(archivePath, format, [&](const StoredMember& m, MemberData& data) {
        const bool listed = m.regular && !m.baseName.empty();
        const size_t place = listed ? regularIndex++ : SIZE_MAX;
        Wanted* match = nullptr;
        for (Wanted& w : wanted) {
            if (w.index) {
                // The member at its place; an earlier one of the same path
                // waits for it, a later one stands in when the place held
                // another member.
                if (!w.found && listed && m.path == w.name && place >= *w.index) {
                    match = &w;
                    break;
                }
                continue;
            }
            if (w.wildcard ? MatchWildcard(w.name, m.baseName)
                           : (!w.found && EqualsNoCase(w.name, m.baseName))) {
                match = &w;
                break;
            }
        }
        if (match == nullptr) return true;
        if (!m.regular || m.baseName.empty()) {
            outcome.note(kArchiverUnsafeMember, m.path + ": not a regular file, skipped");
            return true;
        }
        const std::string name = match->wildcard || match->index ? m.baseName : match->name;
        if (!match->wildcard) match->found = true;
        if (m.sizeKnown && (!WithinLimits(m.size, archiveBytes) || m.size > budget)) {
            outcome.note(kArchiverTooLarge, name);
            return true;
        }
        if (++files > kMaxCommandFiles) {
            outcome.note(kArchiverTooLarge, name);
            return false;
        }
        // Whatever had the name goes first, a link included; the new file
        // is created afresh, never opened through a link.
        if (::unlinkat(dir.get(), name.c_str(), 0) != 0 && errno != ENOENT) {
            outcome.note(kArchiverCannotWrite, name + ": cannot replace the old file");
            return true;
        }
        Fd out(::openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.get() < 0 || ::fchmod(out.get(), 0600) != 0) {
            const bool full = errno == ENOSPC || errno == EDQUOT;
            outcome.note(full ? kArchiverNoRoom : kArchiverCannotWrite, name + (full ? ": no room left" : ": cannot create the file"));
            return true;
        }
        const Copy copied = CopyMember(data, out.get(), archiveBytes, budget);
        out.reset();
        if (copied == Copy::Done) return true;
        ::unlinkat(dir.get(), name.c_str(), 0);
        if (copied == Copy::TooLarge) outcome.note(kArchiverTooLarge, name);
        else if (copied == Copy::Damaged) outcome.note(kArchiverDamaged, name + ": damaged data");
        else if (copied == Copy::NoRoom) outcome.note(kArchiverNoRoom, name + ": no room left");
        else outcome.note(kArchiverCannotWrite, name + ": cannot write the file");
        // Damaged data leaves the reader where it cannot go on.
        return copied != Copy::Damaged;
    });
    if (visited == VisitResult::CannotOpen) outcome.note(kArchiverCannotRead, archivePath + ": cannot read the archive");
    if (visited == VisitResult::Damaged) outcome.note(kArchiverDamaged, archivePath + ": damaged archive");
    for (const Wanted& w : wanted)
        if (!w.wildcard && !w.found) outcome.note(kArchiverNoMember, "");
    return outcome.result();
}

namespace {

struct FileToAdd {
    std::string path;
    std::string name;
};

// The files one argument names: the file itself, or the regular files of its
// folder that match the wildcard of its last part, in name order. Links found
// by a wildcard are left out.
std::vector<FileToAdd> ExpandArgument(const std::string& argument) {
    std::vector<FileToAdd> files;
    const size_t slash = argument.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : argument.substr(0, slash == 0 ? 1 : slash);
    const std::string last = slash == std::string::npos ? argument : argument.substr(slash + 1);
    if (!HasWildcard(last)) {
        if (IsPlainName(last)) files.push_back({argument, last});
        return files;
    }
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) return files;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (!IsPlainName(name) || !MatchWildcard(last, name)) continue;
        const std::string path = (folder == "/" ? "" : folder) + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back({path, name});
    }
    ::closedir(d);
    std::sort(files.begin(), files.end(), [](const FileToAdd& a, const FileToAdd& b) { return a.name < b.name; });
    return files;
}

enum class Read { Done, TooLarge, Failed };

Read ReadFile(const std::string& path, LzhInput& input) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Read::Failed;
    if (static_cast<uint64_t>(st.st_size) > kMaxMemberBytes) return Read::TooLarge;
    input.data.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < input.data.size()) {
        const ssize_t n = ::read(fd.get(), input.data.data() + done, input.data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Read::Failed;
        done += static_cast<size_t>(n);
    }
    input.mtime = st.st_mtime < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(st.st_mtime, UINT32_MAX));
    input.mode = static_cast<uint16_t>(S_IFREG | (st.st_mode & 0777));
    return Read::Done;
}

// Where the archive is written: the named file, or the regular file a link
// there leads to; what it is now.
struct Target {
    std::string path;
    bool exists = false;
    mode_t mode = 0;
};

std::optional<Target> ResolveTarget(const std::string& archivePath, std::string& why) {
    Target t{archivePath};
    struct stat st {};
    if (::lstat(archivePath.c_str(), &st) != 0) {
        if (errno == ENOENT) return t;
        why = archivePath + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (S_ISLNK(st.st_mode)) {
        char* real = ::realpath(archivePath.c_str(), nullptr);
        if (real == nullptr) {
            why = archivePath + ": a link that leads nowhere";
            return std::nullopt;
        }
        t.path = real;
        std::free(real);
        if (::stat(t.path.c_str(), &st) != 0) {
            why = archivePath + ": " + std::strerror(errno);
            return std::nullopt;
        }
    }
    if (!S_ISREG(st.st_mode)) {
        why = archivePath + ": not a regular file";
        return std::nullopt;
    }
    t.exists = true;
    t.mode = st.st_mode & 07777;
    return t;
}

}  // namespace

CommandResult AddToLzh(const std::string& archivePath, const std::vector<std::string>& files, LzhWrite mode) {
    Outcome outcome;
    // The new files by name, a later one of a name replacing an earlier one.
    std::vector<FileToAdd> toAdd;
    for (const std::string& argument : files)
        for (FileToAdd& f : ExpandArgument(argument)) {
            std::erase_if(toAdd, [&](const FileToAdd& a) { return EqualsNoCase(a.name, f.name); });
            toAdd.push_back(std::move(f));
        }
    if (toAdd.empty()) {
        outcome.note(kArchiverNoMember, "no files to add");
        return outcome.result();
    }
    std::string why;
    const std::optional<Target> target = ResolveTarget(archivePath, why);
    if (!target) {
        outcome.note(kArchiverCannotWrite, why);
        return outcome.result();
    }
    // The old members that stay: read for their names first, so that the
    // code page of all names is known before the first header is written.
    std::vector<std::string> names;
    const bool keepOld = mode == LzhWrite::Add && target->exists;
    uint64_t archiveBytes = 0;
    if (keepOld) {
        const ArchiveListing old = ListArchive(target->path, ArchiveFormat::Lzh);
        if (!old.opened || old.damaged) {
            // The old archive stays as it is rather than lose what we cannot read.
            outcome.note(old.opened ? kArchiverDamaged : kArchiverCannotRead,
                         archivePath + ": the existing archive cannot be read");
            return outcome.result();
        }
        uint64_t total = 0;
        for (const StoredMember& m : old.members) {
            if (!m.regular || m.baseName.empty()) continue;
            if (std::any_of(toAdd.begin(), toAdd.end(), [&](const FileToAdd& f) { return EqualsNoCase(f.name, m.baseName); }))
                continue;
            total += m.size;
            names.push_back(m.baseName);
        }
        if (total > kMaxCommandBytes) {
            outcome.note(kArchiverTooLarge, archivePath + ": the existing archive holds too much to be added to");
            return outcome.result();
        }
        archiveBytes = FileSize(target->path);
    }
    for (const FileToAdd& f : toAdd) names.push_back(f.name);
    const LzhNameCode code = NameCodeFor(names);

    PartFile part(target->path);
    if (part.fd() < 0) {
        outcome.note(kArchiverCannotWrite, archivePath + ": cannot write the archive");
        return outcome.result();
    }
    bool written = true;
    const auto put = [&](const LzhInput& input) {
        written = written && WriteAll(part.fd(), WriteLzhMember(input, code));
    };
    if (keepOld) {
        uint64_t budget = kMaxCommandBytes;
        bool ok = true;
        const VisitResult r = VisitArchive(target->path, ArchiveFormat::Lzh, [&](const StoredMember& m, MemberData& data) {
            if (!m.regular || m.baseName.empty()) return true;
            if (std::any_of(toAdd.begin(), toAdd.end(), [&](const FileToAdd& f) { return EqualsNoCase(f.name, m.baseName); }))
                return true;
            LzhInput kept;
            kept.name = m.baseName;
            kept.mtime = m.mtime < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(m.mtime, UINT32_MAX));
            if (ReadMember(data, kept.data, archiveBytes) != Copy::Done || kept.data.size() > budget) {
                ok = false;
                return false;
            }
            budget -= kept.data.size();
            put(kept);
            return written;
        });
        if (r != VisitResult::Done || !ok) {
            outcome.note(kArchiverDamaged, archivePath + ": the existing archive cannot be read");
            return outcome.result();
        }
    }
    size_t added = 0;
    for (const FileToAdd& f : toAdd) {
        LzhInput input;
        input.name = f.name;
        const Read r = ReadFile(f.path, input);
        if (r == Read::TooLarge) outcome.note(kArchiverTooLarge, f.name);
        if (r == Read::Failed) outcome.note(kArchiverCannotRead, f.path + ": cannot read the file");
        if (r != Read::Done) continue;
        put(input);
        ++added;
    }
    if (added == 0 && !keepOld) {
        outcome.note(kArchiverNoMember, "no files to add");
        return outcome.result();
    }
    written = written && WriteAll(part.fd(), std::span<const uint8_t>(&kLzhEndMark, 1));
    if (!written || !part.commit(target->exists ? std::optional<mode_t>(target->mode) : std::nullopt))
        outcome.note(errno == ENOSPC || errno == EDQUOT ? kArchiverNoRoom : kArchiverCannotWrite, archivePath + ": cannot write the archive");
    return outcome.result();
}

CommandResult RunCommand(ArchiveFormat format, std::string_view commandLine) {
    std::vector<CommandWord> all = SplitCommandWords(commandLine);
    std::string command = "e";
    if (format == ArchiveFormat::Lzh) {
        if (all.empty()) return {kArchiverBadCommand, "empty command line\n"};
        command = AsciiLowered(all.front().text);
        all.erase(all.begin());
    }
    // Switches tune the Windows tools' dialogs and prompts: nothing to do
    // here, except "-replace", which makes "a" write a new archive. A word
    // that was quoted is a name, whatever it begins with.
    // "-#N" says that the member named next is the N-th regular member.
    bool replace = false;
    std::vector<std::string> words;
    std::vector<std::optional<size_t>> places;
    std::optional<size_t> place;
    for (CommandWord& w : all) {
        const bool isSwitch = !w.quoted && !w.text.empty() && w.text[0] == '-';
        if (!isSwitch) {
            words.push_back(std::move(w.text));
            places.push_back(place);
            place.reset();
        } else if (AsciiLowered(w.text) == "-replace") {
            replace = true;
        } else if (w.text.size() > 2 && w.text.size() <= 12 && w.text[1] == '#' &&
                   std::all_of(w.text.begin() + 2, w.text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            place = static_cast<size_t>(std::stoull(w.text.substr(2)));
        }
    }
    if (words.empty()) return {kArchiverBadCommand, "no archive named\n"};
    const std::string archivePath = words.front();
    words.erase(words.begin());
    places.erase(places.begin());

    if (command == "a") {
        if (words.empty()) return {kArchiverBadCommand, "no files named\n"};
        return AddToLzh(archivePath, words, replace ? LzhWrite::Replace : LzhWrite::Add);
    }
    if (command != "e" && command != "x") return {kArchiverBadCommand, "unknown command " + command + "\n"};
    std::filesystem::path folder = ".";
    if (!words.empty() && !words.front().empty() && (words.front().back() == '/' || words.front().back() == '\\')) {
        folder = words.front();
        words.erase(words.begin());
        places.erase(places.begin());
    }
    std::vector<MemberRequest> requests;
    for (size_t i = 0; i < words.size(); ++i) requests.push_back({std::move(words[i]), places[i]});
    return ExtractRequested(archivePath, format, folder, requests);
}

}  // namespace velmora::archiver
