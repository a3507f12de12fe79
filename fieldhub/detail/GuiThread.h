// Where fieldhub's windows live. A host need not be a Qt program: when the
// process has no QApplication, the library starts its own GUI thread (a
// std::thread, since a QThread leaves boxes black and dead on xcb) holding one.
// The thread is never joined: when its loop ends it parks for good, because
// joining let exit handlers destroy Qt objects of a dead thread.
//
// A host that is a Qt program must not block its GUI thread while another of
// its threads may be inside a debug-mode call: that call waits for its
// message box, and the box needs the GUI thread, so both would wait forever.
#pragma once

#ifndef LP_BUILDING_FIELDHUB
#error "detail/ headers are internal to fieldhub; use its public headers"
#endif

#include <functional>
#include <string>

namespace fieldhub::detail {

// Runs `fn` on the GUI thread and returns true when it has run, directly when
// called there, else by posting it to the GUI loop and waiting. Starts the
// GUI thread on first use if needed. Returns false without running `fn` when
// no GUI can be had: the host is a Qt program without widgets, there is no
// display that answers (then says so once on standard error), or the GUI loop
// has ended (a call waiting when it ends returns false too, never hangs).
bool RunOnGuiThread(const std::function<void()> &fn);

// The Qt platform to use and whether its display answers, from the
// environment as Qt reads it: QT_QPA_PLATFORM, else DISPLAY (xcb), else
// WAYLAND_DISPLAY (wayland). xcb is asked for a connection, wayland's socket
// is connected to; other platforms (offscreen, ...) are taken as they are.
// False with WHY set when there is nothing to show windows on.
bool FindDisplay(std::string &platform, std::string &why);

} // namespace fieldhub::detail
