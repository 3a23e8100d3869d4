// SPDX-License-Identifier: GPL-3.0-or-later
// The program's help requests through the help system and the HTML help viewer to the real
// help display, with the real compiled EDUCA.chm: both stand beside this program, as they
// stand beside TransVeloraEDUCA. The help windows belong to the help window program the
// display starts, and are looked for on the X server.
#include "help/HelpSystem.h"
#include "help/LumHtmlHelp.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

namespace {

QString Run(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  process.waitForFinished(10000);
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The shown help windows, as their X ids.
QStringList HelpWindows() {
  const QString found = Run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                             QStringLiteral(" - Ayuda de TransVeloraEDUCA$")});
  return found.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString Title(const QString& window) { return Run({QStringLiteral("getwindowname"), window}); }

class HelpDisplayTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    educa::help::SetCurrentHelpFileSource([] { return std::string("EDUCA.chm"); });
  }
  void cleanup() {
    educa::help::GetHelpSystem()->RawHelpCommand(0, "", educa::help::kHelpQuit, 0);
    QTRY_VERIFY(HelpWindows().isEmpty());
    educa::help::SetCurrentHelpFileSource(nullptr);
  }

  void theDisplayIsLoaded() {
    QVERIFY(educa::help::HtmlHelpViewer != nullptr);
    QVERIFY(educa::help::HtmlHelpViewer->HtmlHelpEntry != nullptr);
  }

  void contentsOpenOneHelpWindowOnTheMainPage() {
    QVERIFY(educa::help::GetHelpSystem()->RawHelpCommand(0, "EDUCA.chm", educa::help::kHelpContents, 0));
    QTRY_COMPARE(HelpWindows().size(), 1);
    const QString title = Title(HelpWindows().front());
    QVERIFY2(title.startsWith(QStringLiteral("TransVeloraEDUCA: el horario de Plenhora para EDUCA")),
             qPrintable(title));
  }

  void contextOneShowsTheMainPageAndAgainReusesTheWindow() {
    QVERIFY(educa::help::GetHelpSystem()->ContextHelp(1, "EDUCA.chm"));
    QTRY_COMPARE(HelpWindows().size(), 1);
    const QString window = HelpWindows().front();
    QVERIFY(Title(window).startsWith(QStringLiteral("TransVeloraEDUCA: el horario de Plenhora para EDUCA")));
    QVERIFY(educa::help::GetHelpSystem()->ContextHelp(4, "EDUCA.chm"));
    QTRY_VERIFY(Title(window).startsWith(QStringLiteral("Mensajes")));
    QCOMPARE(HelpWindows(), QStringList{window});
  }

  void quitClosesEveryHelpWindow() {
    educa::help::GetHelpSystem()->RawHelpCommand(0, "EDUCA.chm", educa::help::kHelpContents, 0);
    QTRY_COMPARE(HelpWindows().size(), 1);
    QVERIFY(educa::help::GetHelpSystem()->RawHelpCommand(0, "", educa::help::kHelpQuit, 0));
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
