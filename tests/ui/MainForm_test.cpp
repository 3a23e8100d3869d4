// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a real X server: its look, its keys and its help and error routes.
#include "ui/qt/MainForm.h"
#include "ui/qt/Application.h"
#include "ui/qt/GradientPanel.h"

#include "platform/ProgramFolder.h"

#include "../help/RecordedCalls.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

// The calls that reached the help display: a recording one stands beside this program.
std::vector<std::string> DisplayCalls() { return help_test::RecordedCalls(); }

std::string HelpFileInProgramFolder() { return educa::platform::ProgramFolder() + "EDUCA.chm"; }

// What a message box showed, read while it is open and then answered with its OK button.
struct ShownBox {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
};

// Queues a zero-delay timer that reads and answers the next modal box, so it must be called before
// the code that opens the box. The box's own event loop blocks that code, and the timer fires
// inside that loop. `seen` is captured as a pointer and must outlive the box.
void AnswerNextBox(ShownBox* seen) {
  QTimer::singleShot(0, [seen] {
    // QTRY_VERIFY polls until the box is the active modal widget, because it may not be active yet
    // when the timer fires; on failure it returns from the lambda without touching `seen`.
    QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    seen->title = box->windowTitle();
    seen->text = box->text();
    seen->icon = box->icon();
    seen->buttons = static_cast<int>(box->buttons().size());
    // Clicking OK ends the box's modal loop, so the code that opened the box can go on and return.
    box->button(QMessageBox::Ok)->click();
  });
}

// grab() renders the widget into a pixmap, so the sample is what the widget paints itself, read in
// the widget's own coordinates.
QColor Sample(QWidget* widget, int x, int y) { return widget->grab().toImage().pixelColor(x, y); }

// Each channel may differ by up to 3 and alpha is ignored. For example, 0xFDEFDD passes as
// 0xFFEEDD.
bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

 private:
  // Built in init and destroyed in cleanup, so every test function gets a fresh window.
  std::unique_ptr<educa::ui::TMForm> form_;

  // The layout scales with the window font's measured height (13 with Arial's metrics).
  int Scaled(int value) const {
    // Rounds to the nearest pixel, halves away from zero. With a text height of 15, 620 becomes
    // 620*15/13 = 715.38, which rounds to 715; at height 13 the values stand as written.
    return static_cast<int>(std::lround(static_cast<double>(value) * form_->TextHeight() / 13));
  }
  // Each of the four values is scaled on its own, so the scaled right edge can differ by one pixel
  // from Scaled(left + width).
  QRect Bounds(int left, int top, int width, int height) const {
    return {Scaled(left), Scaled(top), Scaled(width), Scaled(height)};
  }
  // findChild searches all descendants by object name and gives null when none matches.
  QWidget* Component(const QString& name) const { return form_->findChild<QWidget*>(name); }

 private slots:
  // Runs before each test function. Clearing the record makes DisplayCalls hold only this test's
  // calls. Waiting for the window to be exposed and then active makes sure a widget holds keyboard
  // focus before the key tests.
  void init() {
    help_test::ClearRecordedCalls();
    form_ = std::make_unique<educa::ui::TMForm>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  }
  // Runs after each test function, including the ones that have already closed the window.
  void cleanup() { form_.reset(); }

  // close() returning true means the close was accepted; no Plenhora.ini may appear in the program
  // folder afterwards.
  void startsStandaloneWithNothingToReport() {
    QCOMPARE(educa::ui::LaunchParamCount, 0);
    QCOMPARE(educa::ui::TransformResult, 0);
    QVERIFY(!form_->Docked());
    QVERIFY(form_->close());
    QVERIFY(!std::filesystem::exists(educa::platform::ProgramFolder() + "Plenhora.ini"));
  }

  void isAFixedDialogCentredOnTheScreen() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("Exportar datos horarios a EDUCA (Navarra)"));
    QCOMPARE(form_->size(), QSize(Scaled(620), Scaled(266)));
    // Equal minimum and maximum sizes make the window non-resizable.
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    const Qt::WindowFlags flags = form_->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::FramelessWindowHint));
    // The centring uses the frame geometry, title bar included, with integer division, against the
    // primary screen.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QSize outer = form_->frameGeometry().size();
    QCOMPARE(form_->frameGeometry().topLeft(),
             QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2));
  }

  void wearsTheProgramsIconAtEverySize() {
    const QIcon icon = form_->windowIcon();
    // Exactly three sizes, in this order; each pixmap must come out at its own size and carry
    // transparency.
    QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));
    for (const QSize& size : icon.availableSizes()) {
      const QImage image = icon.pixmap(size).toImage();
      QCOMPARE(image.size(), size);
      QVERIFY(image.hasAlphaChannel());
    }
  }

  void componentsStandWhereTheyBelong_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("caption");
    // Bounds are unscaled units that Bounds() scales in the test. A -1 edge puts a panel's border
    // just outside the window.
    QTest::newRow("bottom panel") << "Draw3D1" << QRect(0, 168, 633, 97) << true << "";
    QTest::newRow("hidden left panel") << "Draw3D2" << QRect(0, -1, 315, 169) << false << "";
    QTest::newRow("top panel") << "Draw3D3" << QRect(-1, 0, 621, 169) << true << "";
    QTest::newRow("accept button") << "BImportar" << QRect(256, 120, 89, 25) << true << "Aceptar";
    QTest::newRow("Salir") << "BClose" << QRect(256, 32, 89, 25) << true << "&Salir";
    QTest::newRow("help button") << "Button1" << QRect(265, 67, 75, 18) << true << "F1 AYUDA";
    QTest::newRow("hidden accept button") << "BExportar" << QRect(96, 120, 89, 25) << false << "Aceptar";
    QTest::newRow("title") << "Label4" << QRect(67, 24, 473, 33) << true
                           << "Transformar datos y horario desde Plenhora hacia EDUCA";
    QTest::newRow("hidden title") << "Label3" << QRect(24, 24, 265, 57) << false
                                  << "Transformar datos desde EDUCA hacia Plenhora ";
  }
  // One run per data row. Visibility is checked for every widget, hidden ones included; the
  // caption is compared only when the widget is a push button or a label.
  void componentsStandWhereTheyBelong() {
    QFETCH(QString, name);
    QFETCH(QRect, bounds);
    QFETCH(bool, visible);
    QFETCH(QString, caption);
    QWidget* widget = Component(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(widget->geometry(), Bounds(bounds.x(), bounds.y(), bounds.width(), bounds.height()));
    QCOMPARE(widget->isVisible(), visible);
    if (auto* button = qobject_cast<QPushButton*>(widget)) QCOMPARE(button->text(), caption);
    if (auto* label = qobject_cast<QLabel*>(widget)) QCOMPARE(label->text(), caption);
  }

  void versionLabelIsBoldRedAndSizedToItsText() {
    QCOMPARE(form_->Label1->text(), QStringLiteral("TransPlenhoraEDUCA para PX16 V-1.0"));
    QCOMPARE(form_->Label1->pos(), QPoint(Scaled(8), Scaled(72)));
    // The label is sized to its text rather than to fixed bounds, while its position is scaled.
    // Its pixel size of 11 is fixed and not scaled.
    QCOMPARE(form_->Label1->size(), form_->Label1->sizeHint());
    QVERIFY(form_->Label1->font().bold());
    QCOMPARE(form_->Label1->font().pixelSize(), 11);
    QCOMPARE(form_->Label1->palette().color(QPalette::WindowText), QColor(0xFF, 0x00, 0x00));
    QCOMPARE(form_->Label4->font().pixelSize(), 16);
    QVERIFY(form_->Label4->font().bold());
    QCOMPARE(form_->font().pixelSize(), 11);
  }

  void panelsPaintTheirGradients_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("top");
    QTest::addColumn<QColor>("middle");
    QTest::addColumn<QColor>("bottom");
    QTest::newRow("top band, warm") << "Draw3D3" << QColor(0xFFEEDD) << QColor(0xFFFFFF) << QColor(0xF9D37D);
    QTest::newRow("bottom band, cool") << "Draw3D1" << QColor(0xCCD8E6) << QColor(0xCFF2FE) << QColor(0xC2CDFE);
  }
  // The gradient runs top, middle, bottom, sampled down the column at x = 4 so that no control
  // covers the sample.
  void panelsPaintTheirGradients() {
    QFETCH(QString, name);
    QFETCH(QColor, top);
    QFETCH(QColor, middle);
    QFETCH(QColor, bottom);
    QWidget* panel = Component(name);
    const int x = 4;  // left of every control
    // Index of the bottom pixel row. For a height of 169 it is 168, so the middle sample is row 84
    // and the quarter sample row 42.
    const int last = panel->height() - 1;
    QVERIFY2(Near(Sample(panel, x, 0), top), qPrintable(Sample(panel, x, 0).name()));
    QVERIFY2(Near(Sample(panel, x, last / 2), middle), qPrintable(Sample(panel, x, last / 2).name()));
    QVERIFY2(Near(Sample(panel, x, last), bottom), qPrintable(Sample(panel, x, last).name()));
    // A quarter of the way down, half way between the top and the middle colour.
    const QColor quarter = Sample(panel, x, last / 4);
    // Only green is compared, within 4. For the warm band the target is (0xEE + 0xFF)/2 = 246; for
    // the cool band it is (0xD8 + 0xF2)/2 = 229.
    QVERIFY2(std::abs(quarter.green() - (top.green() + middle.green()) / 2) <= 4, qPrintable(quarter.name()));
  }

  // The tab order cycles BClose, Button1, BImportar and back to BClose, starting from BClose's
  // initial focus.
  void salirHoldsTheFocusAndTabGoesOnToHelpAndAccept() {
    QCOMPARE(QApplication::focusWidget(), form_->BClose);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form_->Button1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form_->BImportar);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form_->BClose);
  }

  void enterPressesSalirNotTheAcceptButton() {
    QSignalSpy accept(form_->BImportar, &QPushButton::clicked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // QTRY_VERIFY waits because the window may hide only after further events are processed. A
    // clicked signal from the accept button would mean Return went to the wrong button.
    QTRY_VERIFY(!form_->isVisible());
    QCOMPARE(accept.count(), 0);
  }

  void altSPressesSalirFromAnywhere() {
    form_->BImportar->setFocus();
    // The mnemonic from "&Salir" reaches BClose even while another button holds the focus.
    QTest::keyClick(form_->BImportar, Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(!form_->isVisible());
  }

  void f1AsksForHelpContextOneOnEveryButton_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("Salir") << "BClose";
    QTest::newRow("help button") << "Button1";
    QTest::newRow("accept button") << "BImportar";
  }
  // Every focused button must give the same single recorded display call, so F1 yields context 1
  // no matter which button has the focus.
  void f1AsksForHelpContextOneOnEveryButton() {
    QFETCH(QString, name);
    Component(name)->setFocus();
    QTest::keyClick(Component(name), Qt::Key_F1);
    // Through the help system to the HTML help viewer: exactly one call of the display.
    const std::vector<std::string> expected{"15 " + HelpFileInProgramFolder() + " 1 0"};
    QCOMPARE(DisplayCalls(), expected);
  }

  void helpButtonAsksForTheContents() {
    // The application's help file is set to another name first; the expected call still names
    // EDUCA.chm in the program folder.
    educa::ui::App()->SetHelpFile(QStringLiteral("otro.chm"));
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    const std::vector<std::string> expected{"1 " + HelpFileInProgramFolder() + " 0 0"};
    QCOMPARE(DisplayCalls(), expected);
  }

  void errorTextGetsAFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "'$0x1A2B' no es un valor entero válido"
                            << "'$0x1A2B' no es un valor entero válido.";
    QTest::newRow("accented letter") << "Ruta inválida á"
                                     << "Ruta inválida á.";
    QTest::newRow("full stop already") << "Proceso fallido."
                                       << "Proceso fallido.";
    QTest::newRow("closing bracket sorts before the stop") << "Error (disco)"
                                                           << "Error (disco)";
    QTest::newRow("digit") << "Error 5"
                           << "Error 5.";
    QTest::newRow("closing quote sorts before the stop") << "No se encuentra el campo 'EMAIL'"
                                                         << "No se encuentra el campo 'EMAIL'";
    QTest::newRow("empty") << ""
                           << "";
    // What a damaged table's column name may carry acts on no terminal and no box: escaped.
    QTest::newRow("escape sequence") << "El campo 'A\x1b[2JB' no existe"
                                     << "El campo 'A\\x1B[2JB' no existe.";
    QTest::newRow("line feed and tab") << "Campo 'A\nB\tC'"
                                       << "Campo 'A\\x0AB\\x09C'";
    QTest::newRow("delete and a C1 control") << QString::fromUtf8(
                                                    "Campo '\x7f\xc2\x9b"
                                                    "31m'")
                                             << "Campo '\\x7F\\u009B31m'";
    QTest::newRow("right-to-left override")
        << QString::fromUtf8("Tabla \xe2\x80\xaelmx.exe") << "Tabla \\u202Elmx.exe.";
  }
  void errorTextGetsAFullStop() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // ErrorText is static, so it is checked without any box.
    QCOMPARE(educa::ui::Application::ErrorText(message), shown);
  }

  void escapedErrorIsShownAndTheProgramGoesOn() {
    ShownBox seen;
    AnswerNextBox(&seen);
    bool after = false;
    // Guard runs the lambda, reports the escaped exception in a box answered by AnswerNextBox, and
    // returns false. `after` stays false because the throw comes before it.
    const bool completed = educa::ui::App()->Guard([&] {
      throw std::runtime_error("No se encuentra el campo 'EMAIL'");
      after = true;
    });
    QVERIFY(!completed);
    QVERIFY(!after);
    // The title comes from SetTitle in main, not from the window.
    QCOMPARE(seen.title, QStringLiteral("TransVeloraEDUCA"));
    // A closing quote sorts before the full stop: none is added.
    QCOMPARE(seen.text, QStringLiteral("No se encuentra el campo 'EMAIL'"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, 1);
    // The error leaves the main window open.
    QVERIFY(form_->isVisible());
  }
};

int main(int argc, char** argv) {
  // Runs before the Application is built, so every help call the tests make is recorded in the
  // same file.
  help_test::RecordFile();  // names the record file before any call
  educa::ui::Application application(argc, argv);
  application.SetTitle(QStringLiteral("TransVeloraEDUCA"));
  application.SetHelpFile(QStringLiteral("EDUCA.chm"));
  // The tests close the window many times; the application must outlive each close.
  application.setQuitOnLastWindowClosed(false);
  MainFormTest test;
  // qExec gets argc and argv so the command line can pick which test functions run.
  return QTest::qExec(&test, argc, argv);
}

#include "MainForm_test.moc"
