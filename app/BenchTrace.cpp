#include "app/BenchTrace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "platform/MidiOut.h"

namespace velmora {

namespace {

void Stamp(int fd, const char* what) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%s %lld\n", what,
                                static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    // A full pipe loses the stamp; the benchmark reads as it goes.
    if (n > 0) [[maybe_unused]] const ssize_t written = write(fd, line, static_cast<size_t>(n));
}

class NoteStampPort final : public MidiOutPort {
public:
    explicit NoteStampPort(int fd) : fd_(fd) {}
    void send(uint8_t status, uint8_t, uint8_t data2) override {
        if ((status & 0xF0) == 0x90 && data2 != 0) Stamp(fd_, "note");
    }
    void sendLong(std::span<const uint8_t>) override {}
    void reset() override {}

private:
    int fd_;
};

class ShownStamp final : public QObject {
public:
    // Any widget's paint counts for the window it sits in.
    ShownStamp(QWidget* a, QWidget* b, int fd) : QObject(a), a_(a), b_(b), fd_(fd) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || done_ || !watched->isWidgetType()) return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        if (window == a_) aPainted_ = true;
        if (window == b_) bPainted_ = true;
        if (aPainted_ && bPainted_) {
            done_ = true;
            Stamp(fd_, "shown");
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return false;
    }

private:
    QWidget* a_;
    QWidget* b_;
    int fd_;
    bool aPainted_ = false, bPainted_ = false, done_ = false;
};

}  // namespace

int BenchTraceFd() {
    const char* v = std::getenv("VELMORA_TRACE_FD");
    if (!v || !*v) return -1;
    char* end = nullptr;
    const long fd = std::strtol(v, &end, 10);
    if (*end != '\0' || fd < 0 || fcntl(static_cast<int>(fd), F_GETFD) < 0) return -1;
    fcntl(static_cast<int>(fd), F_SETFL, fcntl(static_cast<int>(fd), F_GETFL) | O_NONBLOCK);
    return static_cast<int>(fd);
}

std::unique_ptr<MidiOutPort> MakeNoteStampPort(int fd) { return std::make_unique<NoteStampPort>(fd); }

void StampWhenShown(QWidget* first, QWidget* second, int fd) { new ShownStamp(first, second, fd); }

}  // namespace velmora
