// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the Plenhora host: it opens a real window, starts the program with an action
// word and that window's handle, reports where the program's window docked and how it ended.
//
//   plenhora_host PROGRAM ACTION [--handle TEXT] [--destroy-after-dock] [--no-dock]
//
// Lines on stdout, for the test that drives it:
//   host 0x<id>                      the host window, mapped
//   docked 0x<id> X Y W H BORDER MS  a window of the program became a viewable child of the
//                                    host, MS milliseconds after the program was started
//   destroyed                        the host window was destroyed (--destroy-after-dock)
//   exited CODE                      the program ended with CODE (or "signalled N")
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The first child window of `parent`, or 0.
xcb_window_t FirstChild(xcb_connection_t* connection, xcb_window_t parent) {
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr);
  if (!tree) return 0;
  xcb_window_t child = 0;
  if (xcb_query_tree_children_length(tree) > 0) child = xcb_query_tree_children(tree)[0];
  std::free(tree);
  return child;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "uso: plenhora_host PROGRAMA ACCION [--handle TEXTO] [--destroy-after-dock]\n");
    return 2;
  }
  const char* program = argv[1];
  const char* action = argv[2];
  std::string handle;
  bool destroyAfterDock = false;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--handle") == 0 && i + 1 < argc)
      handle = argv[++i];
    else if (std::strcmp(argv[i], "--destroy-after-dock") == 0)
      destroyAfterDock = true;
  }

  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "plenhora_host: no X display\n");
    return 2;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_window_t host = xcb_generate_id(connection);
  const std::uint32_t values[] = {0x808080u};
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, host, screen->root, 0, 0, 1100, 800, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, host, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 8, "Plenhora");
  xcb_map_window(connection, host);
  xcb_flush(connection);
  char id[32];
  std::snprintf(id, sizeof id, "%X", host);
  if (handle.empty()) handle = id;
  Say("host 0x" + std::string(id));

  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execl(program, program, action, handle.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  const auto deadline = Clock::now() + std::chrono::seconds(60);
  bool docked = false;
  int status = 0;
  for (;;) {
    if (waitpid(child, &status, WNOHANG) == child) break;
    if (Clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      Say("timeout");
      return 3;
    }
    if (!docked) {
      if (const xcb_window_t window = FirstChild(connection, host)) {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
        if (geometry && attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
          const auto elapsed = std::chrono::duration<double, std::milli>(Clock::now() - started);
          char line[160];
          std::snprintf(line, sizeof line, "docked 0x%X %d %d %d %d %d %.1f", window, geometry->x, geometry->y,
                        geometry->width, geometry->height, geometry->border_width, elapsed.count());
          Say(line);
          docked = true;
          if (destroyAfterDock) {
            xcb_destroy_window(connection, host);
            xcb_flush(connection);
            Say("destroyed");
          }
        }
        std::free(geometry);
        std::free(attributes);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(docked ? 20 : 1));
  }
  if (WIFEXITED(status))
    Say("exited " + std::to_string(WEXITSTATUS(status)));
  else
    Say("signalled " + std::to_string(WTERMSIG(status)));
  xcb_disconnect(connection);
  return 0;
}
