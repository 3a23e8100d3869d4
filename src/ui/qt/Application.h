// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: title, help file, the help entry points and the default error display.
#pragma once

#include "help/HelpSystem.h"
#include "ui/form/HandlerGuard.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTranslator>

#include <cstdint>
#include <exception>
#include <utility>

namespace educa::ui {

// Help commands of the application's help entry point.
using help::kHelpContents;
using help::kHelpContext;
using help::kHelpQuit;

class Application : public QApplication {
  Q_OBJECT

 public:
  // The toolkit is given the program's name alone (argv[0]): every parameter belongs to the
  // program, which reads them from the process's own command line (platform/CommandLine),
  // so that a host's action word such as "-platform" or "-reverse" never reaches the toolkit.
  Application(int& argc, char** argv);
  ~Application() override;

  // The caption of the error boxes and of the task bar entry.
  QString Title() const { return title_; }
  void SetTitle(const QString& title);

  // The help file, a bare file name: the help viewer works out where it lies.
  QString HelpFile() const { return helpFile_; }
  void SetHelpFile(const QString& file) { helpFile_ = file; }
  // The help file requests name: the application's (the window names none of its own).
  QString CurrentHelpFile() const { return helpFile_; }

  // The help entry points: every help request of the program goes through these two, to the
  // help system. They answer whether a help viewer took the request.
  bool HelpContext(int context);
  bool HelpCommand(unsigned command, std::intptr_t data);

  // The default error display: a box with the error's text, the title as caption, an error
  // icon and one OK button. A "." is added when the text's last character sorts after ".".
  void ShowException(const std::exception& error);
  // The same for an exception that is no std::exception, which carries no text.
  void ShowUnknownException();
  static QString ErrorText(const QString& message);

  // A modal box with the title as caption and one OK button; Ctrl+C copies its text.
  void ShowMessageBox(QMessageBox::Icon icon, const QString& text);

  // Runs a handler through RunGuarded (ui/form/HandlerGuard.h), errors shown by this object.
  template <typename Handler>
  bool Guard(Handler&& handler) {
    return RunGuarded(std::forward<Handler>(handler), *this);
  }

  // The last safety net: an exception that escapes an event handler ends up here.
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QTranslator translator_;
  QString title_;
  QString helpFile_;
};

// The running application object.
Application* App();

}  // namespace educa::ui
