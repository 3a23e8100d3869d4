// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the toolkit will find a display to open, asked before it tries.
#include "platform/DisplayProbe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace educa::platform {

namespace {

const char* Variable(const char* name) { return std::getenv(name); }

bool NonEmpty(const char* value) { return value != nullptr && *value != '\0'; }

// The platforms the toolkit tries, in its order, each without its own options (":..."): the
// list in QT_QPA_PLATFORM when set; otherwise Wayland in a Wayland session, then X11 (the
// build's default).
std::vector<std::string> Platforms() {
  std::vector<std::string> platforms;
  if (const char* chosen = Variable("QT_QPA_PLATFORM"); NonEmpty(chosen)) {
    std::string_view rest = chosen;
    while (!rest.empty()) {
      const std::size_t end = std::min(rest.find(';'), rest.size());
      const std::string_view entry = rest.substr(0, end);
      platforms.emplace_back(entry.substr(0, std::min(entry.find(':'), entry.size())));
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return platforms;
  }
  const char* session = Variable("XDG_SESSION_TYPE");
  if (Variable("WAYLAND_DISPLAY") != nullptr || (session != nullptr && std::strcmp(session, "wayland") == 0))
    platforms.emplace_back("wayland");
  platforms.emplace_back("xcb");
  return platforms;
}

// Why the X display in DISPLAY cannot be opened, or empty when it can; then `connection` is
// left open on it.
std::string X11Problem(xcb_connection_t*& connection) {
  const char* display = Variable("DISPLAY");
  if (!NonEmpty(display)) {
    return "no hay pantalla gráfica (DISPLAY no está definida).\n"
           "Ejecútelo dentro de un escritorio, o con un servidor X virtual: "
           "xvfb-run -a TransVeloraEDUCA\n";
  }
  int screen = 0;
  connection = xcb_connect(display, &screen);
  int error = xcb_connection_has_error(connection);
  // The connection does not check the screen number; the toolkit does, and gives up.
  if (error == 0 && screen >= xcb_setup_roots_length(xcb_get_setup(connection))) error = XCB_CONN_CLOSED_INVALID_SCREEN;
  if (error == 0) return {};
  xcb_disconnect(connection);
  connection = nullptr;
  std::string why;
  switch (error) {
    case XCB_CONN_CLOSED_PARSE_ERR:
      why = "el nombre de la pantalla no es válido";
      break;
    case XCB_CONN_CLOSED_INVALID_SCREEN:
      why = "el servidor X no tiene esa pantalla";
      break;
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
      why = "no hay memoria suficiente";
      break;
    default:
      why = "no responde ningún servidor X, o el servidor no admite la conexión";
      break;
  }
  return "no se puede abrir la pantalla " + std::string(display) + ": " + why + ".\n";
}

// Why no Wayland compositor answers where the Wayland client library would look for one (a
// socket handed over in WAYLAND_SOCKET, else WAYLAND_DISPLAY or "wayland-0", under
// XDG_RUNTIME_DIR unless it is a full path), or empty when one does.
std::string WaylandProblem() {
  if (Variable("WAYLAND_SOCKET") != nullptr) return {};
  const char* named = Variable("WAYLAND_DISPLAY");
  const std::string name = NonEmpty(named) ? named : "wayland-0";
  std::string path = name;
  if (name.front() != '/') {
    const char* runtime = Variable("XDG_RUNTIME_DIR");
    if (!NonEmpty(runtime))
      return "no se puede abrir la pantalla Wayland " + name + ": XDG_RUNTIME_DIR no está definida.\n";
    path = std::string(runtime) + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  bool answers = false;
  if (path.size() < sizeof address.sun_path) {
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket >= 0) {
      answers = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      ::close(socket);
    }
  }
  if (answers) return {};
  return "no se puede abrir la pantalla Wayland " + name + ": no responde ningún compositor Wayland.\n";
}

}  // namespace

DisplayProbe::DisplayProbe() {
  for (const std::string& platform : Platforms()) {
    std::string problem;
    if (platform == "xcb")
      problem = X11Problem(x11_);
    else if (platform.starts_with("wayland"))
      problem = WaylandProblem();
    if (problem.empty()) {
      problem_.clear();
      return;
    }
    if (problem_.find(problem) == std::string::npos) problem_ += "TransVeloraEDUCA: " + problem;
  }
}

DisplayProbe::~DisplayProbe() { Release(); }

void DisplayProbe::Release() {
  if (x11_ != nullptr) xcb_disconnect(x11_);
  x11_ = nullptr;
}

}  // namespace educa::platform
