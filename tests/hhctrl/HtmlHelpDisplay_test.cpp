// SPDX-License-Identifier: GPL-3.0-or-later
// The help windows as the help window program serves the display's commands, built into the
// test so that their widgets can be looked at, with the real compiled EDUCA.chm, on a real X
// server.
#include "hhctrl/HelpWindows.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtEndian>

#include <functional>

namespace {

// The help window keeps its size, place and pane in the user's settings folder: here one of
// the test's own, set before anything reads it.
QTemporaryDir& SettingsFolder() {
  // A function-local static, so the temporary folder exists from its first use and lives until the
  // program ends, when QTemporaryDir removes it with everything in it.
  static QTemporaryDir folder;
  return folder;
}
// Namespace-scope initialisation runs before main, and so before QTEST_MAIN builds the application
// and before any window reads its settings. XDG_CONFIG_HOME therefore points at the temporary
// folder for the whole run, and the user's own settings are never touched.
const bool kSettingsFolderSet = [] {
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(SettingsFolder().path()));
  return true;
}();

// Where the help window's saved size, place, pane and zoom land under that folder. cleanup deletes
// this file after each test.
QString SettingsFile() { return SettingsFolder().filePath(QStringLiteral("TransVeloraEDUCA/ayuda.conf")); }

// The main page's title and the help file's title. A window's title joins the page and the file
// with " - ", as tocOpensTheContentsOnTheDefaultPage checks.
const QString kMainPage = QStringLiteral("TransVeloraEDUCA: el horario de Plenhora para EDUCA");
const QString kFileTitle = QStringLiteral("Ayuda de TransVeloraEDUCA");

}  // namespace

// QtTest runs each private slot below in declaration order, and runs cleanup after each one and
// after each data row. The helpers look a window up again by its handle every time, so they see
// the window's current widgets.
class HtmlHelpDisplayTest : public QObject {
  Q_OBJECT

 private:
  // Holds the damaged or renamed copies that Copy writes. It is removed with the test object.
  QTemporaryDir folder_;
  // Path of the real compiled help file, from the EDUCA_CHM_PATH macro. It is kept as bytes
  // because RunCommand takes a C string.
  QByteArray chm_ = QByteArrayLiteral(EDUCA_CHM_PATH);

  // A null array is passed as nullptr, so the "no file" case can be tested. An empty but non-null
  // array still passes a pointer, which gives otherCommandsDoNothing two separate cases.
  educa::hhctrl::WindowHandle Call(const QByteArray& file, unsigned command, std::uintptr_t data = 0) {
    return educa::hhctrl::RunCommand(file.isNull() ? nullptr : file.constData(), command, data);
  }

  // The help window behind a handle, and its parts.
  static QMainWindow* Window(educa::hhctrl::WindowHandle handle) {
    // A handle is the window's native id. QWidget::find returns null when no widget has that id,
    // so after HH_CLOSE_ALL this yields null, and any helper that dereferences it would crash.
    return qobject_cast<QMainWindow*>(QWidget::find(static_cast<WId>(handle)));
  }
  // findChild returns the first match in the window's tree, so these helpers assume the window
  // holds one browser, one tab widget and one tree.
  static QTextBrowser* Page(educa::hhctrl::WindowHandle handle) { return Window(handle)->findChild<QTextBrowser*>(); }
  static QTabWidget* Tabs(educa::hhctrl::WindowHandle handle) { return Window(handle)->findChild<QTabWidget*>(); }
  static QTreeWidget* Tree(educa::hhctrl::WindowHandle handle) { return Window(handle)->findChild<QTreeWidget*>(); }
  // A tab's title as it reads, its Alt+letter's "&" aside.
  static QString TabTitle(QTabWidget* tabs, int index) { return tabs->tabText(index).remove(QLatin1Char('&')); }
  // The title of the selected tab without its "&". For example, a tab labelled "&Buscar" reads
  // "Buscar".
  static QString CurrentTab(educa::hhctrl::WindowHandle handle) {
    return TabTitle(Tabs(handle), Tabs(handle)->currentIndex());
  }
  // Finds a tab's page by its title with the "&" dropped. It returns nullptr when no tab matches,
  // and callers that chain on it then crash rather than fail.
  static QWidget* TabPage(educa::hhctrl::WindowHandle handle, const QString& title) {
    QTabWidget* tabs = Tabs(handle);
    for (int i = 0; i < tabs->count(); ++i) {
      if (TabTitle(tabs, i) == title) return tabs->widget(i);
    }
    return nullptr;
  }
  // Returns the first action whose text matches exactly, or nullptr. Some texts change with state:
  // "Ocultar" becomes "Mostrar" once the pane is hidden.
  static QAction* Action(educa::hhctrl::WindowHandle handle, const QString& text) {
    for (QAction* action : Window(handle)->findChildren<QAction*>()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }
  // The size of the text of the page's first block that reads `text`, in points.
  static double PointSize(educa::hhctrl::WindowHandle handle, const QString& text) {
    // Only the first fragment of the matching block is measured, so a block whose first run has a
    // different size would give that run's size. When no block matches it returns 0, which the
    // zoom test rules out with textPoints > 0.
    for (QTextBlock block = Page(handle)->document()->begin(); block.isValid(); block = block.next()) {
      if (block.text().startsWith(text)) return block.begin().fragment().charFormat().font().pointSizeF();
    }
    return 0;
  }
  // Titles in the search tab's result list, top to bottom. It assumes a "Buscar" tab exists.
  static QStringList Results(educa::hhctrl::WindowHandle handle) {
    QStringList titles;
    auto* list = TabPage(handle, QStringLiteral("Buscar"))->findChild<QListWidget*>();
    for (int i = 0; i < list->count(); ++i) titles.append(list->item(i)->text());
    return titles;
  }
  // The menu offered when a keyword has several topics. It is matched by object name and
  // visibility, so a menu that has already been closed does not count. qobject_cast gives null if
  // that widget is not a QMenu.
  static QMenu* TopicsMenu() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == QStringLiteral("temasEncontrados") && widget->isVisible())
        return qobject_cast<QMenu*>(widget);
    }
    return nullptr;
  }

  // topLevelWidgets also lists hidden widgets. An empty result after HH_CLOSE_ALL therefore means
  // the help windows were destroyed, not just hidden. The class check uses the meta-object's class
  // name.
  static QList<QMainWindow*> HelpWindows() {
    QList<QMainWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->inherits("educa::hhctrl::HelpWindow")) windows.append(qobject_cast<QMainWindow*>(widget));
    }
    return windows;
  }

  // Writes the bytes whole into the test's folder and aborts the run on a short write. It returns
  // the path in local 8-bit encoding, which is the form RunCommand is given.
  QByteArray Copy(const QString& name, const QByteArray& bytes) {
    const QString path = folder_.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
      qFatal("cannot write %s", qPrintable(path));
    return QFile::encodeName(path);
  }

  // The whole real help file in memory, as the base for the patched copies. The run aborts if the
  // file cannot be read.
  QByteArray Original() {
    QFile in(QString::fromLocal8Bit(chm_));
    if (!in.open(QIODevice::ReadOnly)) qFatal("cannot read %s", chm_.constData());
    return in.readAll();
  }

 private slots:
  // Stops before any test if the temporary folder could not be made or the compiled help file is
  // absent.
  void initTestCase() {
    QVERIFY(folder_.isValid());
    QVERIFY(QFile::exists(QString::fromLocal8Bit(chm_)));
  }

  // Close-all comes before the settings are removed, because a closing window writes its settings,
  // as paneHidesAndTheWindowIsRememberedPerUser shows. Reversed, the file written while closing
  // would survive into the next test.
  void cleanup() {
    QCOMPARE(Call(QByteArray(), educa::hhctrl::HH_CLOSE_ALL), educa::hhctrl::WindowHandle{0});
    QVERIFY(HelpWindows().isEmpty());
    QFile::remove(SettingsFile());  // each test starts from the window's first size
  }

  // The first request opens the contents tab on the file's default page, in a top-level window.
  void tocOpensTheContentsOnTheDefaultPage() {
    const auto handle = Call(chm_, educa::hhctrl::HH_DISPLAY_TOC);
    QVERIFY(handle != 0);
    QMainWindow* window = Window(handle);
    QVERIFY(window != nullptr);
    // QTRY_VERIFY polls the event loop for up to its default timeout, because showing a window may
    // complete only after events are processed.
    QTRY_VERIFY(window->isVisible());
    // No parent and no WA_QuitOnClose: closing the help window does not end the application that
    // hosts it.
    QVERIFY(window->parentWidget() == nullptr);
    QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose));
    QCOMPARE(CurrentTab(handle), QStringLiteral("Contenido"));
    QCOMPARE(window->windowTitle(), kMainPage + QStringLiteral(" - ") + kFileTitle);
    QVERIFY(Page(handle)->toPlainText().contains(QStringLiteral("sistema de gestión escolar EDUCA")));
    // The tree: its first level open, and the page shown selected.
    QTreeWidget* tree = Tree(handle);
    // Four top-level entries, of which the first two start expanded. The default page is the first
    // entry, so that entry is selected.
    QCOMPARE(tree->topLevelItemCount(), 4);
    QVERIFY(tree->topLevelItem(0)->isExpanded());
    QCOMPARE(tree->topLevelItem(0)->child(1)->text(0), QStringLiteral("Uso desde Plenhora"));
    QVERIFY(tree->topLevelItem(1)->isExpanded());
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
    // Wide enough at first for the main page, picture included, without a horizontal scroll bar.
    auto* browser = window->findChild<QTextBrowser*>();
    QVERIFY(browser != nullptr);
    // A horizontal scroll bar maximum of 0 means the page's content, picture included, fits the
    // viewport's width.
    QTRY_COMPARE(browser->horizontalScrollBar()->maximum(), 0);

    // Asked again, the same window, on the page it shows.
    Tree(handle)->setCurrentItem(tree->topLevelItem(2));  // "Mensajes"
    // Selecting a tree entry loads that entry's page, and the window title follows it.
    QTRY_VERIFY(window->windowTitle().startsWith(QStringLiteral("Mensajes - ")));
    // A second contents request for the same file returns the same handle and leaves the shown
    // page alone: the title still starts with "Mensajes".
    QCOMPARE(Call(chm_, educa::hhctrl::HH_DISPLAY_TOC), handle);
    QVERIFY(window->windowTitle().startsWith(QStringLiteral("Mensajes - ")));
    QCOMPARE(HelpWindows().size(), 1);
  }

  // Each row maps a context number to the page title it must show and the tree entry that must be
  // selected.
  void contextShowsItsTopic_data() {
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("treeItem");
    QTest::newRow("1 main page") << 1 << kMainPage << QStringLiteral("TransVeloraEDUCA");
    QTest::newRow("2 on its own") << 2 << QStringLiteral("Uso independiente") << QStringLiteral("Uso independiente");
    QTest::newRow("3 from Plenhora") << 3 << QStringLiteral("Uso desde Plenhora")
                                     << QStringLiteral("Uso desde Plenhora");
    QTest::newRow("4 messages") << 4 << QStringLiteral("Mensajes") << QStringLiteral("Mensajes");
  }
  // The context number travels in the data argument, cast to uintptr_t as a caller of RunCommand
  // would pass it.
  void contextShowsItsTopic() {
    QFETCH(int, context);
    QFETCH(QString, title);
    QFETCH(QString, treeItem);
    const auto handle = Call(chm_, educa::hhctrl::HH_HELP_CONTEXT, static_cast<std::uintptr_t>(context));
    QVERIFY(handle != 0);
    QTRY_VERIFY(Window(handle)->isVisible());
    QCOMPARE(Page(handle)->documentTitle(), title);
    // On failure, QVERIFY2 prints the actual window title.
    QVERIFY2(Window(handle)->windowTitle().startsWith(title + QStringLiteral(" - ")),
             qPrintable(Window(handle)->windowTitle()));
    QVERIFY(Tree(handle)->currentItem() != nullptr);
    QCOMPARE(Tree(handle)->currentItem()->text(0), treeItem);
  }

  // What cannot be shown is said in the window, in Spanish, and the window is still returned.
  void failuresAreShownInTheWindow_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<unsigned>("command");
    QTest::addColumn<qulonglong>("data");
    QTest::addColumn<QString>("text");
    // The patched files all start from the real file's bytes, so each row differs from a good file
    // in exactly one way.
    const QByteArray original = Original();
    const QByteArray missing = QFile::encodeName(folder_.filePath(QStringLiteral("no-existe.chm")));
    QByteArray patchedHeader = original;
    // Changes only the first byte of the header, so the file's signature no longer matches.
    patchedHeader[0] = 'X';
    QByteArray patchedDirectory = original;  // the directory's offset made to point past the end
    // Byte 0x4D lies inside the little-endian 64-bit value at 0x48 that aLoopingFileIsDamaged
    // reads as the directory offset. Putting 0x7F in its sixth byte makes that offset at least
    // 0x7F × 2^40, far past the file's size.
    patchedDirectory[0x4D] = 0x7F;
    // A cut at two thirds of the size, with integer arithmetic. For example, 30,000 bytes become
    // the first 20,000.
    const QByteArray cut = Copy(QStringLiteral("cortado.chm"), original.left(original.size() * 2 / 3));
    const QByteArray signature = Copy(QStringLiteral("firma.chm"), patchedHeader);
    const QByteArray directory = Copy(QStringLiteral("directorio.chm"), patchedDirectory);
    const QByteArray text = Copy(QStringLiteral("texto.chm"), QByteArrayLiteral("No es un archivo de ayuda.\n"));
    // One message, with the path filled in, covers every kind of damage: truncated, bad signature,
    // bad directory offset, plain text.
    const QString damaged = QStringLiteral("El archivo de ayuda %1 está dañado o no es un archivo de ayuda compilada.");

    // The expected messages decode each path with fromLocal8Bit, the same way the window must show
    // the path it was given.
    QTest::newRow("context not mapped") << chm_ << educa::hhctrl::HH_HELP_CONTEXT << 99ull
                                        << QStringLiteral(
                                               "El contexto de ayuda 99 no está asignado a ningún tema en %1.")
                                               .arg(QString::fromLocal8Bit(chm_));
    QTest::newRow("missing file, contents")
        << missing << educa::hhctrl::HH_DISPLAY_TOC << 0ull
        << QStringLiteral("No se encuentra el archivo de ayuda %1.").arg(QString::fromLocal8Bit(missing));
    QTest::newRow("missing file, context")
        << missing << educa::hhctrl::HH_HELP_CONTEXT << 1ull
        << QStringLiteral("No se encuentra el archivo de ayuda %1.").arg(QString::fromLocal8Bit(missing));
    QTest::newRow("cut short") << cut << educa::hhctrl::HH_DISPLAY_TOC << 0ull
                               << damaged.arg(QString::fromLocal8Bit(cut));
    QTest::newRow("signature patched") << signature << educa::hhctrl::HH_HELP_CONTEXT << 1ull
                                       << damaged.arg(QString::fromLocal8Bit(signature));
    QTest::newRow("directory offset patched")
        << directory << educa::hhctrl::HH_DISPLAY_TOC << 0ull << damaged.arg(QString::fromLocal8Bit(directory));
    QTest::newRow("not a help file") << text << educa::hhctrl::HH_DISPLAY_TOC << 0ull
                                     << damaged.arg(QString::fromLocal8Bit(text));
    // The "file::/page" form names a topic inside the archive. The message quotes the page part
    // with its leading slash.
    QTest::newRow("topic not in the file")
        << chm_ + "::/nada.htm" << educa::hhctrl::HH_DISPLAY_TOPIC << 0ull
        << QStringLiteral("No se encuentra la página /nada.htm en %1.").arg(QString::fromLocal8Bit(chm_));
  }
  void failuresAreShownInTheWindow() {
    QFETCH(QByteArray, file);
    QFETCH(unsigned, command);
    QFETCH(qulonglong, data);
    QFETCH(QString, text);
    // The qulonglong column is narrowed to uintptr_t. That is lossless here because every row's
    // value is small.
    const auto handle = Call(file, command, static_cast<std::uintptr_t>(data));
    QVERIFY(handle != 0);
    QTRY_VERIFY(Window(handle)->isVisible());
    // On failure, the whole page text is printed, so a wrong message can be read.
    QVERIFY2(Page(handle)->toPlainText().contains(text), qPrintable(Page(handle)->toPlainText()));
    // The window can be asked again without harm.
    QCOMPARE(Call(file, command, static_cast<std::uintptr_t>(data)), handle);
  }

  void topicShowsThePageAndMovesTheTree() {
    // A topic given as "file::/page". The window opens on it and moves the tree's selection to its
    // entry.
    const auto handle = Call(chm_ + "::/mensajes.htm", educa::hhctrl::HH_DISPLAY_TOPIC);
    QVERIFY(handle != 0);
    QCOMPARE(Page(handle)->documentTitle(), QStringLiteral("Mensajes"));
    QCOMPARE(Tree(handle)->currentItem()->text(0), QStringLiteral("Mensajes"));
    // Another topic in the same window, named the way the context map names them.
    QCOMPARE(Call(chm_ + "::PLENHORA.HTM", educa::hhctrl::HH_DISPLAY_TOPIC), handle);
    QCOMPARE(Page(handle)->documentTitle(), QStringLiteral("Uso desde Plenhora"));
    QCOMPARE(Tree(handle)->currentItem()->text(0), QStringLiteral("Uso desde Plenhora"));
    // Back and forward from the toolbar.
    QAction* back = nullptr;
    // The loop keeps the last action named "Atrás", unlike Action, which returns the first. Back
    // is enabled only because two pages have been shown.
    for (QAction* action : Window(handle)->findChildren<QAction*>()) {
      if (action->text() == QStringLiteral("Atrás")) back = action;
    }
    QVERIFY(back != nullptr && back->isEnabled());
    back->trigger();
    QCOMPARE(Page(handle)->documentTitle(), QStringLiteral("Mensajes"));
    QCOMPARE(Tree(handle)->currentItem()->text(0), QStringLiteral("Mensajes"));
  }

  void indexTypesTheKeywordAndShowsAnExactMatch() {
    const QByteArray keyword = QByteArrayLiteral("Plenhora.ini");
    // The keyword travels as a pointer in the data argument. The QByteArray must stay alive
    // through the call, and its constData is NUL-terminated.
    const auto handle =
        Call(chm_, educa::hhctrl::HH_DISPLAY_INDEX, reinterpret_cast<std::uintptr_t>(keyword.constData()));
    QVERIFY(handle != 0);
    QTabWidget* tabs = Tabs(handle);
    QCOMPARE(CurrentTab(handle), QStringLiteral("Índice"));
    auto* edit = tabs->currentWidget()->findChild<QLineEdit*>();
    auto* list = tabs->currentWidget()->findChild<QListWidget*>();
    QVERIFY(edit != nullptr && list != nullptr);
    QCOMPARE(edit->text(), QStringLiteral("Plenhora.ini"));
    QVERIFY(list->currentItem() != nullptr);
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Plenhora.ini"));
    // An exact keyword both selects its entry and opens its topic.
    QCOMPARE(Page(handle)->documentTitle(), QStringLiteral("Uso desde Plenhora"));

    // Only the start of a word, in another case: the first entry it starts selected, the page
    // left as it was.
    const QByteArray partial = QByteArrayLiteral("aul");
    // "aul" selects the first entry that starts with it, ignoring case ("AULA.DBF"). A partial
    // match does not open a page, so the title stays as before.
    QCOMPARE(Call(chm_, educa::hhctrl::HH_DISPLAY_INDEX, reinterpret_cast<std::uintptr_t>(partial.constData())),
             handle);
    QCOMPARE(list->currentItem()->text(), QStringLiteral("AULA.DBF"));
    QCOMPARE(Page(handle)->documentTitle(), QStringLiteral("Uso desde Plenhora"));
    // Typing moves the selection as well, and Return opens it.
    edit->clear();
    // keyClicks sends "sal" one character at a time. Each keystroke reselects, which ends on
    // "Salir", and Return opens that entry's topic.
    QTest::keyClicks(edit, QStringLiteral("sal"));
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Salir"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(Page(handle)->documentTitle(), QStringLiteral("Uso independiente"));
    // Accented keywords, in UTF-8 or in Windows-1252, in any case.
    const QByteArray utf8 = QStringLiteral("CÓDIGOS DE SALIDA").toUtf8();
    // A full keyword in capitals, given in UTF-8, matches the accented entry in lower case and
    // opens its page.
    QCOMPARE(Call(chm_, educa::hhctrl::HH_DISPLAY_INDEX, reinterpret_cast<std::uintptr_t>(utf8.constData())), handle);
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Códigos de salida"));
    QCOMPARE(Page(handle)->documentTitle(), QStringLiteral("La orden educa-export"));
    // The literal is split after \xF3 because a hex escape swallows every following hex digit, and
    // "d" is one. Unsplit, "\xF3dig" would read as the escape \xF3d.
    const QByteArray windows1252 = QByteArrayLiteral(
        "c\xF3"
        "dig");
    QCOMPARE(Call(chm_, educa::hhctrl::HH_DISPLAY_INDEX, reinterpret_cast<std::uintptr_t>(windows1252.constData())),
             handle);
    // The field shows "códig", so the byte, which is not valid UTF-8 here, was read as
    // Windows-1252. The partial keyword still selects the accented entry.
    QCOMPARE(edit->text(), QStringLiteral("códig"));
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Códigos de salida"));
    // No keyword at all.
    QCOMPARE(Call(chm_, educa::hhctrl::HH_DISPLAY_INDEX, 0), handle);
  }

  // In a fresh window where no index entry matches, the default page is shown rather than an empty
  // browser.
  void indexOnANewWindowShowsTheDefaultPageWhenNothingMatches() {
    const QByteArray keyword = QByteArrayLiteral("zzz");
    const auto handle =
        Call(chm_, educa::hhctrl::HH_DISPLAY_INDEX, reinterpret_cast<std::uintptr_t>(keyword.constData()));
    QVERIFY(handle != 0);
    QCOMPARE(Page(handle)->documentTitle(), kMainPage);
  }

  void imagesAndStyleComeFromTheArchive() {
    const auto handle = Call(chm_, educa::hhctrl::HH_HELP_CONTEXT, 1);
    QTextDocument* document = Page(handle)->document();
    // The page's relative image name is already in the document's resources. It was loaded from
    // inside the archive, not from disk beside the help file.
    const QVariant image =
        document->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("imagenes/ventana.png")));
    QVERIFY(image.isValid());
    const QImage loaded = qvariant_cast<QImage>(image);
    QVERIFY(!loaded.isNull());
    // The source PNG under HELP_SOURCE_DIR is the reference. Only its size is compared.
    QImage expected(QStringLiteral(HELP_SOURCE_DIR "/imagenes/ventana.png"));
    QCOMPARE(loaded.size(), expected.size());
    // The style sheet's heading colour (#1f4e79) reached the page's first heading.
    const QTextBlock heading = document->firstBlock();
    QCOMPARE(heading.text(), QStringLiteral("TransVeloraEDUCA"));
    QCOMPARE(heading.charFormat().foreground().color(), QColor(0x1f, 0x4e, 0x79));
  }

  void clickingALinkOpensItsPageInTheArchive() {
    const auto handle = Call(chm_, educa::hhctrl::HH_HELP_CONTEXT, 1);
    QTextBrowser* page = Page(handle);
    QTRY_VERIFY(page->isVisible());
    // The "Mensajes" link of the main page.
    QTextCursor link;
    for (QTextBlock block = page->document()->begin(); block.isValid() && link.isNull(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().anchorHref() == QStringLiteral("mensajes.htm")) {
          link = QTextCursor(page->document());
          // Position + 1 puts the cursor after the link's first character. The centre of the
          // cursor rectangle then lies on the link, not on the boundary with the text before it.
          link.setPosition(it.fragment().position() + 1);
          break;
        }
      }
    }
    QVERIFY(!link.isNull());
    page->setTextCursor(link);
    // Scrolls the link into view, so the click point falls inside the viewport.
    page->ensureCursorVisible();
    const QPoint at = page->cursorRect(link).center();
    QTest::mouseClick(page->viewport(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(page->documentTitle(), QStringLiteral("Mensajes"));
    // The followed link is loaded under the "its" scheme, from inside the archive.
    QCOMPARE(page->source().scheme(), QStringLiteral("its"));
    QVERIFY(Window(handle)->windowTitle().startsWith(QStringLiteral("Mensajes - ")));
    QCOMPARE(Tree(handle)->currentItem()->text(0), QStringLiteral("Mensajes"));
  }

  void treeSelectionShowsTheTopic() {
    const auto handle = Call(chm_, educa::hhctrl::HH_DISPLAY_TOC);
    QTreeWidget* tree = Tree(handle);
    // The first child of the second top-level entry has a page of its own.
    QTreeWidgetItem* tables = tree->topLevelItem(1)->child(0);
    QCOMPARE(tables->text(0), QStringLiteral("Las tablas que se leen"));
    tree->setCurrentItem(tables);
    QCOMPARE(Page(handle)->documentTitle(), QStringLiteral("Las tablas que se leen"));
    // A folder without a page leaves the page as it is.
    tree->setCurrentItem(tree->topLevelItem(1));
    QCOMPARE(Page(handle)->documentTitle(), QStringLiteral("Las tablas que se leen"));
  }

  void oneWindowPerFile() {
    // A byte-for-byte copy under another name gets its own window. Windows follow the file path
    // given, not the file's content.
    const QByteArray copy = Copy(QStringLiteral("OTRA.chm"), Original());
    const auto first = Call(chm_, educa::hhctrl::HH_DISPLAY_TOC);
    const auto second = Call(copy, educa::hhctrl::HH_DISPLAY_TOC);
    QVERIFY(first != 0 && second != 0 && first != second);
    // Topic and context requests go to the window already open for their file.
    QCOMPARE(Call(chm_ + "::/tablas.htm", educa::hhctrl::HH_DISPLAY_TOPIC), first);
    QCOMPARE(Call(copy, educa::hhctrl::HH_HELP_CONTEXT, 4), second);
    QCOMPARE(HelpWindows().size(), 2);
  }

  void otherCommandsDoNothing() {
    // Commands outside those handled, including the largest unsigned value, return a null handle
    // and open no window.
    for (const unsigned command : {3u, 14u, 16u, 0x0Fu + 100u, 0xFFFFFFFFu}) {
      QCOMPARE(Call(chm_, command, 1), educa::hhctrl::WindowHandle{0});
    }
    // No file name, and an empty file name, also return a null handle for display commands.
    QCOMPARE(Call(QByteArray(), educa::hhctrl::HH_DISPLAY_TOC), educa::hhctrl::WindowHandle{0});
    QCOMPARE(Call(QByteArray(""), educa::hhctrl::HH_HELP_CONTEXT, 1), educa::hhctrl::WindowHandle{0});
    QVERIFY(HelpWindows().isEmpty());
  }

  void closeAllLeavesNoHelpWindow() {
    const auto first = Call(chm_, educa::hhctrl::HH_DISPLAY_TOC);
    // A missing file still gets a window, where the failure is shown, so there are two.
    const auto second = Call(QByteArrayLiteral("/no/existe.chm"), educa::hhctrl::HH_DISPLAY_TOC);
    QVERIFY(first != 0 && second != 0);
    QCOMPARE(HelpWindows().size(), 2);
    QCOMPARE(Call(QByteArray(), educa::hhctrl::HH_CLOSE_ALL), educa::hhctrl::WindowHandle{0});
    QVERIFY(HelpWindows().isEmpty());
    // The first handle no longer resolves to any widget.
    QVERIFY(QWidget::find(static_cast<WId>(first)) == nullptr);
    // And a new request opens a new window.
    QVERIFY(Call(chm_, educa::hhctrl::HH_DISPLAY_TOC) != 0);
    QCOMPARE(HelpWindows().size(), 1);
  }

  void searchFindsWordsWithAndWithoutAccents_data() {
    QTest::addColumn<QString>("words");
    // All three spellings must give the same results and the same mark, so matching ignores both
    // case and accents.
    QTest::newRow("as written") << QStringLiteral("exportación");
    QTest::newRow("without the accent") << QStringLiteral("exportacion");
    QTest::newRow("capitals") << QStringLiteral("EXPORTACIÓN");
  }

  void searchFindsWordsWithAndWithoutAccents() {
    QFETCH(QString, words);
    const auto handle = Call(chm_, educa::hhctrl::HH_DISPLAY_TOC);
    QWidget* page = TabPage(handle, QStringLiteral("Buscar"));
    QVERIFY(page != nullptr);
    Tabs(handle)->setCurrentWidget(page);
    auto* field = page->findChild<QLineEdit*>();
    // Making the search tab current gives the keyboard to its field.
    QCOMPARE(Window(handle)->focusWidget(), field);
    field->setText(words);  // typed as an input method would
    QTest::keyClick(field, Qt::Key_Return);
    // Every page saying it, the one saying it most first.
    QCOMPARE(Results(handle), (QStringList{QStringLiteral("La orden educa-export"), QStringLiteral("Uso independiente"),
                                           QStringLiteral("Uso desde Plenhora")}));

    // Enter on a result shows its page with the words marked.
    auto* list = page->findChild<QListWidget*>();
    // Row 1 is "Uso independiente", the second-ranked page.
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(Page(handle)->documentTitle(), QStringLiteral("Uso independiente"));
    const QList<QTextEdit::ExtraSelection> marked = Page(handle)->extraSelections();
    // Exactly one mark, and its text is the word as the page writes it, whatever spelling was
    // searched.
    QCOMPARE(marked.size(), 1);
    QCOMPARE(marked.front().cursor.selectedText(), QStringLiteral("exportación"));
    // Pages opened otherwise than from the search carry no marks.
    Tabs(handle)->setCurrentIndex(0);
    // Index 0 is the contents tab. A topic request from the program clears the marks that the
    // search left.
    Call(chm_ + "::/mensajes.htm", educa::hhctrl::HH_DISPLAY_TOPIC);
    QTRY_COMPARE(Page(handle)->documentTitle(), QStringLiteral("Mensajes"));
    QVERIFY(Page(handle)->extraSelections().isEmpty());
  }

  void searchRanksTitlesAndSaysWhenNothingIsFound() {
    const auto handle = Call(chm_, educa::hhctrl::HH_DISPLAY_TOC);
    QWidget* page = TabPage(handle, QStringLiteral("Buscar"));
    Tabs(handle)->setCurrentWidget(page);
    auto* field = page->findChild<QLineEdit*>();
    auto* button = page->findChild<QPushButton*>();
    QCOMPARE(button->text(), QStringLiteral("&Buscar"));
    field->setText(QStringLiteral("mensajes"));
    // Clicking the button runs the search as Return does in the field.
    button->click();
    QVERIFY(Results(handle).size() > 1);
    // A page whose title contains the word ranks first, even though other pages also contain it.
    QCOMPARE(Results(handle).front(), QStringLiteral("Mensajes"));  // the page titled so
    field->setText(QStringLiteral("palabrainexistente"));
    button->click();
    QVERIFY(Results(handle).isEmpty());
    bool told = false;
    // After an empty search a label says so. Any label in the tab with that exact text counts.
    for (QLabel* label : page->findChildren<QLabel*>())
      told |= label->text() == QStringLiteral("No se ha encontrado ningún tema.");
    QVERIFY(told);
  }

  void findBarFindsInThePage() {
    const auto handle = Call(chm_ + "::/independiente.htm", educa::hhctrl::HH_DISPLAY_TOPIC);
    QMainWindow* window = Window(handle);
    QTRY_COMPARE(Page(handle)->documentTitle(), QStringLiteral("Uso independiente"));
    // Waiting for exposure before triggering lets the find bar be shown and given focus.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    Action(handle, QStringLiteral("Buscar en la página"))->trigger();
    // Triggering the action gives the keyboard to the find bar's field.
    auto* field = qobject_cast<QLineEdit*>(window->focusWidget());
    QVERIFY(field != nullptr);
    QVERIFY(field->isVisible());
    QTest::keyClicks(field, QStringLiteral("aceptar"));
    // Each keystroke searches again. Lowercase "aceptar" finds the page's "Aceptar", so case is
    // ignored and the selection is the page's own text.
    QCOMPARE(Page(handle)->textCursor().selectedText(), QStringLiteral("Aceptar"));
    const int first = Page(handle)->textCursor().position();
    // Return goes to a later match, so the page holds at least two. Shift+Return comes back to the
    // first one.
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(Page(handle)->textCursor().position() > first);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(Page(handle)->textCursor().position(), first);
    // Accents and case aside, as "Buscar" finds words.
    for (const QString& typed :
         {QStringLiteral("EXTENSION"), QStringLiteral("extensión"), QStringLiteral("Éxtension")}) {
      field->clear();
      // One key event whose text is the whole word, as an input method commits it, rather than one
      // event per letter.
      QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, typed, Qt::NoModifier);  // as typed
      QCOMPARE(Page(handle)->textCursor().selectedText(), QStringLiteral("extensión"));
    }
    field->clear();
    // A word absent from the page produces the "No se encuentra" label beside the field.
    QTest::keyClicks(field, QStringLiteral("zzzz"));
    bool told = false;
    for (QLabel* label : field->parentWidget()->findChildren<QLabel*>())
      told |= label->text() == QStringLiteral("No se encuentra");
    QVERIFY(told);
    // Escape hides the find bar.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!field->isVisible());
  }

  void printOffersTheSystemsPrintDialog() {
    const auto handle = Call(chm_, educa::hhctrl::HH_DISPLAY_TOC);
    QAction* print = Action(handle, QStringLiteral("Imprimir"));
    QVERIFY(print != nullptr);
    // The print action is bound to the platform's standard Print key sequence.
    QCOMPARE(print->shortcut(), QKeySequence(QKeySequence::Print));
    QString seen;
    // trigger() blocks inside the modal dialog's event loop. This timer fires inside that loop,
    // records the dialog's class and title, and rejects the dialog. If no modal widget is up after
    // 200 ms, seen stays empty and the comparison fails.
    QTimer::singleShot(200, [&seen] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (dialog == nullptr) return;
      seen = QString::fromLatin1(dialog->metaObject()->className()) + QLatin1Char('|') + dialog->windowTitle();
      qobject_cast<QDialog*>(dialog)->reject();
    });
    print->trigger();  // returns once the dialog is closed
    QCOMPARE(seen, QStringLiteral("QPrintDialog|Imprimir"));
    // A printer, not the save icon it once had.
    const QImage icon = print->icon().pixmap(16).toImage();
    QVERIFY(!icon.isNull());
    // The icon's pixels must differ from the style's save icon at 16 pixels.
    QVERIFY(icon != Window(handle)->style()->standardIcon(QStyle::SP_DialogSaveButton).pixmap(16).toImage());
  }

  void zoomScalesTheWholePage() {
    const auto handle = Call(chm_ + "::/mensajes.htm", educa::hhctrl::HH_DISPLAY_TOPIC);
    QTRY_COMPARE(Page(handle)->documentTitle(), QStringLiteral("Mensajes"));
    // The window must be active, or its Ctrl shortcuts do not reach it.
    QVERIFY(QTest::qWaitForWindowActive(Window(handle)));  // for its shortcuts
    const QString heading = QStringLiteral("Mensajes y qué hacer");
    const QString text = QStringLiteral("Cuando algo falla");
    const double headingPoints = PointSize(handle, heading);
    const double textPoints = PointSize(handle, text);
    // The heading is larger than the body text. Both sizes are the 100 % reference for every step.
    QVERIFY(headingPoints > textPoints && textPoints > 0);
    QWidget* viewport = Page(handle)->viewport();
    // Each call sends a Ctrl+wheel event with an angle delta of delta eighths of a degree. 120 is
    // one notch, so -240 is two notches down.
    const auto wheel = [&](int delta) {
      QWheelEvent event(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta),
                        Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(viewport, &event);
    };
    struct Step {
      std::function<void()> act;
      double percent;
    };
    // Each step's expected zoom is cumulative in steps of 10: 110, 120, one notch up to 130, two
    // notches down to 110, then 100, 90, Ctrl+0 back to 100, and 110.
    const Step steps[] = {
        {[&] { QTest::keyClick(Window(handle), Qt::Key_Plus, Qt::ControlModifier); }, 110},
        {[&] { QTest::keyClick(Window(handle), Qt::Key_Plus, Qt::ControlModifier); }, 120},
        {[&] { wheel(120); }, 130},
        {[&] { wheel(-240); }, 110},
        {[&] { QTest::keyClick(Window(handle), Qt::Key_Minus, Qt::ControlModifier); }, 100},
        {[&] { QTest::keyClick(Window(handle), Qt::Key_Minus, Qt::ControlModifier); }, 90},
        {[&] { QTest::keyClick(Window(handle), Qt::Key_0, Qt::ControlModifier); }, 100},
        {[&] { QTest::keyClick(Window(handle), Qt::Key_Plus, Qt::ControlModifier); }, 110},
    };
    for (const Step& step : steps) {
      step.act();

      // Both sizes scale by the same percent, so the whole page is zoomed, not just one size.
      // QCOMPARE on doubles is fuzzy, which absorbs rounding.
      QCOMPARE(PointSize(handle, heading), headingPoints * step.percent / 100);
      QCOMPARE(PointSize(handle, text), textPoints * step.percent / 100);
    }
    // Another page comes at the same zoom.
    Call(chm_ + "::/tablas.htm", educa::hhctrl::HH_DISPLAY_TOPIC);
    QTRY_COMPARE(Page(handle)->documentTitle(), QStringLiteral("Las tablas que se leen"));
    // The last step left 110 %. The new page's heading must have the same base size as the first
    // page's heading for this to hold.
    QCOMPARE(PointSize(handle, QStringLiteral("Las tablas que se leen")), headingPoints * 1.1);
  }

  void paneHidesAndTheWindowIsRememberedPerUser() {
    auto handle = Call(chm_, educa::hhctrl::HH_DISPLAY_TOC);
    QMainWindow* window = Window(handle);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // One action toggles the pane, and its text switches between "Ocultar" and "Mostrar".
    QAction* pane = Action(handle, QStringLiteral("Ocultar"));
    QVERIFY(pane != nullptr);
    pane->trigger();
    QVERIFY(!Tabs(handle)->isVisible());
    QCOMPARE(pane->text(), QStringLiteral("Mostrar"));
    pane->trigger();
    QVERIFY(Tabs(handle)->isVisible());
    // Three triggers leave the pane hidden for the saved state.
    pane->trigger();
    window->resize(720, 500);
    QTRY_COMPARE(window->size(), QSize(720, 500));
    // Closing the window writes the settings file.
    window->close();
    QVERIFY(QFile::exists(SettingsFile()));
    QCOMPARE(Call(QByteArray(), educa::hhctrl::HH_CLOSE_ALL), educa::hhctrl::WindowHandle{0});

    // A new window, as in the next run: the same size, the pane hidden.
    handle = Call(chm_, educa::hhctrl::HH_DISPLAY_TOC);
    QVERIFY(QTest::qWaitForWindowExposed(Window(handle)));
    QCOMPARE(Window(handle)->size(), QSize(720, 500));
    QVERIFY(!Tabs(handle)->isVisible());
    QCOMPARE(Action(handle, QStringLiteral("Mostrar"))->isChecked(), false);
  }

  // The keyboard alone: the window opens with it in the contents tree, Alt+C, Alt+N and Alt+S
  // go to the tabs, F6 goes between the pane and the page.
  void theKeyboardStartsInTheTreeAndMovesByAltAndF6() {
    const auto handle = Call(chm_, educa::hhctrl::HH_DISPLAY_TOC);
    QMainWindow* window = Window(handle);
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The contents tree has the keyboard as soon as the window is active.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Tree(handle)));
    const QTreeWidgetItem* first = Tree(handle)->currentItem();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // The current entry changes with one Down key, with no click needed first.
    QVERIFY(Tree(handle)->currentItem() != first);  // the arrows move in the tree at once

    // Each step presses a key on whatever has focus, then checks the selected tab and the focused
    // widget's class. For example, F6 from the tree goes to the browser, and F6 again comes back.
    const struct {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      const char* tab;
      const char* focus;  // the class of the widget with the keyboard
    } steps[] = {
        {Qt::Key_F6, Qt::NoModifier, "Contenido", "educa::hhctrl::HelpBrowser"},
        {Qt::Key_F6, Qt::NoModifier, "Contenido", "QTreeWidget"},
        {Qt::Key_F6, Qt::ShiftModifier, "Contenido", "educa::hhctrl::HelpBrowser"},
        {Qt::Key_N, Qt::AltModifier, "Índice", "QLineEdit"},
        {Qt::Key_F6, Qt::NoModifier, "Índice", "educa::hhctrl::HelpBrowser"},
        {Qt::Key_F6, Qt::NoModifier, "Índice", "QLineEdit"},
        {Qt::Key_S, Qt::AltModifier, "Buscar", "QLineEdit"},
        {Qt::Key_C, Qt::AltModifier, "Contenido", "QTreeWidget"},
    };
    for (const auto& step : steps) {
      QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
      QCOMPARE(CurrentTab(handle), QString::fromUtf8(step.tab));
      QVERIFY(QApplication::focusWidget() != nullptr);
      // QCOMPARE on two const char* compares them as strings, not as pointers.
      QCOMPARE(QApplication::focusWidget()->metaObject()->className(), step.focus);
    }
    // With the pane hidden F6 leaves the keyboard on the page.
    Action(handle, QStringLiteral("Ocultar"))->trigger();
    // With the pane hidden, F6 has nothing to move to, so the browser keeps the keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget()->metaObject()->className(), "educa::hhctrl::HelpBrowser");
  }

  // The Russian file has no index: no index tab, and asked for its index it shows its contents.
  void aFileWithoutAnIndexHasNoIndexTab() {
    const QByteArray keyword("Раздел");
    const QByteArray russian(RUSSIAN_CHM_PATH);
    // An index request with a keyword, on a file that has no index.
    const auto handle =
        Call(russian, educa::hhctrl::HH_DISPLAY_INDEX, reinterpret_cast<std::uintptr_t>(keyword.constData()));
    QTRY_VERIFY(Window(handle)->isVisible());
    QTabWidget* tabs = Tabs(handle);
    // The "Índice" tab still exists but is hidden, and the request falls back to the contents tab
    // on the start page.
    QVERIFY(!tabs->isTabVisible(tabs->indexOf(TabPage(handle, QStringLiteral("Índice")))));
    QCOMPARE(CurrentTab(handle), QStringLiteral("Contenido"));
    QCOMPARE(Page(handle)->documentTitle(), QStringLiteral("Начало"));
    // A file with one keeps it.
    QVERIFY(Tabs(Call(chm_, educa::hhctrl::HH_DISPLAY_TOC))->isTabVisible(1));
  }

  // Each file's window where it was last, a second file's window not on top of the first, and
  // the zoom as the user left it.
  void eachFileKeepsItsPlaceAndThePagesTheirZoom() {
    const QByteArray varias(VARIAS_CHM_PATH);
    // Target positions far enough apart that each window's saved place can be told apart.
    const QPoint places[] = {QPoint(60, 50), QPoint(300, 200)};
    auto educa = Call(chm_, educa::hhctrl::HH_DISPLAY_TOC);
    QVERIFY(QTest::qWaitForWindowExposed(Window(educa)));
    auto other = Call(varias, educa::hhctrl::HH_DISPLAY_TOC);
    QVERIFY(QTest::qWaitForWindowExposed(Window(other)));
    // With no saved places, since cleanup removed the settings, the second window opens at least
    // 32 pixels away from the first, measured as a Manhattan length.
    QVERIFY((Window(other)->pos() - Window(educa)->pos()).manhattanLength() >= 32);
    Window(educa)->move(places[0]);
    Window(other)->move(places[1]);
    QTRY_COMPARE(Window(other)->pos(), places[1]);
    // Two zoom steps of 10 % each take the page to 120 %, which is what gets saved.
    Action(educa, QStringLiteral("Ampliar"))->trigger();
    Action(educa, QStringLiteral("Ampliar"))->trigger();
    QCOMPARE(Call(QByteArray(), educa::hhctrl::HH_CLOSE_ALL), educa::hhctrl::WindowHandle{0});

    // The next run: varias first, then EDUCA, each at its own place, the pages at 120 %.
    other = Call(varias, educa::hhctrl::HH_DISPLAY_TOC);
    QVERIFY(QTest::qWaitForWindowExposed(Window(other)));
    educa = Call(chm_, educa::hhctrl::HH_DISPLAY_TOC);
    QVERIFY(QTest::qWaitForWindowExposed(Window(educa)));
    QCOMPARE(Window(educa)->pos(), places[0]);
    QCOMPARE(Window(other)->pos(), places[1]);
    const double zoomed = PointSize(educa, kMainPage);
    Action(educa, QStringLiteral("Tamaño normal"))->trigger();
    // "Tamaño normal" undoes the saved zoom, so the size seen before was 1.2 times the normal
    // size.
    QCOMPARE(zoomed, PointSize(educa, kMainPage) * 1.2);
  }

  // Links and contents entries into another help file beside this one open that file's window
  // on the page; a file that is not there is said so.
  void pagesOfAnotherFileOpenInItsWindow() {
    const QByteArray varias(VARIAS_CHM_PATH);
    const auto handle = Call(varias, educa::hhctrl::HH_DISPLAY_TOC);
    QTRY_VERIFY(Window(handle)->isVisible());
    const QString start = Page(handle)->toPlainText();
    // The link writes the file's name in capitals, the file on the disk has it in lower case.
    emit Page(handle)->anchorClicked(QUrl(QStringLiteral("ms-its:GRANDE.CHM::/temas/tema0007.htm")));
    QTRY_COMPARE(HelpWindows().size(), 2);
    QMainWindow* large = nullptr;
    for (QMainWindow* window : HelpWindows()) {
      if (window != Window(handle)) large = window;
    }
    QVERIFY(large != nullptr);
    auto* largePage = large->findChild<QTextBrowser*>();
    QTRY_VERIFY(largePage->toPlainText().contains(QStringLiteral("Texto del tema 7.")));
    // The window that followed the link keeps its own page. The target opens in the other file's
    // window.
    QCOMPARE(Page(handle)->toPlainText(), start);

    QTreeWidget* tree = Tree(handle);
    // A contents entry into the same other file reuses the window already open for it, so the
    // count stays at two.
    tree->setCurrentItem(tree->findItems(QStringLiteral("Tema de otro archivo"), Qt::MatchExactly).value(0));
    QTRY_VERIFY(largePage->toPlainText().contains(QStringLiteral("Texto del tema 42.")));
    QCOMPARE(HelpWindows().size(), 2);

    tree->setCurrentItem(tree->findItems(QStringLiteral("Archivo que falta"), Qt::MatchExactly).value(0));
    // The missing file's path is resolved against the folder of the file whose entry names it.
    const QString missing = QFileInfo(QString::fromLocal8Bit(varias)).dir().filePath(QStringLiteral("falta.chm"));
    QTRY_VERIFY2(
        Page(handle)->toPlainText().contains(QStringLiteral("No se encuentra el archivo de ayuda %1.").arg(missing)),
        qPrintable(Page(handle)->toPlainText()));
    QCOMPARE(HelpWindows().size(), 2);
    // No other file of that name, but this file has the page: it shows here.
    tree->setCurrentItem(tree->findItems(QStringLiteral("Nombre antiguo"), Qt::MatchExactly).value(0));
    QTRY_VERIFY(Page(handle)->toPlainText().contains(QStringLiteral("Página de destino.")));
    QCOMPARE(HelpWindows().size(), 2);
  }

  void keywordFieldTakesTheKeyboardAndEnterOffersEveryTopic() {
    const auto handle = Call(chm_, educa::hhctrl::HH_DISPLAY_TOC);
    QVERIFY(QTest::qWaitForWindowExposed(Window(handle)));
    Tabs(handle)->setCurrentWidget(TabPage(handle, QStringLiteral("Índice")));
    // Switching to the index tab gives the keyboard to the keyword field.
    auto* field = qobject_cast<QLineEdit*>(Window(handle)->focusWidget());
    QVERIFY(field != nullptr);
    QTest::keyClicks(field, QStringLiteral("errores"));
    QTest::keyClick(field, Qt::Key_Return);
    // "Errores" has two topics: a menu offers them, and choosing one shows it.
    QTRY_VERIFY(TopicsMenu() != nullptr);
    QStringList offered;
    for (QAction* action : TopicsMenu()->actions()) {
      if (!action->isSeparator()) offered.append(action->text());
    }
    // The topics of "Errores" are offered in this order, with separators skipped.
    QCOMPARE(offered, (QStringList{QStringLiteral("Mensajes"), QStringLiteral("Códigos de salida")}));
    QTest::keyClick(TopicsMenu(), Qt::Key_Down);
    // The result is the second offer's page, "Códigos de salida" opening "La orden educa-export".
    // So the menu opened with its first entry active, and Down moved to the second.
    QTest::keyClick(TopicsMenu(), Qt::Key_Return);
    QTRY_COMPARE(Page(handle)->documentTitle(), QStringLiteral("La orden educa-export"));

    // The same keyword asked for by the program offers the same choice.
    const QByteArray keyword("Errores");
    // A program request for a keyword with several topics opens the same menu. The test closes it
    // so no popup is left for cleanup.
    Call(chm_, educa::hhctrl::HH_DISPLAY_INDEX, reinterpret_cast<std::uintptr_t>(keyword.constData()));
    QTRY_VERIFY(TopicsMenu() != nullptr);
    TopicsMenu()->close();
  }

  void aPolishFileInItsOwnLanguage() {
    const QByteArray polish(POLISH_CHM_PATH);
    auto handle = Call(polish, educa::hhctrl::HH_DISPLAY_TOC);
    // The file's own title, in Polish, ends the window title.
    QTRY_VERIFY(Window(handle)->windowTitle().endsWith(QStringLiteral(" - Pomoc: Łódź i źródła")));
    QTreeWidget* tree = Tree(handle);
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Zarządzanie"));
    QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("Źródła"));
    // The index: the Keyword entry named, a keyword typed in Polish found.
    const QByteArray keyword = QStringLiteral("źródło").toUtf8();
    // The keyword is passed in UTF-8. The same file's window is returned, now on its index tab.
    handle = Call(polish, educa::hhctrl::HH_DISPLAY_INDEX, reinterpret_cast<std::uintptr_t>(keyword.constData()));
    auto* list = TabPage(handle, QStringLiteral("Índice"))->findChild<QListWidget*>();
    // The list starts at "Łódź", and the UTF-8 keyword selects its exact entry.
    QCOMPARE(list->item(0)->text(), QStringLiteral("Łódź"));
    QCOMPARE(list->currentItem()->text(), QStringLiteral("źródło"));
    // Its page, written in 1250 without saying so, is read in the file's code page.
    QTRY_VERIFY_WITH_TIMEOUT(Window(handle)->windowTitle().startsWith(QStringLiteral("Źródła - ")), 1000);
  }

  // Its contents entry names "Раздел работы" and its page "Раздел.htm" by references such as
  // &Dstrok; for the byte of Р.
  void aRussianFileWhoseContentsNameItsLettersByOtherNames() {
    const QByteArray russian(RUSSIAN_CHM_PATH);
    const auto handle = Call(russian, educa::hhctrl::HH_DISPLAY_TOC);
    QTRY_VERIFY(Window(handle)->isVisible());
    QTreeWidget* tree = Tree(handle);
    QCOMPARE(tree->topLevelItemCount(), 2);
    // The entry's name arrives correctly in Cyrillic, and selecting it opens the page that the
    // same kind of references name.
    QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("Раздел работы"));
    tree->setCurrentItem(tree->topLevelItem(1));
    QTRY_COMPARE(Page(handle)->documentTitle(), QStringLiteral("Раздел работы"));
    QVERIFY(Page(handle)->toPlainText().contains(QStringLiteral("Порядок работы с данными.")));
  }

  // A directory chunk that names itself as the next one: chmlib's own listing would go round
  // for ever; the window says the file is damaged, and goes on answering.
  void aLoopingFileIsDamaged() {
    QByteArray looping = Original();
    // The 64-bit little-endian value at 0x48 is taken as the directory's offset.
    const auto directory = static_cast<qsizetype>(qFromLittleEndian<quint64>(looping.constData() + 0x48));
    // The signature is checked first, so a file whose layout differs fails here instead of having
    // arbitrary bytes overwritten.
    QCOMPARE(looping.mid(directory + 0x54, 4), QByteArrayLiteral("PMGL"));
    // Writes a 32-bit little-endian zero at 0x10 past that signature. The test's own comment
    // describes this as the chunk naming itself as the next one.
    qToLittleEndian<qint32>(0, looping.data() + directory + 0x54 + 0x10);
    const QByteArray file = Copy(QStringLiteral("bucle.chm"), looping);
    const auto handle = Call(file, educa::hhctrl::HH_HELP_CONTEXT, 1);
    QTRY_VERIFY(Window(handle)->isVisible());
    QVERIFY(Page(handle)->toPlainText().contains(
        QStringLiteral("El archivo de ayuda %1 está dañado o no es un archivo de ayuda compilada.")
            .arg(QString::fromLocal8Bit(file))));
    // After reporting the damage, the window still answers a second request with the same handle,
    // instead of hanging.
    QCOMPARE(Call(file, educa::hhctrl::HH_DISPLAY_TOC), handle);
  }

  // 2,000 pages: the start page, the whole contents and the context numbers.
  void aLargeFileIsWhole() {
    const QByteArray large(LARGE_CHM_PATH);
    const auto handle = Call(large, educa::hhctrl::HH_DISPLAY_TOC);
    QTRY_VERIFY(Window(handle)->isVisible());
    QVERIFY2(Page(handle)->toPlainText().contains(QStringLiteral("Ayuda grande.")),
             qPrintable(Page(handle)->toPlainText()));
    QTreeWidget* tree = Tree(handle);
    QCOMPARE(tree->topLevelItemCount(), 1);
    // One top-level entry with 1999 children, which together are the 2,000 pages.
    QCOMPARE(tree->topLevelItem(0)->childCount(), 1999);
    // Children are counted from zero, so index 1233 is topic 1234. Its page loads without polling.
    tree->setCurrentItem(tree->topLevelItem(0)->child(1233));
    QVERIFY(Page(handle)->toPlainText().contains(QStringLiteral("Texto del tema 1234.")));
    // A context number deep in the map also reaches its topic in the same window.
    Call(large, educa::hhctrl::HH_HELP_CONTEXT, 1500);
    QVERIFY(Page(handle)->toPlainText().contains(QStringLiteral("Texto del tema 1500.")));
  }

  // Contents entries and topic requests as help files write them.
  void contentsLinksOfEveryKind() {
    const QByteArray varias(VARIAS_CHM_PATH);
    for (const char* scheme : {"http", "mailto"}) {
      // Routes http and mailto addresses to RecordUrl instead of the desktop's browser. The
      // handler is called by method name, so RecordUrl must be a slot.
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "RecordUrl");
    }
    const auto handle = Call(varias, educa::hhctrl::HH_DISPLAY_TOC);
    QTRY_VERIFY(Window(handle)->isVisible());
    QTreeWidget* tree = Tree(handle);
    // A recursive, exact search of the tree. It gives nullptr when nothing matches, and the
    // QVERIFY2 then fails naming the entry.
    const auto item = [&](const QString& name) {
      const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
      return found.isEmpty() ? nullptr : found.first();
    };
    // Each entry must bring up a page that contains the given text.
    const struct {
      const char* entry;
      const char* shows;
    } pages[] = {
        {"Otra escapada", "Otra página."},
        {"Destino por ms-its", "Página de destino."},
        {"Marcos", "Menú del marco"},
    };
    for (const auto& page : pages) {
      tree->setCurrentItem(item(QString::fromUtf8(page.entry)));
      QVERIFY2(Page(handle)->toPlainText().contains(QString::fromUtf8(page.shows)), page.entry);
    }
    // Web addresses go to the desktop's browser; the page stays.
    tree->setCurrentItem(item(QStringLiteral("Web")));
    tree->setCurrentItem(item(QStringLiteral("Web con barra invertida")));
    tree->setCurrentItem(item(QStringLiteral("Correo")));
    QVERIFY(Page(handle)->toPlainText().contains(QStringLiteral("Menú del marco")));
    QCOMPARE(openedUrls_, (QList<QUrl>{QUrl(QStringLiteral("http://ejemplo.invalid/contenido")),
                                       QUrl(QStringLiteral("http://ejemplo.invalid/version3.html")),
                                       QUrl(QStringLiteral("mailto:ayuda@ejemplo.invalid"))}));
    // The handlers are removed so they do not stay registered after this test.
    for (const char* scheme : {"http", "mailto"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    // A topic asked for with escapes.
    Call(varias + "::/otra%20pagina.htm", educa::hhctrl::HH_DISPLAY_TOPIC);
    QVERIFY(Page(handle)->toPlainText().contains(QStringLiteral("Otra página.")));
  }

 public slots:
  // Collects every address handed to QDesktopServices while the handlers above are set.
  void RecordUrl(const QUrl& url) { openedUrls_.append(url); }

 private:
  // Only contentsLinksOfEveryKind reads this list, and it is never cleared.
  QList<QUrl> openedUrls_;
};

// Builds the QApplication and runs the slots. This happens after the namespace-scope initialiser
// has already set the settings folder.
QTEST_MAIN(HtmlHelpDisplayTest)
#include "HtmlHelpDisplay_test.moc"
