// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: title, help file, the help entry points and the default error display.
#include "ui/Application.h"

#include <QMessageBox>

#include <stdexcept>

namespace ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

void Application::SetTitle(const QString& title) {
  title_ = title;
  // The name the desktop groups our windows under. The display name is left alone: the
  // toolkit would add it to every window caption.
  setApplicationName(title);
}

bool Application::HelpContext(int) { return false; }

bool Application::HelpCommand(unsigned, std::intptr_t) { return false; }

QString Application::ErrorText(const QString& message) {
  if (!message.isEmpty() && message.back() > QChar(u'.')) return message + u'.';
  return message;
}

void Application::ShowException(const std::exception& error) {
  QMessageBox box(QMessageBox::Critical, title_, ErrorText(QString::fromUtf8(error.what())),
                  QMessageBox::Ok);
  box.exec();
}

void Application::ShowUnknownException() {
  ShowException(std::runtime_error("Error desconocido"));
}

bool Application::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  Guard([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

Application* App() { return qobject_cast<Application*>(QCoreApplication::instance()); }

}  // namespace ui
