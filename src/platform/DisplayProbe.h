// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the toolkit will find a display to open, asked before it tries: the toolkit aborts
// the process (with a core dump and an English message) when none of its platforms starts.
#pragma once

#include <string>

struct xcb_connection_t;

namespace educa::platform {

// A look at the displays the toolkit will try, in its own order (QT_QPA_PLATFORM's list, or
// Wayland in a Wayland session and then X11), made before it tries them. X11 and Wayland
// displays are opened for real; any other platform (offscreen, VNC, ...) is left to the
// toolkit.
class DisplayProbe {
 public:
  DisplayProbe();
  ~DisplayProbe();
  DisplayProbe(const DisplayProbe&) = delete;
  DisplayProbe& operator=(const DisplayProbe&) = delete;

  // Empty when the toolkit can start on one of its platforms. Otherwise the Spanish message
  // that says why not, for each platform tried, its lines ended by "\n".
  const std::string& Problem() const { return problem_; }

  // Lets go of the X display the probe opened; to be called once the toolkit holds its own
  // connection. An X server resets itself when its last client leaves, and turns new clients
  // away while it does: the probe's connection must not be the last one before the toolkit's.
  void Release();

 private:
  xcb_connection_t* x11_ = nullptr;
  std::string problem_;
};

}  // namespace educa::platform
