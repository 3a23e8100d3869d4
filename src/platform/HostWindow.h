// SPDX-License-Identifier: GPL-3.0-or-later
// The host's window that the program docks into, named by its native handle.
#pragma once

#include "platform/HandleText.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QWindow>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace educa::platform {

// One window of another process, as a parent for ours. Docking into a window of another
// process needs X11; other display servers (Wayland) cannot parent to a foreign window.
class HostWindow : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  explicit HostWindow(std::uint32_t handle, QObject* parent = nullptr);
  ~HostWindow() override;

  // Whether the display server lets a window of ours live inside a window of another process.
  static bool DockingSupported();

  std::uint32_t Handle() const { return handle_; }

  // Whether the handle names a window that exists now.
  bool Exists() const;

  // Makes `window` a child of the host window, drawn inside its client area, and starts
  // watching the host so that its end is reported by HostGone.
  void Adopt(QWindow* window);

  // Gives the keyboard focus to `window`, one of ours inside the host window and on screen: no
  // window manager does that for a window inside another program's window. The focus goes
  // back to the host window when ours goes.
  void GiveKeyboardFocus(QWindow* window) const;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 signals:
  // The host window was destroyed while we were inside it.
  void HostGone();

 private:
  std::uint32_t handle_;
  QWindow* foreign_ = nullptr;
  bool watching_ = false;
};

}  // namespace educa::platform
