#include "song/LoadSong.h"

#include "Recorders.h"
#include "SmfBuilder.h"
#include "TempFolder.h"
#include "platform/FileBytes.h"
#include "song/SmfReader.h"
#include "song/SongMessages.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace velmora::test;
using testing::ElementsAre;

class LoadSongTest : public testing::Test {
protected:
    TempFolder folder;
    RecordingView view;
    RecordingMessages messages;
};

TEST_F(LoadSongTest, ShowsProgressAndTheSongsLabels) {
    const auto path = folder.write("a.mid", Smf(1, 96, {TrackData({{0, TimeSig(6, 3)}, {96, {0x90, 1, 1}}})}));
    std::string formatText = "SMF Format ";
    const std::optional<Song> song = LoadSong(path, "a.mid", formatText, view, messages);
    ASSERT_TRUE(song);
    EXPECT_EQ(formatText, "SMF Format 1");
    EXPECT_EQ(song->title, "a.mid");
    EXPECT_THAT(view.calls, ElementsAre("busy on", "title Loading ....", "timebase 96", "beat 6/8", "busy off", "slider on"));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LoadSongTest, LeavesTheBeatLabelAloneWithoutATimeSignature) {
    const auto path = folder.write("b.mid", Smf(0, 480, {TrackData({{0, Meta(0x01, Text("My Song"))}})}));
    std::string formatText = "RMI Format ";
    const std::optional<Song> song = LoadSong(path, "b.rmi", formatText, view, messages);
    ASSERT_TRUE(song);
    EXPECT_EQ(formatText, "RMI Format 0");
    EXPECT_EQ(song->title, "My Song");
    EXPECT_EQ(song->quartersPerBar, 4);
    EXPECT_THAT(view.calls, ElementsAre("busy on", "title Loading ....", "timebase 480", "busy off", "slider on"));
}

TEST_F(LoadSongTest, KeepsAFormatTextItDidNotSet) {
    const auto path = folder.write("c.mid", Smf(1, 480, {TrackData({})}));
    std::string formatText = "Recomposer RCP";
    ASSERT_TRUE(LoadSong(path, "c.rcp", formatText, view, messages));
    EXPECT_EQ(formatText, "Recomposer RCP");
}

TEST_F(LoadSongTest, ABadSongIsReportedAndTheCallerGoesOn) {
    const auto path = folder.write("bad.mid", Smf(0, 480, {TrackData({{0, Tempo(500000)}, {0, {60, 100}}})}));
    std::string formatText = "SMF Format ";
    EXPECT_FALSE(LoadSong(path, "bad.mid", formatText, view, messages));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_THAT(messages.shown[0], testing::StartsWith("bad.mid\nERROR:EVENT\n"));
    EXPECT_THAT(view.calls, ElementsAre("busy on", "title Loading ....", "busy off", "title "));

    // The next song loads as if nothing had happened.
    const auto good = folder.write("good.mid", Smf(0, 480, {TrackData({{0, {0x90, 1, 1}}})}));
    EXPECT_TRUE(LoadSong(good, "good.mid", formatText, view, messages));
}

TEST_F(LoadSongTest, AMissingFileIsReported) {
    std::string formatText = "SMF Format ";
    EXPECT_FALSE(LoadSong(folder.path() / "gone.mid", "gone.mid", formatText, view, messages));
    EXPECT_THAT(messages.shown, ElementsAre("gone.mid\n" + std::string(msg::kCannotRead)));
}

TEST_F(LoadSongTest, APipeOrAFolderIsNoSong) {
    const auto pipe = folder.path() / "pipe.mid";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string formatText = "SMF Format ";
    EXPECT_FALSE(LoadSong(pipe, "pipe.mid", formatText, view, messages));  // returns at once, no writer needed
    EXPECT_FALSE(LoadSong(folder.path(), "x.mid", formatText, view, messages));
    EXPECT_THAT(messages.shown, ElementsAre("pipe.mid\n" + std::string(msg::kCannotRead),
                                            "x.mid\n" + std::string(msg::kCannotRead)));
}

// Files larger than the memory the system has: sparse, so they take no disk.
TEST_F(LoadSongTest, AFileLargerThanMemoryIsRefusedWithAMessage) {
    const uint64_t memory = uint64_t(::sysconf(_SC_PHYS_PAGES)) * uint64_t(::sysconf(_SC_PAGESIZE));
    const off_t size = static_cast<off_t>(std::max<uint64_t>(memory * 4, uint64_t{1} << 40));
    const auto make = [&](const std::string& name, const Bytes& head) {
        const auto path = folder.write(name, head);
        EXPECT_EQ(::truncate(path.c_str(), size), 0);
        return path;
    };
    std::string formatText = "SMF Format ";
    // A song header: it would have to be read whole, which cannot be.
    EXPECT_FALSE(LoadSong(make("huge.mid", Header(1, 1, 480)), "huge.mid", formatText, view, messages));
    // Zeros: refused by its first bytes, never read whole.
    EXPECT_FALSE(LoadSong(make("zeros.mid", {}), "zeros.mid", formatText, view, messages));
    EXPECT_THAT(messages.shown, ElementsAre("huge.mid\n" + std::string(msg::kOutOfMemory),
                                            "zeros.mid\n" + std::string(msg::kNotSmf)));
    EXPECT_EQ(view.calls.back(), "title ");
}

// A large file that is no song is judged by its first bytes alone.
TEST_F(LoadSongTest, AFileThatIsNoSongIsRefusedBeforeItIsRead) {
    FileReadError error = FileReadError::None;
    size_t looked = 0;
    const auto path = folder.write("zeros.mid", Bytes(1 << 20, 0));
    EXPECT_FALSE(ReadFileBytes(path, &error, {.check = [&looked](std::span<const uint8_t> head) {
        looked = head.size();
        return false;
    }, .headBytes = 4}));
    EXPECT_EQ(looked, 4u);
    EXPECT_EQ(error, FileReadError::Refused);
    const auto small = folder.write("small.mid", {'M', 'T'});
    EXPECT_TRUE(ReadFileBytes(small, &error, {.check = [&looked](std::span<const uint8_t> head) {
        looked = head.size();
        return true;
    }, .headBytes = 4}));
    EXPECT_EQ(looked, 2u);
    EXPECT_EQ(error, FileReadError::None);
}

// One open, and the opened file is what is judged: no named pipe or device
// is waited on, and a file above the reader's limit is not read.
TEST_F(LoadSongTest, TheReaderRefusesWhatIsNoFileOrTooLargeWithoutWaiting) {
    FileReadError error = FileReadError::None;
    const auto path = folder.write("notes.txt", Bytes(1000, 'a'));
    EXPECT_FALSE(ReadFileBytes(path, &error, {.limit = 999}));
    EXPECT_EQ(error, FileReadError::TooLarge);
    const std::optional<FileBytes> whole = ReadFileBytes(path, &error, {.limit = 1000});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size, 1000u);
    const std::optional<FileBytes> first = ReadFileBytes(path, &error, {.limit = 999, .firstBytesOnly = true});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 999u);
    const std::filesystem::path pipe = folder.path() / "pipe.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(ReadFileBytes(pipe, &error, {.limit = 1000}));
    EXPECT_EQ(error, FileReadError::CannotRead);
}

TEST_F(LoadSongTest, GivingBackDecodedTracksLeavesLaterTracksWhole) {
    // Tracks spanning many pages, so the loader gives back memory between them.
    Bytes first, second;
    for (int i = 0; i < 20000; ++i) {
        const Bytes e = {0, static_cast<uint8_t>(0x90 | (i % 16)), static_cast<uint8_t>(i % 128), 1};
        first.insert(first.end(), e.begin(), e.end());
        const Bytes f = {1, static_cast<uint8_t>(0x80 | (i % 16)), static_cast<uint8_t>((i * 7) % 128), 2};
        second.insert(second.end(), f.begin(), f.end());
    }
    const Bytes file = Smf(1, 480, {first, second, TrackData({{0, SysEx({0x41, 0xF7})}})});
    const auto path = folder.write("big.mid", file);
    std::string formatText = "SMF Format ";
    const std::optional<Song> loaded = LoadSong(path, "big.mid", formatText, view, messages);
    const SmfResult direct = ReadSmf(file);
    ASSERT_TRUE(loaded && direct.song);
    ASSERT_EQ(loaded->tracks.size(), 3u);
    for (size_t t = 0; t < 3; ++t) {
        const auto& a = loaded->tracks[t].events;
        const auto& b = direct.song->tracks[t].events;
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_TRUE(a[i].tick == b[i].tick && a[i].ms == b[i].ms && a[i].status == b[i].status &&
                        a[i].data1 == b[i].data1 && a[i].data2 == b[i].data2) << "track " << t + 1 << " event " << i;
    }
    EXPECT_EQ(loaded->bodyBytes, direct.song->bodyBytes);
}

TEST_F(LoadSongTest, TheDemoSongIsWhatTheReadmePromises) {
    std::string formatText = "SMF Format ";
    const std::optional<Song> song =
        LoadSong(std::filesystem::path(VELMORA_SOURCE_DIR) / "data" / "demo.mid", "demo.mid", formatText, view, messages);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->title, "Velmora Demo");
    EXPECT_EQ(formatText, "SMF Format 1");
    EXPECT_GE(song->lengthSec, 40u);
    EXPECT_LE(song->lengthSec, 60u);
    EXPECT_GT(song->tempo.entries().size(), 2u);
    const Bytes gsReset = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    bool reset = false, drums = false;
    for (const Track& t : song->tracks) {
        for (const Event& e : t.events) {
            if (e.status == 0xF0) reset = reset || Bytes(song->bodyOf(e.body).begin(), song->bodyOf(e.body).end()) == gsReset;
            if ((e.status & 0xF0) == 0x90 && (e.status & 0x0F) == 9) drums = true;
        }
    }
    EXPECT_TRUE(reset);
    EXPECT_TRUE(drums);
}

}  // namespace
}  // namespace velmora
