#pragma once
// One QApplication for the widget tests (offscreen platform).

namespace velmora::test {
void EnsureQtApp();
}
