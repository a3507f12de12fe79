// The demo window's widgets written directly in Qt, for the baselines of the
// launch benchmarks: the same 31 widgets at the same places (window, three
// bands, three toolbar frames, twenty tool buttons with the same theme
// icons, three combo boxes with the same lists, one push button).
#pragma once

#include <QFrame>
#include <QWidget>
#include <array>

struct TBareDemo {
  QWidget *Window = nullptr;          // top-level, titled "Demo Form"; not shown yet
  std::array<QFrame *, 3> Toolbars{}; // top, left, bottom
};

// Builds the window, hidden; the caller owns it.
TBareDemo BuildBareDemo();

// Names the icon theme a desktop with the freedesktop icons gives a program
// when the session names none (a bare X server with a minimal window
// manager), so that the tool buttons get the same pictures the demo's do.
void UseBareIconTheme();
