// SPDX-License-Identifier: GPL-3.0-or-later
// The host's window that the program docks into, named by its native handle.
#include "platform/HostWindow.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

#include <xcb/xcb.h>

namespace educa::platform {

namespace {

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

}  // namespace

HostWindow::HostWindow(std::uint32_t handle, QObject* parent) : QObject(parent), handle_(handle) {}

HostWindow::~HostWindow() {
  if (watching_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool HostWindow::DockingSupported() {
  return QGuiApplication::platformName() == QLatin1String("xcb") && Connection() != nullptr;
}

bool HostWindow::Exists() const {
  xcb_connection_t* connection = Connection();
  if (!connection) return false;
  xcb_generic_error_t* error = nullptr;
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, handle_), &error);
  const bool exists = reply != nullptr && error == nullptr;
  std::free(reply);
  std::free(error);
  return exists;
}

void HostWindow::Adopt(QWindow* window) {
  xcb_connection_t* connection = Connection();
  // Hear of the host's destruction: add structure events to whatever we already asked of it.
  if (connection) {
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, handle_), nullptr);
    if (reply) {
      const std::uint32_t mask = reply->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
      xcb_change_window_attributes(connection, handle_, XCB_CW_EVENT_MASK, &mask);
      xcb_flush(connection);
      std::free(reply);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    watching_ = true;
  }
  // The foreign window stays alive as long as the process: our window lives inside it.
  foreign_ = QWindow::fromWinId(static_cast<WId>(handle_));
  window->setParent(foreign_);
}

void HostWindow::GiveKeyboardFocus(QWindow* window) const {
  xcb_connection_t* connection = Connection();
  if (!connection || !window) return;
  // Checked, so that a window not (or no longer) on screen is no error for the toolkit to log.
  const xcb_void_cookie_t cookie = xcb_set_input_focus_checked(
      connection, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window->winId()), XCB_CURRENT_TIME);
  std::free(xcb_request_check(connection, cookie));
}

bool HostWindow::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7F) == XCB_DESTROY_NOTIFY) {
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    if (destroyed->window == handle_) emit HostGone();
  }
  return false;
}

}  // namespace educa::platform
