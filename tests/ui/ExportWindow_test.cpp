// SPDX-License-Identifier: GPL-3.0-or-later
// The export run from the window: the real save dialog filled in, the real message boxes
// answered, the real tables read from the program folder and the document written.
#include "ui/qt/Application.h"
#include "ui/qt/MainForm.h"

#include "platform/ProgramFolder.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = SCHOOL_FIXTURES;

// Answers the modal windows of a run, one after another, as a user would: each step waits
// for its kind of window to come up, reads it and acts on it.
class User : public QObject {
 public:
  using Step = std::function<bool(QWidget*)>;  // true when the window was the step's

  User() {
    connect(&timer_, &QTimer::timeout, this, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || steps_.empty() || modal == last_) return;
      if (steps_.front()(modal)) {
        last_ = modal;
        steps_.pop_front();
      }
    });
    timer_.start(20);
  }

  // Types a path into the save dialog and presses Enter; an empty path cancels it.
  void Saves(const QString& path) {
    steps_.push_back([this, path](QWidget* widget) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      if (!dialog) return false;
      dialogTitle = dialog->windowTitle();
      if (path.isEmpty()) {
        dialog->reject();
        return true;
      }
      // Pasted rather than typed: typing opens the completer, which would take the Enter.
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      name->setText(path);
      QTest::keyClick(name, Qt::Key_Return);
      return true;
    });
  }

  // Reads a message box and presses its OK button.
  void Confirms() {
    steps_.push_back([this](QWidget* widget) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (!box) return false;
      messages << box->text();
      box->button(QMessageBox::Ok)->click();
      return true;
    });
  }

  bool Done() const { return steps_.empty(); }

  QString dialogTitle;
  QStringList messages;

 private:
  QTimer timer_;
  std::deque<Step> steps_;
  QPointer<QWidget> last_;  // the window answered last, until it is gone
};

}  // namespace

class ExportWindowTest : public QObject {
  Q_OBJECT

 private:
  fs::path program_ = educa::platform::ProgramFolder();
  fs::path work_;
  std::unique_ptr<educa::ui::TMForm> form_;

  void StageSchool() {
    for (const char* table : {"Asig.DBF", "NOMASG.DBF", "PROF.DBF", "GRUP.DBF", "AULA.DBF"})
      fs::copy_file(kFixtures / "base" / table, program_ / table, fs::copy_options::overwrite_existing);
    fs::create_directories(work_ / "drive_c" / "ptemp");
    fs::copy_file(kFixtures / "base" / "drive_c" / "ptemp" / "SOLUC.DBF", work_ / "drive_c" / "ptemp" / "SOLUC.DBF",
                  fs::copy_options::overwrite_existing);
    ::setenv("EDUCA_DRIVE_C", (work_ / "drive_c").c_str(), 1);
  }

  void Press(User& user) {
    QTest::mouseClick(form_->BImportar, Qt::LeftButton);
    QTRY_VERIFY(user.Done());
  }

 private slots:
  void init() {
    work_ = fs::temp_directory_path() / ("educa-window-" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_);
    StageSchool();
    educa::ui::TransformResult = 0;
    educa::ui::OutputFileName.clear();
    form_ = std::make_unique<educa::ui::TMForm>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }
  void cleanup() {
    form_.reset();
    fs::remove_all(work_);
    for (const char* table : {"Asig.DBF", "NOMASG.DBF", "PROF.DBF", "GRUP.DBF", "AULA.DBF"})
      fs::remove(program_ / table);
  }

  void cancelledFirstDialogAsksForAName() {
    User user;
    user.Saves({});
    user.Confirms();
    Press(user);
    QCOMPARE(user.dialogTitle, QStringLiteral("Guardar Archivo XML"));
    QCOMPARE(user.messages, QStringList{"Debe indicar un Nombre de Archivo"});
    QCOMPARE(educa::ui::TransformResult, 0);
    QVERIFY(form_->BImportar->isVisible());
    QVERIFY(form_->isVisible());
    QCOMPARE(std::distance(fs::directory_iterator(work_), fs::directory_iterator()), 1);  // the drive alone
  }

  void nameWithoutExtensionGetsXmlAndTheRunCompletes() {
    User user;
    user.Saves(QString::fromStdString((work_ / "horario").string()));
    user.Confirms();
    Press(user);
    QCOMPARE(user.messages, QStringList{"Proceso finalizado"});
    const fs::path written = work_ / "horario.xml";
    QVERIFY(fs::exists(written));
    QCOMPARE(educa::ui::OutputFileName, written.string());
    QCOMPARE(educa::ui::TransformResult, 1);
    QVERIFY(!form_->BImportar->isVisible());
    QVERIFY(form_->BClose->isVisible());
    QVERIFY(form_->isVisible());  // standalone: the window stays
    std::ifstream in(written);
    std::string head(200, '\0');
    in.read(head.data(), 200);
    QVERIFY(head.find("<SERVICIO autor=\"PLENHORA\"") != std::string::npos);
  }

  void existingFileIsReplacedWithoutAQuestion() {
    const fs::path existing = work_ / "anterior.xml";
    { std::ofstream(existing) << "viejo"; }
    User user;
    user.Saves(QString::fromStdString(existing.string()));
    user.Confirms();
    Press(user);
    QCOMPARE(user.messages, QStringList{"Proceso finalizado"});
    QVERIFY(fs::file_size(existing) > 100);
  }

  void failedRunKeepsTheButtonAndTheNextRunReusesTheName() {
    const fs::path soluc = work_ / "drive_c" / "ptemp" / "SOLUC.DBF";
    fs::rename(soluc, work_ / "SOLUC.DBF");
    const fs::path target = work_ / "horario.xml";
    User first;
    first.Saves(QString::fromStdString(target.string()));
    first.Confirms();  // the error box
    Press(first);
    QCOMPARE(first.messages.size(), 1);
    QVERIFY2(first.messages[0].contains(QString::fromStdString(soluc.string())), qPrintable(first.messages[0]));
    QVERIFY(!fs::exists(target));
    QVERIFY(form_->BImportar->isVisible());
    QCOMPARE(educa::ui::TransformResult, 0);

    // Put back, run again and cancel the dialog: the earlier name is written without asking.
    fs::rename(work_ / "SOLUC.DBF", soluc);
    User second;
    second.Saves({});
    second.Confirms();
    Press(second);
    QCOMPARE(second.messages, QStringList{"Proceso finalizado"});
    QVERIFY(fs::exists(target));
    QCOMPARE(educa::ui::TransformResult, 1);
  }
};

int main(int argc, char** argv) {
  educa::ui::Application application(argc, argv);
  application.SetTitle(QStringLiteral("TransVeloraEDUCA"));
  application.setQuitOnLastWindowClosed(false);
  ExportWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ExportWindow_test.moc"
