// Where fieldhub's windows live. A host need not be a Qt program: when the
// process has no QApplication, the library starts its own GUI thread (a
// std::thread, since a QThread leaves boxes black and dead on xcb) holding one.
// The thread is never joined: when its loop ends it parks for good, because
// joining let exit handlers destroy Qt objects of a dead thread.
#pragma once

#include <functional>

namespace fieldhub::detail {

// Runs `fn` on the GUI thread and returns when it has finished: directly when
// called there, else through a blocking queued call. Starts the GUI thread on
// first use if needed. Returns false without running `fn` when no GUI can be
// had (the host is a non-widget Qt program, or there is no display: none of
// DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM is set).
bool RunOnGuiThread(const std::function<void()> &fn);

} // namespace fieldhub::detail
