// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: title, help file, the help entry points and the default error display.
#include "ui/qt/Application.h"

#include "base/ErrorText.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QShortcut>

#include <stdexcept>

namespace educa::ui {

namespace {

// The command line the toolkit sees: the program's name and nothing after it. The toolkit
// keeps both for the application object's whole life.
int toolkitArgc = 1;
char* toolkitArgv[] = {nullptr, nullptr};

char** ToolkitArguments(int argc, char** argv) {
  static char fallbackName[] = "TransVeloraEDUCA";
  toolkitArgv[0] = argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName;
  return toolkitArgv;
}

// The program's icon, each size drawn for itself (packaging/icon/), built into the program.
QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48})
    icon.addFile(QStringLiteral(":/icon/TransVeloraEDUCA-%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(toolkitArgc, ToolkitArguments(argc, argv)) {
  // The program speaks Spanish whatever the desktop's language: so do the toolkit's own
  // dialogs and buttons, where the translation is installed.
  if (translator_.load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installTranslator(&translator_);
  help::SetCurrentHelpFileSource([this] { return CurrentHelpFile().toStdString(); });
  // Every window of the program wears it, for the task bar and the window switcher.
  setWindowIcon(ProgramIcon());
}

Application::~Application() { help::SetCurrentHelpFileSource(nullptr); }

void Application::SetTitle(const QString& title) {
  title_ = title;
  // The name the desktop groups our windows under. The display name is left alone: the
  // toolkit would add it to every window caption.
  setApplicationName(title);
}

bool Application::HelpContext(int context) {
  return help::GetHelpSystem()->ContextHelp(context, CurrentHelpFile().toStdString());
}

bool Application::HelpCommand(unsigned command, std::intptr_t data) {
  // The request goes out with the handle of the window it comes from.
  const QWidget* window = activeWindow();
  const help::WindowHandle handle = window ? static_cast<help::WindowHandle>(window->winId()) : 0;
  return help::GetHelpSystem()->RawHelpCommand(handle, CurrentHelpFile().toStdString(), command, data);
}

QString Application::ErrorText(const QString& message) {
  return QString::fromStdString(educa::ErrorText(message.toStdString()));
}

void Application::ShowException(const std::exception& error) {
  ShowMessageBox(QMessageBox::Critical, ErrorText(QString::fromUtf8(error.what())));
}

void Application::ShowMessageBox(QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, title_, text, QMessageBox::Ok);
  // Ctrl+C copies the box, as on Windows, so that a user can paste the message to support.
  const QString rule = QStringLiteral("---------------------------\n");
  QShortcut copy(QKeySequence::Copy, &box);
  QObject::connect(&copy, &QShortcut::activated, &box, [&] {
    QGuiApplication::clipboard()->setText(rule + title_ + u'\n' + rule + text + u'\n' + rule +
                                          box.button(QMessageBox::Ok)->text().remove(u'&') + u'\n' + rule);
  });
  box.exec();
}

void Application::ShowUnknownException() { ShowException(std::runtime_error("Error desconocido")); }

bool Application::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  Guard([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

Application* App() { return qobject_cast<Application*>(QCoreApplication::instance()); }

}  // namespace educa::ui
