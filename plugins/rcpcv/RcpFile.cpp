#include "plugins/rcpcv/RcpFile.h"

#include "platform/TextCodec.h"

#include <algorithm>
#include <cstring>

namespace velmora::rcpcv {

namespace {

constexpr std::string_view kRcpSignature = "RCM-PC98V2.0(C)COME ON MUSIC";
constexpr std::string_view kG36Signature = "COME ON MUSIC RECOMPOSER RCP3.0";
constexpr std::string_view kTrailer = "RCFW";

constexpr size_t kRcpHeaderSize = 0x586;
constexpr size_t kG36HeaderSize = 0xC98;

bool StartsWith(std::span<const uint8_t> bytes, size_t at, std::string_view text) {
    return at <= bytes.size() && bytes.size() - at >= text.size() &&
           std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

uint16_t U16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

uint32_t U32(std::span<const uint8_t> b, size_t at) {
    return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

// Text fields are padded with blanks, sometimes with NULs: cut at the first
// NUL, then drop the trailing blanks.
std::string Text(std::span<const uint8_t> b, size_t at, size_t length) {
    std::string s(reinterpret_cast<const char*>(b.data() + at), length);
    if (const size_t nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
    s = Pc98Text(s);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

UserExclusive ReadUserExclusive(std::span<const uint8_t> b, size_t at, size_t nameLength) {
    UserExclusive u;
    u.name = Text(b, at, nameLength);
    for (size_t i = at + nameLength; i < at + 48; ++i) {
        u.data.push_back(b[i]);
        if (b[i] == 0xF7) break;
    }
    // Every byte of the slot used: the message still ends.
    if (u.data.back() != 0xF7) u.data.push_back(0xF7);
    return u;
}

Record ReadRecord(std::span<const uint8_t> b, size_t at, Layout layout) {
    Record r;
    if (layout == Layout::Rcp) {
        std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(at), 4, r.raw.begin());
        r.code = b[at];
        r.st = b[at + 1];
        r.p1 = b[at + 2];
        r.p2 = b[at + 3];
    } else {
        std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(at), 6, r.raw.begin());
        r.code = b[at];
        r.p2 = b[at + 1];
        r.st = U16(b, at + 2);
        r.p1 = U16(b, at + 4);
    }
    return r;
}

bool IsTrackEnd(uint8_t code) { return code == 0xFE || code == 0xFF; }

// The tracks from `pos` on; returns the offset just after the last one read.
size_t ReadTracks(std::span<const uint8_t> b, size_t pos, size_t declared, RcpFile& song,
                  std::vector<uint8_t>& rawStepShifts) {
    const size_t header = song.trackHeaderSize();
    const size_t rec = song.recordSize();
    for (size_t t = 0; t < declared; ++t) {
        if (StartsWith(b, pos, kTrailer)) break;
        if (b.size() - pos < header) break;

        size_t length = 0;
        if (song.layout == Layout::Rcp) {
            // Writers of long tracks keep bits 16-17 of the length in the two
            // low bits, which are otherwise 0 (lengths are whole records).
            const uint32_t v = U16(b, pos);
            length = (v & 0xFFFC) | ((v & 3) << 16);
        } else {
            length = U32(b, pos);
        }
        const bool lengthFits = length > header && length <= b.size() - pos && (length - header) % rec == 0 &&
                                IsTrackEnd(b[pos + length - rec]);
        bool cutOff = false;
        if (!lengthFits) {
            // Measure the track again: up to its first end record.
            size_t at = pos + header;
            while (b.size() - at >= rec && !IsTrackEnd(b[at])) at += rec;
            if (b.size() - at >= rec) {
                length = at + rec - pos;
            } else {
                length = at - pos;  // no end record before the end of the file
                cutOff = true;
            }
        }

        Track track;
        track.offset = static_cast<uint32_t>(pos);
        const size_t f = song.layout == Layout::Rcp ? 4 : 6;  // first field after the length (and number)
        track.channelByte = b[pos + f];
        track.keyShift = b[pos + f + 1];
        rawStepShifts.push_back(b[pos + f + 2]);
        track.mode = b[pos + f + 3];
        track.name = Text(b, pos + f + 4, 36);
        track.records.reserve((length - header) / rec);
        for (size_t at = pos + header; at + rec <= pos + length; at += rec) track.records.push_back(ReadRecord(b, at, song.layout));
        song.tracks.push_back(std::move(track));
        pos += length;
        if (cutOff) break;
    }
    return pos;
}

// Early files (no track count) may hold ST+ unsigned. They are read signed
// when every track's value reads as a legal signed shift (-99..+99), else
// unsigned for all tracks; later files and the G36 layout are always signed.
void DecodeStepShifts(RcpFile& song, const std::vector<uint8_t>& raw, bool alwaysSigned) {
    bool allSigned = true;
    for (const uint8_t v : raw) {
        const int s = static_cast<int8_t>(v);
        if (s < -99 || s > 99) allSigned = false;
    }
    const bool asSigned = alwaysSigned || allSigned;
    for (size_t i = 0; i < song.tracks.size(); ++i)
        song.tracks[i].stepShift = asSigned ? int32_t{static_cast<int8_t>(raw[i])} : int32_t{raw[i]};
}

}  // namespace

std::string Pc98Text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const bool doubleByte = IsSjisLeadByte(lead);
        if (!doubleByte || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const auto trail = static_cast<uint8_t>(text[i + 1]);
        const unsigned code = (unsigned{lead} << 8) | trail;
        if (code >= 0x8540 && code <= 0x859E && trail != 0x7F) {
            // Row 9 of the PC-98 set: the JIS-Roman letters, 0x21..0x7E.
            const unsigned jis = trail < 0x7F ? trail - 0x40 + 0x21 : trail - 0x80 + 0x60;
            if (jis == 0x5C) out += "\x81\x8F";       // yen sign
            else if (jis == 0x7E) out += "\x81\x50";  // overline
            else out += static_cast<char>(jis);
        } else if (code >= 0x859F && code <= 0x85DD) {
            // Row 10: the narrow katakana, single bytes 0xA1..0xDF.
            out += static_cast<char>(0xA1 + (code - 0x859F));
        } else {
            out += text[i];
            out += text[i + 1];
        }
        ++i;
    }
    return out;
}

std::optional<Layout> DetectLayout(std::span<const uint8_t> bytes) {
    if (StartsWith(bytes, 0, kRcpSignature)) return Layout::Rcp;
    if (StartsWith(bytes, 0, kG36Signature)) return Layout::G36;
    return std::nullopt;
}

ReadResult ReadRcpFile(std::span<const uint8_t> b) {
    ReadResult result;
    const std::optional<Layout> layout = DetectLayout(b);
    if (!layout) {
        result.error = kNotRecomposer;
        return result;
    }
    RcpFile song;
    song.layout = *layout;
    std::vector<uint8_t> rawStepShifts;
    size_t declared = 0;
    if (song.layout == Layout::Rcp) {
        if (b.size() < kRcpHeaderSize) {
            result.error = kTruncatedHeader;
            return result;
        }
        song.title = Text(b, 0x20, 64);
        for (size_t i = 0; i < 12; ++i) song.memo.push_back(Text(b, 0x60 + i * 28, 28));
        const uint8_t trackCount = b[0x1E6];
        // The high byte of the time base exists only in files with a track count.
        song.timeBase = static_cast<uint16_t>(b[0x1C0] | (trackCount != 0 ? b[0x1E7] << 8 : 0));
        song.tempo = b[0x1C1];
        song.beatNumerator = b[0x1C2];
        song.beatDenominator = b[0x1C3];
        song.keyCode = b[0x1C4];
        song.playBias = static_cast<int8_t>(b[0x1C5]);
        for (size_t i = 0; i < 8; ++i) song.userExclusives[i] = ReadUserExclusive(b, 0x406 + i * 48, 24);
        declared = trackCount == 36 ? 36 : 18;
        song.type = trackCount == 0 ? SourceType::Rcm20 : SourceType::Rcm25F;
        ReadTracks(b, kRcpHeaderSize, declared, song, rawStepShifts);
        DecodeStepShifts(song, rawStepShifts, trackCount != 0);
    } else {
        if (b.size() < kG36HeaderSize) {
            result.error = kTruncatedHeader;
            return result;
        }
        song.title = Text(b, 0x20, 128);
        for (size_t i = 0; i < 12; ++i) song.memo.push_back(Text(b, 0xA0 + i * 30, 30));
        declared = U16(b, 0x208);
        if (declared == 0) declared = 18;
        song.timeBase = U16(b, 0x20A);
        song.tempo = U16(b, 0x20C);
        song.beatNumerator = b[0x20E];
        song.beatDenominator = b[0x20F];
        song.keyCode = b[0x210];
        song.playBias = static_cast<int8_t>(b[0x211]);
        // 23 name bytes and 25 data bytes: the 24th byte is already data.
        for (size_t i = 0; i < 8; ++i) song.userExclusives[i] = ReadUserExclusive(b, 0xB18 + i * 48, 23);
        const size_t end = ReadTracks(b, kG36HeaderSize, declared, song, rawStepShifts);
        DecodeStepShifts(song, rawStepShifts, true);
        song.type = declared > 36 || StartsWith(b, end, kTrailer) ? SourceType::RcmWin95 : SourceType::Rcm25G;
    }
    // A time base of 0 cannot be played, and SMF divisions end at 0x7FFF;
    // the editors' usual 48 stands in.
    if (song.timeBase == 0 || song.timeBase > 0x7FFF) song.timeBase = 48;
    if (song.tempo == 0) song.tempo = 120;
    result.file = std::move(song);
    return result;
}

}  // namespace velmora::rcpcv
