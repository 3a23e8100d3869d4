// SPDX-License-Identifier: GPL-3.0-or-later
// The page pane on a real X server with help files compiled by chmcmd: it shows what is in the
// archive and nothing else, follows the links help files write, and shows each page's text.
#include "hhctrl/HelpBrowser.h"
#include "hhctrl/ChmArchive.h"
#include "hhctrl/PageLimits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records the addresses the desktop would open, in place of a browser.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  std::vector<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened.push_back(url); }
};

class PagePane : public testing::Test {
 protected:
  void SetUp() override {
    educa::hhctrl::ChmArchive::OpenError error{};
    archive_ = educa::hhctrl::ChmArchive::Open(VARIAS_CHM_PATH, error);
    ASSERT_TRUE(archive_) << VARIAS_CHM_PATH;
    browser_ = std::make_unique<educa::hhctrl::HelpBrowser>();
    browser_->SetArchive(archive_.get(), QStringLiteral("varias.chm"));
    browser_->resize(700, 900);
    browser_->show();
    for (const char* scheme : {"http", "https", "mailto"}) {
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder_, "Open");
    }
  }

  void TearDown() override {
    for (const char* scheme : {"http", "https", "mailto"})
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  }

  void Show(const char* page) {
    browser_->setSource(educa::hhctrl::HelpBrowser::UrlFor(page));
    QApplication::processEvents();
  }

  QString Text() const { return browser_->document()->toPlainText(); }

  // How many pixels of the pane come close to the colour.
  int Pixels(QRgb colour) {
    QApplication::processEvents();
    const QImage shot = browser_->viewport()->grab().toImage();
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) {
        const QRgb p = shot.pixel(x, y);
        if (std::abs(qRed(p) - qRed(colour)) < 30 && std::abs(qGreen(p) - qGreen(colour)) < 30 &&
            std::abs(qBlue(p) - qBlue(colour)) < 30) {
          ++count;
        }
      }
    }
    return count;
  }

  std::unique_ptr<educa::hhctrl::ChmArchive> archive_;
  std::unique_ptr<educa::hhctrl::HelpBrowser> browser_;
  UrlRecorder recorder_;
};

// The page names a red image on the disk by a file: address, a ../ path and an absolute path;
// the green one is in the archive. Run from a folder beside the disk's, where the ../ path
// names the real file.
TEST_F(PagePane, ImagesComeFromTheArchiveOnly) {
  const QString before = QDir::currentPath();
  const QDir disk(QStringLiteral(DISK_DIR));
  ASSERT_TRUE(disk.exists(QStringLiteral("secreto.png")));
  QDir::setCurrent(disk.absoluteFilePath(QStringLiteral("..")));
  QDir().mkpath(QStringLiteral("junto"));
  QDir::setCurrent(QStringLiteral("junto"));
  ASSERT_TRUE(QFile::exists(QStringLiteral("../disco/secreto.png")));
  Show("/inicio.htm");
  EXPECT_GT(Pixels(qRgb(0, 160, 0)), 24 * 24 / 2) << "the archive's image is shown";
  EXPECT_EQ(Pixels(qRgb(255, 0, 0)), 0) << "an image from the disk is shown";
  // Nor does anything the document asks for come back from the disk.
  for (const QString& name :
       {QUrl::fromLocalFile(disk.absoluteFilePath(QStringLiteral("secreto.png"))).toString(),
        QStringLiteral("../disco/secreto.png"), disk.absoluteFilePath(QStringLiteral("secreto.png"))}) {
    const QVariant image = browser_->document()->resource(QTextDocument::ImageResource, QUrl(name));
    EXPECT_LE(qvariant_cast<QImage>(image).width(), 1) << name.toStdString();
    const QVariant bytes = browser_->loadResource(QTextDocument::UserResource, QUrl(name));
    EXPECT_TRUE(bytes.toByteArray().isEmpty()) << name.toStdString();
  }
  QDir::setCurrent(before);
}

// The style sheet lies in a folder of its own and names its image beside it, and the page links
// it from its body: the heading shows, on its blue bar, not white on white.
TEST_F(PagePane, AStyleSheetsImagesLieBesideTheStyleSheet) {
  Show("/tema.htm");
  EXPECT_TRUE(Text().contains(QStringLiteral("Encabezado sobre la barra")));
  EXPECT_GT(Pixels(qRgb(0, 0, 200)), 200);
}

// A division's bar with its text straight after it, and a heading closed by another level's end
// tag: the text after each is no part of the bar, nor on the bar's line.
TEST_F(PagePane, HeadingsKeepTheirTextToThemselves) {
  Show("/tema.htm");
  for (const QString& text : {QStringLiteral("Texto tras la división."), QStringLiteral("Texto tras el subtítulo.")}) {
    const QTextBlock block = browser_->document()->find(text).block();
    ASSERT_TRUE(block.isValid()) << text.toStdString();
    EXPECT_TRUE(block.text().startsWith(text)) << block.text().toStdString();
    EXPECT_EQ(block.blockFormat().headingLevel(), 0) << text.toStdString();
    EXPECT_FALSE(block.blockFormat().hasProperty(QTextFormat::BackgroundBrush)) << text.toStdString();
  }
  for (const QString& bar : {QStringLiteral("Barra de una división"), QStringLiteral("Subtítulo")}) {
    const QTextBlock block = browser_->document()->find(bar).block();
    EXPECT_EQ(block.text(), bar);
    EXPECT_TRUE(block.blockFormat().hasProperty(QTextFormat::BackgroundBrush)) << bar.toStdString();
  }
}

TEST_F(PagePane, LinksInsideTheArchive) {
  const QString disk = QUrl::fromLocalFile(QStringLiteral(DISK_DIR "/secreto.png")).toString();
  const struct {
    const char* link;
    const char* shows;  // a text of the page the link leads to
    const char* path;   // the page the pane then has as its source
  } cases[] = {
      {"ms-its:varias.chm::/destino.htm", "Página de destino.", "/destino.htm"},
      {"mk:@MSITStore:varias.chm::/otra%20pagina.htm", "Otra página.", "/otra pagina.htm"},
      {"MS-ITS:C:\\Ayuda\\varias.chm::/destino.htm#x", "Página de destino.", "/destino.htm"},
      {"Varias.chm::/destino.htm", "Página de destino.", "/destino.htm"},
      {"otra%20pagina.htm#final", "Otra página.", "/otra pagina.htm"},
      {"../../destino.htm", "Página de destino.", "/destino.htm"},
  };
  for (const auto& c : cases) {
    Show("/inicio.htm");
    emit browser_->anchorClicked(QUrl(QString::fromUtf8(c.link)));
    QApplication::processEvents();
    EXPECT_TRUE(Text().contains(QString::fromUtf8(c.shows))) << c.link << ": " << Text().toStdString();
    EXPECT_EQ(educa::hhctrl::HelpBrowser::ArchivePathOf(browser_->source()), c.path) << c.link;
  }
  // Addresses outside the archive: nothing happens.
  for (const QString& link : {disk, QStringLiteral("javascript:alert(1)"), QStringLiteral("ftp-x:algo")}) {
    Show("/inicio.htm");
    emit browser_->anchorClicked(QUrl(link));
    QApplication::processEvents();
    EXPECT_EQ(educa::hhctrl::HelpBrowser::ArchivePathOf(browser_->source()), "/inicio.htm") << link.toStdString();
  }
  EXPECT_TRUE(recorder_.opened.empty());
}

// Which addresses name a page of another help file, and which file and page.
TEST(OtherFileLink, NamesTheFileAloneAndThePage) {
  const struct {
    const char* address;
    const char* file;  // null: a page of this file, or no page of a help file
    const char* page;
  } cases[] = {
      {"ms-its:otro.chm::/pagina.htm", "otro.chm", "/pagina.htm"},
      {"MK:@MSITStore:C:\\Ayuda\\Otro.CHM::/a/b.htm#final", "Otro.CHM", "/a/b.htm#final"},
      {"ms-its:C:%5CAyuda%5Cotro.chm::/p.htm", "otro.chm", "/p.htm"},
      {"ms-its:/usr/share/ayuda/otro.chm::pagina.htm", "otro.chm", "/pagina.htm"},
      // As pages of one file link into another beside it, and as the text view hands that over.
      {"Otro.chm::/html/pagina.htm", "Otro.chm", "/html/pagina.htm"},
      {"otro.chm::/html/pagina.htm", "otro.chm", "/html/pagina.htm"},
      {"ms-its:VARIAS.CHM::/destino.htm", nullptr, nullptr},
      {"ms-its:C:\\Ayuda\\varias.chm::/destino.htm", nullptr, nullptr},
      {"ms-its:::/destino.htm", nullptr, nullptr},
      {"its:/destino.htm", nullptr, nullptr},
      {"varias.CHM::/pagina.htm", nullptr, nullptr},
      {"otro.txt::/pagina.htm", nullptr, nullptr},
      {"C:\\Ayuda\\otro.chm::/pagina.htm", nullptr, nullptr},
      {"http://ejemplo.invalid/otro.chm::/p.htm", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const auto link =
        educa::hhctrl::HelpBrowser::OtherFileLink(QString::fromUtf8(c.address), QStringLiteral("/x/varias.chm"));
    if (c.file == nullptr) {
      EXPECT_FALSE(link.has_value()) << c.address;
    } else {
      ASSERT_TRUE(link.has_value()) << c.address;
      EXPECT_EQ(link->file, QString::fromUtf8(c.file)) << c.address;
      EXPECT_EQ(link->page, QString::fromUtf8(c.page)) << c.address;
    }
  }
}

// Web addresses go to the desktop's browser (here the recorder); the pane stays on its page.
TEST_F(PagePane, WebAddressesGoToTheDesktop) {
  Show("/inicio.htm");
  emit browser_->anchorClicked(QUrl(QStringLiteral("http://ejemplo.invalid/web")));
  EXPECT_TRUE(educa::hhctrl::HelpBrowser::OpenWebAddress(QStringLiteral("mailto:ayuda@ejemplo.invalid")));
  EXPECT_TRUE(educa::hhctrl::HelpBrowser::OpenWebAddress(QStringLiteral(" HTTPS://ejemplo.invalid/a%20b ")));
  for (const char* notWeb : {"inicio.htm", "ms-its:varias.chm::/destino.htm", "file:///etc/passwd", ""}) {
    EXPECT_FALSE(educa::hhctrl::HelpBrowser::OpenWebAddress(QString::fromLatin1(notWeb))) << notWeb;
  }
  ASSERT_EQ(recorder_.opened.size(), 3u);
  EXPECT_EQ(recorder_.opened[0], QUrl(QStringLiteral("http://ejemplo.invalid/web")));
  EXPECT_EQ(recorder_.opened[1].scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(recorder_.opened[2].path(), QStringLiteral("/a b"));
  EXPECT_EQ(educa::hhctrl::HelpBrowser::ArchivePathOf(browser_->source()), "/inicio.htm");
}

TEST_F(PagePane, PagesShowTheirText) {
  const struct {
    const char* page;
    std::vector<const char*> shows;
    const char* absent;
  } cases[] = {
      {"/unicode.htm", {"Texto en UTF-16: cañón"}, "\xC3\xBF"},
      // The byte-order mark wins over the charset tag.
      {"/utf8bom.htm", {"Con marca: cañón"}, "Ã±"},
      // A frameset: its frames' pages, one after the other.
      {"/marco.htm", {"Menú del marco", "Página de destino."}, "Sin marcos"},
      // Binary bytes where a page should be.
      {"/binario.htm",
       {"No se puede leer la página /binario.htm: el archivo de ayuda varias.chm está dañado."},
       "\x01"},
      {"/nada.htm", {"No se encuentra la página /nada.htm en varias.chm."}, "\x01"},
  };
  for (const auto& c : cases) {
    Show(c.page);
    for (const char* text : c.shows)
      EXPECT_TRUE(Text().contains(QString::fromUtf8(text))) << c.page << ": " << Text().toStdString();
    EXPECT_FALSE(Text().contains(QString::fromUtf8(c.absent))) << c.page;
  }
}

// The long page's style sheet is cut to the rules that can apply to it; those still do.
TEST_F(PagePane, LongPageKeepsItsStyle) {
  Show("/largo.htm");
  const auto colourOf = [&](const char* text) {
    QTextCursor found = browser_->document()->find(QString::fromUtf8(text), 0,
                                                   QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords);
    EXPECT_FALSE(found.isNull()) << text;
    return found.charFormat().foreground().color();
  };
  EXPECT_EQ(colourOf("Fila 3"), QColor(0, 0, 0xC0));  // td.c3
  EXPECT_NE(colourOf("Fila 4"), QColor(0, 0, 0xC0));
  EXPECT_TRUE(Text().contains(QStringLiteral("Fila 3599")));
}

// ---------------------------------------------------------------------------------------------
// Pages no author writes, from a file compiled with them: each shows at once in a simpler form.

class HostilePage : public testing::Test {
 protected:
  void SetUp() override {
    educa::hhctrl::ChmArchive::OpenError error{};
    archive_ = educa::hhctrl::ChmArchive::Open(HOSTILE_CHM_PATH, error);
    ASSERT_TRUE(archive_) << HOSTILE_CHM_PATH;
    browser_.SetArchive(archive_.get(), QStringLiteral("hostil.chm"));
    browser_.resize(700, 900);
    browser_.show();
  }

  QTextDocument* Show(const char* page) {
    browser_.setSource(educa::hhctrl::HelpBrowser::UrlFor(page));
    QApplication::processEvents();
    return browser_.document();
  }

  // How deep the document's tables nest.
  static int TableDepth(QTextFrame* frame) {
    int deepest = 0;
    for (QTextFrame* child : frame->childFrames()) {
      deepest = std::max(deepest, TableDepth(child) + (qobject_cast<QTextTable*>(child) ? 1 : 0));
    }
    return deepest;
  }

  static int Images(QTextDocument* document) {
    int images = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) images += it.fragment().charFormat().isImageFormat() ? 1 : 0;
    }
    return images;
  }

  std::unique_ptr<educa::hhctrl::ChmArchive> archive_;
  educa::hhctrl::HelpBrowser browser_;
};

TEST_F(HostilePage, TablesPastTheDeepestKeptLoseTheirTagsNotTheirText) {
  for (const auto& [page, depth] :
       {std::pair{"/anidada15.htm", 15}, {"/anidada25.htm", 25}, {"/anidada300.htm", 300}}) {
    SCOPED_TRACE(page);
    QTextDocument* document = Show(page);
    EXPECT_EQ(TableDepth(document->rootFrame()), educa::hhctrl::kMaxTableDepth);
    const QString text = document->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("el fondo")));
    EXPECT_EQ(text.count(QStringLiteral("nivel")), depth);
  }
}

TEST_F(HostilePage, ImagesPastTheLastKeptBecomeTheirAlternativeText) {
  for (const auto& [page, count] : {std::pair{"/imagenes10000.htm", 10000}, {"/imagenes50000.htm", 50000}}) {
    SCOPED_TRACE(page);
    QTextDocument* document = Show(page);
    EXPECT_EQ(Images(document), educa::hhctrl::kMaxImages);
    const QString text = document->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("p%1").arg(educa::hhctrl::kMaxImages)));
    EXPECT_TRUE(text.contains(QStringLiteral("p%1").arg(count - 1)));
    EXPECT_TRUE(text.contains(QStringLiteral("tras las imagenes")));
  }
}

TEST_F(HostilePage, ScriptsAndTheirNoticesAreNoText) {
  const QString text = Show("/guion.htm")->toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("antes")));
  EXPECT_TRUE(text.contains(QStringLiteral("despues")));
  EXPECT_FALSE(text.contains(QStringLiteral("guion"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("JavaScript"))) << text.toStdString();
}

TEST_F(HostilePage, APageTooLongIsCutWithALineThatSaysSo) {
  const QString text = Show("/enorme.htm")->toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("parrafo 0 ")));
  EXPECT_FALSE(text.contains(QStringLiteral("la ultima linea")));
  EXPECT_TRUE(
      text.trimmed().endsWith(QStringLiteral("La página sigue, pero es demasiado larga para mostrarla entera.")));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // listing needs no display
  // On the X server, as the help windows are shown, also from a Wayland desktop.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}

#include "HelpBrowser_test.moc"
