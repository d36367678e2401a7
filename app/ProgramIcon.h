#pragma once
// The program's icon: the SVG that the desktop shows (installed into the
// hicolor theme, and written beside the desktop entry at start-up), and the
// same picture painted for the windows and the tray, which need no SVG support.
//
// UI thread only.

#include <QByteArray>
#include <QIcon>

namespace velmora {

QByteArray ProgramIconSvg();
QIcon ProgramIcon();

}  // namespace velmora
