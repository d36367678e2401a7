#include "app/Program.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <array>
#include <filesystem>

#include "app/CtlWnd.h"
#include "app/ProgramIcon.h"
#include "app/QtMessageSink.h"
#include "app/WindowView.h"
#include "control/EffectPage.h"
#include "control/InstrumentMenu.h"
#include "control/InstrumentName.h"
#include "control/PartSwitch.h"
#include "display/ControlPanel.h"
#include "display/MainWnd.h"
#include "display/WindowCoupling.h"
#include "playback/Player.h"
#include "playback/RecomposerPlugin.h"

namespace velmora {

// The instrument labels as the part switch colours them, with the state
// they were last given: PartEnabled's shown twin.
struct PartLabelSync final : PartLabelView {
    explicit PartLabelSync(MainWnd& w) : wnd(w) { shownEnabled.fill(-1); }
    void setPartLabelColour(int index, uint32_t rgb) override {
        if (index < 0 || index >= kChannels) return;
        const bool muted = rgb != kPartLabelEnabled;
        wnd.setInstrumentLabelMuted(index, muted);
        shownEnabled[static_cast<size_t>(index + 1)] = muted ? 0 : -1;
    }
    MainWnd& wnd;
    PerChannel<int16_t> shownEnabled{};
    int32_t resetSeen = 0;
};

namespace {

int ButtonCode(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton: return kLeftButton;
        case Qt::RightButton: return kRightButton;
        case Qt::MiddleButton: return kMiddleButton;
        default: return 8;  // any other button solos, as the right one does
    }
}

void PumpEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace

Program::Program(ProgramDeps deps) : deps_(deps) {
    MessageSink* messages = deps_.messages;
    if (!messages) {
        ownMessages_ = std::make_unique<QtMessageSink>();
        messages = ownMessages_.get();
        deps_.messages = messages;
    }
    if (!deps_.loader) {
        ownLoader_ = MakeFileSongLoader(*messages);
        deps_.loader = ownLoader_.get();
    }
    view_ = std::make_unique<WindowView>();
    PlayerDeps pd{deps_.midiOut, deps_.clock, deps_.timer, *messages, *view_, *deps_.loader};
    recomposer_ = std::make_unique<PluginRecomposer>(*messages);
    pd.recomposer = recomposer_.get();
    pd.pumpEvents = PumpEvents;
    player_ = std::make_unique<Player>(std::move(pd));

    mainWnd_ = std::make_unique<MainWnd>(player_->channels(), player_->panel());
    // The display window has no close box and no task-bar entry: it lives
    // and goes with the control window.
    mainWnd_->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ctlWnd_ = std::make_unique<CtlWnd>(*player_, mainWnd_->shown());
    if (ownMessages_) ownMessages_->setOwner(ctlWnd_.get());
    mainWnd_->setControlPanel(ctlWnd_->CTLBase());
    view_->attach(player_.get(), mainWnd_.get(), ctlWnd_.get());
    view_->setFullExit([this] { QTimer::singleShot(0, this, &Program::RequestFullExit); });

    menuObj_ = std::make_unique<MenuObj>(
        [this](uint8_t s, uint8_t d1, uint8_t d2) { player_->DispatchEvent(s, d1, d2); });
    effectPage_ = new EffectPage(player_->live(), player_->channels(), [this] { player_->ResendEffects(); },
                                 mainWnd_->effectPage());
    effectPage_->move(0, 0);
    effectPage_->show();

    coupling_ = new WindowCoupling(ctlWnd_.get(), mainWnd_.get(), [this] { return windowsDocked(); });
    labelSync_ = std::make_unique<PartLabelSync>(*mainWnd_);
    labelTimer_ = new QTimer(this);
    labelTimer_->setInterval(100);
    connect(labelTimer_, &QTimer::timeout, this, &Program::SyncLiveLabels);
    wire();
}

Program::~Program() {
    Shutdown();
    // The pop-up and the windows go before the engine they point at.
    menuObj_.reset();
    ctlWnd_.reset();
    mainWnd_.reset();
    player_.reset();
}

void Program::wire() {
    MainWnd& w = *mainWnd_;
    w.setInstrumentNamer([](int program) { return QString::fromStdString(InstrumentName(program)); });
    w.setCtlSetWork(
        [this] {
            const PlayerState& s = player_->state();
            return Load(s.residentHidden) != -1 && Load(s.stopped) != -1;
        },
        [this] { player_->UpdateSliderKnob(); });
    w.setOpenSmfProcService([this] { player_->ServiceOpenSmfProc(); });

    connect(&w, &MainWnd::partSwitchPressed, this, [this](int index, Qt::MouseButton button) {
        // The releases of muted notes go straight out: past the part switch
        // (the channel is already muted) the dispatcher only sends them.
        PartSwitchTarget target{player_->channels(), player_->live().soloPart,
                                [this](uint8_t s, uint8_t d1, uint8_t d2) { player_->DispatchEvent(s, d1, d2); },
                                *labelSync_};
        PartSwitch(index, ButtonCode(button), target);
    });
    connect(&w, &MainWnd::instrumentLabelRightPressed, this,
            [this](int index, QPoint globalPos) { menuObj_->popupFor(index, globalPos); });
    connect(&w, &MainWnd::effectInfoChanged, effectPage_,
            [this](int field, int value) { effectPage_->showEffectValue(static_cast<EffectField>(field), value); });
    connect(effectPage_, &EffectPage::infoChannelChosen, &w, &MainWnd::setEffectInfoChannel);

    ctlWnd_->setCloseQuery([this] { return CtlUnloadQuery(); });
    ctlWnd_->setExitHandler([this] { Shutdown(); });
    ctlWnd_->setFullExitHandler([this] { RequestFullExit(); });
}

void Program::SyncLiveLabels() {
    ChannelState& ch = player_->channels();
    for (int c = 1; c <= kChannels; ++c) {
        const int16_t enabled = Load(ch.partEnabled[c]) == -1 ? int16_t{-1} : int16_t{0};
        if (enabled != labelSync_->shownEnabled[static_cast<size_t>(c)])
            labelSync_->setPartLabelColour(c - 1, enabled == -1 ? kPartLabelEnabled : kPartLabelMuted);
    }
    const int32_t resets = Load(ch.resetCount);
    if (resets != labelSync_->resetSeen) {
        labelSync_->resetSeen = resets;
        effectPage_->resetEffectValues();
    }
}

bool Program::windowsDocked() const {
    const QRect ctl = ctlWnd_->frameGeometry();
    const QRect main = mainWnd_->frameGeometry();
    return ctl.left() == main.left() && ctl.top() + ctl.height() == main.top();
}

void Program::dockMainWindow() {
    const QRect ctl = ctlWnd_->frameGeometry();
    mainWnd_->move(ctl.left(), ctl.top() + ctl.height());
}

void Program::Start(const std::string& songPath) {
    ctlWnd_->BuildPortMenu(deps_.midiOut.devices());
    // A first run's settings: the drawing period, the effect page's values
    // and its channel chooser.
    mainWnd_->setDrawPeriod(50);
    effectPage_->restoreFromValues();
    effectPage_->fillTrackChooser();

    BuildInstrumentMenu(*menuObj_);
    mainWnd_->InitDisplay();
    Store(player_->live().soloPart, kNoSolo);
    mainWnd_->LayoutStrips();

    ctlWnd_->move(0, 0);
    mainWnd_->show();
    ctlWnd_->show();
    PumpEvents();
    // Only now does the window system know the control window's frame; a
    // window manager may add its decorations a moment later, so the main
    // window is placed once more then.
    dockMainWindow();
    QTimer::singleShot(300, mainWnd_.get(), [this] {
        if (!shutDown_) dockMainWindow();
    });
    if (deps_.runDisplayTimers) {
        mainWnd_->startDisplayTimers();
        labelTimer_->start();
    }
    if (!songPath.empty()) PlayPath(songPath);
}

bool Program::PlayPath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    const std::filesystem::path p = ec ? std::filesystem::path(path) : full;
    PlayList& list = player_->playList();
    PlayListEntry& entry = list.entries[1];
    entry.fileName = p.filename().string();
    entry.folder = p.parent_path().string();
    entry.archive.clear();
    list.playCount.store(1, std::memory_order_relaxed);
    list.playIndex.store(1, std::memory_order_relaxed);
    return player_->PlayEntry(entry) == -1;
}

void Program::OpenCommandPaths(const QStringList& paths) {
    if (paths.isEmpty()) return;
    // A list of one song: the first path.
    PlayPath(paths.first().toStdString());
}

bool Program::residentHidden() const { return Load(player_->state().residentHidden) == -1; }

bool Program::CtlUnloadQuery() {
    if (shutDown_) return false;
    // The program runs on its own (RunsStandalone), so a plain exit leaves it resident.
    if (fullExit_ || sessionEnding_) return false;
    goResident();
    return true;
}

void Program::RequestFullExit() {
    if (shutDown_) return;
    fullExit_ = true;
    ctlWnd_->close();
}

void Program::goResident() {
    if (residentHidden()) return;
    // The display first, then the sequencer stops and the port is silenced,
    // and only then do pending window messages run.
    mainWnd_->stopDisplayTimers();
    labelTimer_->stop();
    ctlWnd_->mPosChgProc->stop();
    player_->Shutdown();
    PumpEvents();
    // Every window of the program: the two, and any dialog or list it has open.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->hide();
    PumpEvents();
    Store(player_->state().residentHidden, int16_t{-1});
    player_->state().sliderLeft = 2100;
    view_->setSliderKnob(2100);
    // The list is dropped; its menu entries stay as they are.
    player_->playList().playCount.store(0, std::memory_order_relaxed);
    showTray(true);
    emit residentChanged(true);
}

void Program::showWindows() {
    mainWnd_->show();
    ctlWnd_->show();
    ctlWnd_->raise();
    ctlWnd_->activateWindow();
}

void Program::HandOver(const QStringList& paths) {
    if (shutDown_) return;
    const bool wasResident = residentHidden();
    if (wasResident) {
        if (deps_.runDisplayTimers) {
            mainWnd_->startDisplayTimers();
            labelTimer_->start();
        }
    } else if (!mainWnd_->isActiveWindow() && !ctlWnd_->isActiveWindow()) {
        mainWnd_->raise();
        ctlWnd_->raise();
        ctlWnd_->activateWindow();
    }
    // A minimised control window keeps the main window hidden with it.
    if (ctlWnd_->isMinimized()) ctlWnd_->showNormal();
    PumpEvents();
    if (!paths.isEmpty()) {
        if (wasResident) showWindows();
        OpenCommandPaths(paths);
    } else if (wasResident) {
        player_->ClearSong();
        mainWnd_->LayoutStrips();
        showWindows();
    }
    Store(player_->state().residentHidden, int16_t{0});
    if (wasResident) {
        showTray(false);
        emit residentChanged(false);
    }
}

void Program::showTray(bool show) {
    if (!deps_.trayIcon) return;
    if (!tray_) {
        if (!show || !QSystemTrayIcon::isSystemTrayAvailable()) return;
        tray_ = new QSystemTrayIcon(ProgramIcon(), this);
        tray_->setToolTip(QStringLiteral("Velmora"));
        auto* menu = new QMenu(ctlWnd_.get());
        connect(menu->addAction(QStringLiteral("Velmora を表示")), &QAction::triggered, this, [this] { HandOver({}); });
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("完全終了")), &QAction::triggered, this, &Program::RequestFullExit);
        tray_->setContextMenu(menu);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) HandOver({});
        });
    }
    tray_->setVisible(show);
}

void Program::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    if (tray_) tray_->hide();
    // The display first, so nothing draws from tables the reset is changing;
    // then the sequencer stops and the port is silenced and closed.
    mainWnd_->stopDisplayTimers();
    mainWnd_->setDisplayHalt(true);
    labelTimer_->stop();
    coupling_->setClosing(true);
    ctlWnd_->mPosChgProc->stop();
    player_->Shutdown();
    mainWnd_->hide();
    ctlWnd_->hide();
    emit finished();
}

}  // namespace velmora
