// SPDX-License-Identifier: GPL-3.0-or-later
// The help windows of the help window program: one per file, opened on first use and reused
// after, deleted when asked to close them all or, at the latest, as the application ends.
#include "hhctrl/HelpWindows.h"

#include "hhctrl/HelpWindow.h"
#include "hhctrl/Text.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <map>
#include <string>

namespace educa::hhctrl {

namespace {

// The open windows by file (as an absolute path). Never destroyed: the unload guard below may
// still need it while the library's statics go away.
std::map<QString, QPointer<HelpWindow>>& Windows() {
  static auto* windows = new std::map<QString, QPointer<HelpWindow>>;
  return *windows;
}

bool postRoutineAdded = false;

void DeleteAllWindows() {
  auto windows = std::move(Windows());
  Windows().clear();
  for (auto& [file, window] : windows) delete window.data();
}

// Runs as the application object goes away, before the widgets' world does.
void DeleteWindowsAtExit() {
  postRoutineAdded = false;
  DeleteAllWindows();
}

// Removes the routine should the library be unloaded while the application lives on.
struct UnloadGuard {
  ~UnloadGuard() {
    if (!postRoutineAdded) return;
    qRemovePostRoutine(&DeleteWindowsAtExit);
    if (QCoreApplication::instance() != nullptr) DeleteAllWindows();
  }
} unloadGuard;

QString WindowKey(const QString& file) {
  const QFileInfo info(file);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

WindowHandle Handle(HelpWindow* window);

HelpWindow* WindowFor(const QString& file) {
  QPointer<HelpWindow>& slot = Windows()[WindowKey(file)];
  if (slot.isNull()) {
    slot = new HelpWindow(file);
    // A page of another file opens in that file's own window.
    QObject::connect(slot.data(), &HelpWindow::OtherFileWanted, [](const QString& path, const QString& page) {
      try {
        HelpWindow* other = WindowFor(path);
        if (other->EnsureOpen()) {
          if (page.isEmpty() || page == QLatin1String("/")) {
            other->ShowDefaultTopic();
          } else {
            other->ShowTopic(page.toStdString());
          }
        }
        Handle(other);
      } catch (...) {
        // No exception crosses the event loop; the link leads nowhere.
      }
    });
    if (!postRoutineAdded) {
      qAddPostRoutine(&DeleteWindowsAtExit);
      postRoutineAdded = true;
    }
  }
  return slot.data();
}

WindowHandle Handle(HelpWindow* window) {
  window->Present();
  return static_cast<WindowHandle>(window->winId());
}

std::string Utf8(const char* text) { return text == nullptr ? std::string() : BytesToUtf8(text); }

}  // namespace

WindowHandle RunCommand(const char* file, unsigned command, std::uintptr_t data) {
  // Windows need the application object, and its thread.
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (application == nullptr || QCoreApplication::closingDown()) return 0;
  if (QThread::currentThread() != application->thread()) return 0;

  if (command == hhctrl::HH_CLOSE_ALL) {
    DeleteAllWindows();
    return 0;
  }
  if (!hhctrl::IsShowCommand(command) || file == nullptr || *file == '\0') return 0;
  const std::string argument(file);

  // "F::/topic" names a page inside F; only HH_DISPLAY_TOPIC goes to it, the others take F.
  std::string topic;
  std::string fileName = argument;
  if (const std::size_t separator = argument.find("::"); separator != std::string::npos) {
    fileName = argument.substr(0, separator);
    topic = Utf8(argument.c_str() + separator + 2);
  }
  if (fileName.empty()) return 0;

  HelpWindow* window = WindowFor(QFile::decodeName(fileName.c_str()));
  const bool fresh = !window->ShowsSomething();
  if (!window->EnsureOpen()) return Handle(window);

  switch (command) {
    case hhctrl::HH_DISPLAY_TOPIC:
      if (topic.empty()) {
        window->ShowDefaultTopic();
      } else {
        window->ShowTopic(topic);
      }
      break;
    case hhctrl::HH_DISPLAY_TOC:
      window->ShowContentsTab();
      if (fresh) window->ShowDefaultTopic();
      break;
    case hhctrl::HH_DISPLAY_INDEX: {
      const auto* keyword = reinterpret_cast<const char*>(data);
      if (!window->LookUpKeyword(QString::fromStdString(Utf8(keyword))) && fresh) window->ShowDefaultTopic();
      break;
    }
    case hhctrl::HH_HELP_CONTEXT:
      window->ShowContext(static_cast<std::uint32_t>(data));
      break;
    default:
      break;
  }
  return Handle(window);
}

}  // namespace educa::hhctrl
