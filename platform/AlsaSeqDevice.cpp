#include "platform/AlsaSeqDevice.h"

#include "platform/PortWriter.h"
#include "platform/ShortMessage.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace velmora {

namespace {

constexpr const char* kSeqDevice = "/dev/snd/seq";
constexpr const char* kClientName = "Velmora";

constexpr int kFullRetries = 5;
constexpr int kFullWaitMs = 20;

bool HaveSequencer() { return access(kSeqDevice, R_OK | W_OK) == 0; }

// A destination that has gone answers a direct write with one of these.
bool IsGoneError(int err) { return err == -ENOENT || err == -ENXIO || err == -ENODEV || err == -EPERM; }

class AlsaSeqPort final : public MidiOutPort {
public:
    AlsaSeqPort(const AlsaPortAddress& dest, PortNoticeRelay& notices) : dest_(dest), notices_(notices) {}

    ~AlsaSeqPort() override {
        // The writer delivers what is still queued (the close's reset) before it ends.
        writer_.stop();
        if (seq_) snd_seq_close(seq_);
    }

    bool open() {
        // Non-blocking: a destination that stops reading must not hold the
        // writer (and with it the close) for ever.
        if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
            seq_ = nullptr;
            return false;
        }
        snd_seq_set_client_name(seq_, kClientName);
        // Writable only so that the announcements reach us; never listed as
        // a destination (no subscription for writing, not exported).
        port_ = snd_seq_create_simple_port(seq_, kClientName,
                                           SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (port_ < 0) return false;
        snd_seq_port_info_t* info = nullptr;
        snd_seq_port_info_alloca(&info);
        if (snd_seq_get_any_port_info(seq_, dest_.client, dest_.port, info) < 0) return false;
        snd_seq_connect_from(seq_, port_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        const int seqFds = snd_seq_poll_descriptors_count(seq_, POLLIN);
        std::vector<pollfd> fds(static_cast<size_t>(std::max(0, seqFds)));
        if (seqFds > 0) snd_seq_poll_descriptors(seq_, fds.data(), static_cast<unsigned>(seqFds), POLLIN);
        return writer_.start([this](MidiMessageKind kind, std::span<const uint8_t> bytes) { deliver(kind, bytes); },
                             [this] { readAnnouncements(); }, std::move(fds));
    }

    void send(uint8_t status, uint8_t data1, uint8_t data2) override {
        const uint8_t bytes[3] = {status, data1, data2};
        const int n = ShortMessageLength(status);
        if (n > 0) writer_.push(MidiMessageKind::Short, {bytes, static_cast<size_t>(n)});
    }
    void sendLong(std::span<const uint8_t> bytes) override { writer_.push(MidiMessageKind::Long, bytes); }
    void reset() override { writer_.push(MidiMessageKind::Reset, {}); }
    uint64_t dropped() const override { return writer_.dropped() + undelivered_.load(std::memory_order_relaxed); }

private:
    // Writer thread from here on.
    void readAnnouncements() {
        while (snd_seq_event_input_pending(seq_, 1) > 0) {
            snd_seq_event_t* ev = nullptr;
            if (snd_seq_event_input(seq_, &ev) < 0 || !ev) break;
            const bool portGone = ev->type == SND_SEQ_EVENT_PORT_EXIT && ev->data.addr.client == dest_.client &&
                                  ev->data.addr.port == dest_.port;
            const bool clientGone = ev->type == SND_SEQ_EVENT_CLIENT_EXIT && ev->data.addr.client == dest_.client;
            if (portGone || clientGone) markLost();
        }
    }

    void markLost() {
        if (lost_) return;
        lost_ = true;
        notices_.raise(PortNotice::Lost);
    }

    void deliver(MidiMessageKind kind, std::span<const uint8_t> b) {
        if (lost_) {
            undelivered_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        if (kind == MidiMessageKind::Reset) {
            // Pedals up and all notes off on every channel.
            for (uint8_t c = 0; c < 16; ++c) {
                for (uint8_t controller : {uint8_t{64}, uint8_t{66}, uint8_t{123}}) {
                    const uint8_t msg[3] = {uint8_t(0xB0 | c), controller, 0};
                    deliver(MidiMessageKind::Short, msg);
                }
            }
            return;
        }
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        if (kind == MidiMessageKind::Long) {
            snd_seq_ev_set_sysex(&ev, static_cast<unsigned>(b.size()), const_cast<uint8_t*>(b.data()));
        } else if (!encodeShort(b, ev)) {
            return;
        }
        snd_seq_ev_set_source(&ev, port_);
        snd_seq_ev_set_dest(&ev, dest_.client, dest_.port);
        snd_seq_ev_set_direct(&ev);
        const int err = writeEvent(ev);
        if (err < 0) undelivered_.fetch_add(1, std::memory_order_relaxed);
        if (err < 0 && IsGoneError(err)) markLost();
        if (kind == MidiMessageKind::Long && !lost_) notices_.raise(PortNotice::LongDone);
    }

    // A full output pool (the destination is slow) gets a little time to
    // drain; after that the message is dropped rather than waited for.
    int writeEvent(snd_seq_event_t& ev) {
        int err = snd_seq_event_output_direct(seq_, &ev);
        for (int attempt = 0; err == -EAGAIN && attempt < kFullRetries && !writer_.stopping(); ++attempt) {
            pollfd fds[4];
            const int n = snd_seq_poll_descriptors(seq_, fds, 4, POLLOUT);
            poll(fds, static_cast<nfds_t>(std::max(0, n)), kFullWaitMs);
            err = snd_seq_event_output_direct(seq_, &ev);
        }
        return err;
    }

    static bool encodeShort(std::span<const uint8_t> b, snd_seq_event_t& ev) {
        const uint8_t s = b[0];
        const int ch = s & 0x0F;
        const int d1 = b.size() > 1 ? b[1] & 0x7F : 0;
        const int d2 = b.size() > 2 ? b[2] & 0x7F : 0;
        switch (s & 0xF0) {
        case 0x80: snd_seq_ev_set_noteoff(&ev, ch, d1, d2); return true;
        case 0x90: snd_seq_ev_set_noteon(&ev, ch, d1, d2); return true;
        case 0xA0: snd_seq_ev_set_keypress(&ev, ch, d1, d2); return true;
        case 0xB0: snd_seq_ev_set_controller(&ev, ch, d1, d2); return true;
        case 0xC0: snd_seq_ev_set_pgmchange(&ev, ch, d1); return true;
        case 0xD0: snd_seq_ev_set_chanpress(&ev, ch, d1); return true;
        case 0xE0: snd_seq_ev_set_pitchbend(&ev, ch, (d1 | (d2 << 7)) - 8192); return true;
        default: return false;  // system common and real-time bytes are not sent to a port
        }
    }

    AlsaPortAddress dest_;
    PortNoticeRelay& notices_;
    snd_seq_t* seq_ = nullptr;
    int port_ = -1;
    PortWriter writer_;
    bool lost_ = false;  // writer thread only
    std::atomic<uint64_t> undelivered_{0};
};

}  // namespace

std::vector<AlsaPortAddress> ListAlsaOutputPorts() {
    std::vector<AlsaPortAddress> ports;
    if (!HaveSequencer()) return ports;
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0) return ports;
    const int self = snd_seq_client_id(seq);
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        const int c = snd_seq_client_info_get_client(client);
        if (c == self || c == SND_SEQ_CLIENT_SYSTEM) continue;
        snd_seq_port_info_set_client(port, c);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(port);
            const unsigned wanted = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
            if ((caps & wanted) != wanted || (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) continue;
            ports.push_back({c, snd_seq_port_info_get_port(port), snd_seq_client_info_get_name(client),
                             snd_seq_port_info_get_name(port)});
        }
    }
    snd_seq_close(seq);
    return ports;
}

std::string AlsaDeviceName(const AlsaPortAddress& a) {
    return "ALSA: " + std::to_string(a.client) + ":" + std::to_string(a.port) + " " + a.portName;
}

std::unique_ptr<MidiOutPort> AlsaSeqDevice::open(PortNoticeRelay& notices) {
    if (!HaveSequencer()) return nullptr;
    auto port = std::make_unique<AlsaSeqPort>(address_, notices);
    if (!port->open()) return nullptr;
    return port;
}

}  // namespace velmora
