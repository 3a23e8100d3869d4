// SPDX-License-Identifier: GPL-3.0-or-later
// The program's help requests through the help system and the HTML help viewer to the real
// help display, with the real compiled EDUCA.chm: both stand beside this program, as they
// stand beside TransVeloraEDUCA.
#include "help/HelpSystem.h"
#include "help/LumHtmlHelp.h"

#include <QApplication>
#include <QWidget>
#include <QtTest>

namespace {

QList<QWidget*> HelpWindows() {
  QList<QWidget*> shown;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowTitle().endsWith(QStringLiteral(" - Ayuda de TransVeloraEDUCA")))
      shown << widget;
  }
  return shown;
}

class HelpDisplayTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    help::SetCurrentHelpFileSource([] { return std::string("EDUCA.chm"); });
  }
  void cleanup() {
    help::GetHelpSystem()->RawHelpCommand(0, "", help::kHelpQuit, 0);
    QTRY_VERIFY(HelpWindows().isEmpty());
    help::SetCurrentHelpFileSource(nullptr);
  }

  void theDisplayIsLoaded() {
    QVERIFY(help::HtmlHelpViewer != nullptr);
    QVERIFY(help::HtmlHelpViewer->HtmlHelpEntry != nullptr);
  }

  void contentsOpenOneHelpWindowOnTheMainPage() {
    QVERIFY(help::GetHelpSystem()->RawHelpCommand(0, "EDUCA.chm", help::kHelpContents, 0));
    QTRY_COMPARE(HelpWindows().size(), 1);
    QVERIFY2(HelpWindows().front()->windowTitle().startsWith(
                 QStringLiteral("TransVeloraEDUCA: el horario de Plenhora para EDUCA")),
             qPrintable(HelpWindows().front()->windowTitle()));
  }

  void contextOneShowsTheMainPageAndAgainReusesTheWindow() {
    QVERIFY(help::GetHelpSystem()->ContextHelp(1, "EDUCA.chm"));
    QTRY_COMPARE(HelpWindows().size(), 1);
    QWidget* window = HelpWindows().front();
    QVERIFY(window->windowTitle().startsWith(QStringLiteral("TransVeloraEDUCA: el horario de Plenhora para EDUCA")));
    QVERIFY(help::GetHelpSystem()->ContextHelp(4, "EDUCA.chm"));
    QTRY_VERIFY(window->windowTitle().startsWith(QStringLiteral("Mensajes")));
    QCOMPARE(HelpWindows(), QList<QWidget*>{window});
  }

  void quitClosesEveryHelpWindow() {
    help::GetHelpSystem()->RawHelpCommand(0, "EDUCA.chm", help::kHelpContents, 0);
    QTRY_COMPARE(HelpWindows().size(), 1);
    QVERIFY(help::GetHelpSystem()->RawHelpCommand(0, "", help::kHelpQuit, 0));
    QTRY_VERIFY(HelpWindows().isEmpty());
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  HelpDisplayTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "HelpDisplay_test.moc"
