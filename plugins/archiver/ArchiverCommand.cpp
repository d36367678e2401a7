#include "plugins/archiver/ArchiverCommand.h"

#include "platform/AsciiCase.h"

#include "plugins/archiver/LzhWriter.h"
#include "plugins/archiver/MemberNames.h"

#include <algorithm>
#include <atomic>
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

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return true;
}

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

enum class Copy { Done, TooLarge, Damaged, WriteFailed };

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
        if (!WriteAll(fd, piece)) return Copy::WriteFailed;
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
    std::string name;  // a plain name or a wildcard over base names
    bool wildcard = false;
    bool found = false;
};

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

CommandResult ExtractMembers(const std::string& archivePath, ArchiveFormat format,
                             const std::filesystem::path& folder, const std::vector<std::string>& patterns) {
    Outcome outcome;
    std::vector<Wanted> wanted;
    for (const std::string& p : patterns) {
        std::string name = DecodeMemberPath(p);
        if (HasWildcard(name)) {
            wanted.push_back({name, true});
            continue;
        }
        // Only a plain name can be asked for: it is also the name written.
        if (!IsPlainName(name)) {
            outcome.note(kArchiverUnsafeMember, p + ": not a plain file name");
            continue;
        }
        wanted.push_back({name, false});
    }
    if (patterns.empty()) wanted.push_back({"*", true});
    if (wanted.empty()) return outcome.result();

    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        outcome.note(kArchiverCannotWrite, folder.string() + ": cannot open the folder");
        return outcome.result();
    }
    const uint64_t archiveBytes = FileSize(archivePath);
    uint64_t budget = kMaxCommandBytes;
    size_t files = 0;

    const VisitResult visited = VisitArchive(archivePath, format, [&](const StoredMember& m, MemberData& data) {
        Wanted* match = nullptr;
        for (Wanted& w : wanted) {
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
        const std::string name = match->wildcard ? m.baseName : match->name;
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
            outcome.note(kArchiverCannotWrite, name + ": cannot create the file");
            return true;
        }
        const Copy copied = CopyMember(data, out.get(), archiveBytes, budget);
        out.reset();
        if (copied == Copy::Done) return true;
        ::unlinkat(dir.get(), name.c_str(), 0);
        if (copied == Copy::TooLarge) outcome.note(kArchiverTooLarge, name);
        else if (copied == Copy::Damaged) outcome.note(kArchiverDamaged, name + ": damaged data");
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
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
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

}  // namespace

CommandResult AddToLzh(const std::string& archivePath, const std::vector<std::string>& files) {
    Outcome outcome;
    std::vector<LzhInput> added;
    for (const std::string& argument : files) {
        for (const FileToAdd& f : ExpandArgument(argument)) {
            LzhInput input;
            input.name = f.name;
            const Read r = ReadFile(f.path, input);
            if (r == Read::TooLarge) {
                outcome.note(kArchiverTooLarge, f.name);
                continue;
            }
            if (r == Read::Failed) {
                outcome.note(kArchiverCannotRead, f.path + ": cannot read the file");
                continue;
            }
            // A later file of the same name replaces an earlier one.
            std::erase_if(added, [&](const LzhInput& a) { return EqualsNoCase(a.name, input.name); });
            added.push_back(std::move(input));
        }
    }
    if (added.empty()) {
        outcome.note(kArchiverNoMember, "no files to add");
        return outcome.result();
    }

    // The members of an existing archive come first, as they were.
    std::vector<LzhInput> members;
    struct stat st {};
    if (::lstat(archivePath.c_str(), &st) == 0) {
        const uint64_t archiveBytes = static_cast<uint64_t>(st.st_size);
        bool ok = true;
        const VisitResult r = VisitArchive(archivePath, ArchiveFormat::Lzh, [&](const StoredMember& m, MemberData& data) {
            if (!m.regular || m.baseName.empty()) return true;
            LzhInput kept;
            kept.name = m.baseName;
            kept.mtime = m.mtime < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(m.mtime, UINT32_MAX));
            if (ReadMember(data, kept.data, archiveBytes) != Copy::Done) {
                ok = false;
                return false;
            }
            members.push_back(std::move(kept));
            return true;
        });
        if (r != VisitResult::Done || !ok) {
            // The old archive stays as it is rather than lose what we cannot read.
            outcome.note(r == VisitResult::CannotOpen ? kArchiverCannotRead : kArchiverDamaged,
                         archivePath + ": the existing archive cannot be read");
            return outcome.result();
        }
    }
    for (LzhInput& input : added) {
        std::erase_if(members, [&](const LzhInput& m) { return EqualsNoCase(m.name, input.name); });
        members.push_back(std::move(input));
    }
    const std::vector<uint8_t> bytes = WriteLzhArchive(members);

    static std::atomic<unsigned> counter{0};
    const std::string temp = archivePath + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    const bool written = out.get() >= 0 && WriteAll(out.get(), bytes) && ::fsync(out.get()) == 0;
    out.reset();
    if (!written || ::rename(temp.c_str(), archivePath.c_str()) != 0) {
        ::unlink(temp.c_str());
        outcome.note(kArchiverCannotWrite, archivePath + ": cannot write the archive");
    }
    return outcome.result();
}

CommandResult RunCommand(ArchiveFormat format, std::string_view commandLine) {
    std::vector<std::string> words = SplitCommandLine(commandLine);
    std::string command = "e";
    if (format == ArchiveFormat::Lzh) {
        if (words.empty()) return {kArchiverBadCommand, "empty command line\n"};
        command = AsciiLowered(words.front());
        words.erase(words.begin());
    }
    // Switches tune the Windows tools' dialogs and prompts: nothing to do here.
    std::erase_if(words, [](const std::string& w) { return !w.empty() && w[0] == '-'; });
    if (words.empty()) return {kArchiverBadCommand, "no archive named\n"};
    const std::string archivePath = words.front();
    words.erase(words.begin());

    if (command == "a") {
        if (words.empty()) return {kArchiverBadCommand, "no files named\n"};
        return AddToLzh(archivePath, words);
    }
    if (command != "e" && command != "x") return {kArchiverBadCommand, "unknown command " + command + "\n"};
    std::filesystem::path folder = ".";
    if (!words.empty() && !words.front().empty() && (words.front().back() == '/' || words.front().back() == '\\')) {
        folder = words.front();
        words.erase(words.begin());
    }
    return ExtractMembers(archivePath, format, folder, words);
}

}  // namespace velmora::archiver
