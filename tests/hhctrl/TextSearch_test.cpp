// SPDX-License-Identifier: GPL-3.0-or-later
// The full-text search: folding, the words of a page, and which pages come first.
#include "hhctrl/TextSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextSearch, FoldsCaseAndAccentsOneCharacterForOne) {
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("Índice ÁÉÍÓÚÜÑ"), QStringLiteral("indice aeiouun")},
      {QStringLiteral("Exportación"), QStringLiteral("exportacion")},
      {QStringLiteral("Łódź Straße"), QStringLiteral("łodz straße")},  // ł has no accent to drop
      {QStringLiteral("ПРИВЕТ Ёж"), QStringLiteral("привет еж")},
  };
  for (const auto& [text, folded] : cases) {
    EXPECT_EQ(educa::hhctrl::TextSearch::Folded(text), folded) << text.toStdString();
    EXPECT_EQ(educa::hhctrl::TextSearch::Folded(text).size(), text.size());
  }
}

TEST(TextSearch, WordsOfTheTextAndOfThePage) {
  EXPECT_EQ(educa::hhctrl::TextSearch::Words(QStringLiteral("La exportación, 2 veces: C:\\ptemp")),
            (QStringList{"la", "exportacion", "2", "veces", "c", "ptemp"}));
  EXPECT_EQ(educa::hhctrl::TextSearch::Words(QStringLiteral("帮助文件 ok")),
            (QStringList{"帮", "助", "文", "件", "ok"}));
  QString title;
  const QString text = educa::hhctrl::TextSearch::PlainText(
      "<html><head><title>Mensajes &amp; errores</title><style>p { color: red; }</style>"
      "<script>var oculto = 1;</script></head><body><p>Uno<b>Dos</b></p><p>tres<!-- nada --></p><td>cu&aacute;tro</td>"
      "<br>cinco&nbsp;seis</body>",
      &title);
  EXPECT_EQ(title, QStringLiteral("Mensajes & errores"));
  // Inline markup within a word leaves it whole; blocks, breaks and spaces part words.
  EXPECT_EQ(educa::hhctrl::TextSearch::Words(text), (QStringList{"unodos", "tres", "cuatro", "cinco", "seis"}));
}

class Ranking : public ::testing::Test {
 protected:
  void SetUp() override {
    search_.AddPage("/inicio.htm", "<title>Inicio</title><p>La ayuda de la exportación.</p>");
    search_.AddPage("/exportar.htm",
                    "<title>Exportación</title><p>Cómo exportar: la exportación escribe el documento; "
                    "tras la exportación, el documento de intercambio.</p>");
    search_.AddPage("/tablas.htm", "<title>Tablas</title><p>Las tablas de aulas y grupos.</p>");
    search_.AddPage("/documento.htm", "<title>Documento</title><p>El documento de intercambio exportado.</p>");
  }

  std::vector<std::string> Found(const QString& query) const {
    std::vector<std::string> paths;
    for (const auto& result : search_.Find(query)) paths.push_back(search_.Pages()[result.page].path);
    return paths;
  }

  educa::hhctrl::TextSearch search_;
};

TEST_F(Ranking, PagesWithEveryWordBestFirst) {
  struct Case {
    QString query;
    std::vector<std::string> pages;
  };
  const Case cases[] = {
      // Accents or not, the same pages; the page titled so and saying it most comes first.
      {QStringLiteral("exportación"), {"/exportar.htm", "/inicio.htm"}},
      {QStringLiteral("EXPORTACION"), {"/exportar.htm", "/inicio.htm"}},
      // Every word must be there.
      {QStringLiteral("documento intercambio"), {"/documento.htm", "/exportar.htm"}},
      {QStringLiteral("aulas grupos"), {"/tablas.htm"}},
      {QStringLiteral("aulas exportación"), {}},
      // A word's start finds the longer words ("export" in "exportar", "exportado"); the
      // rarer word ("exportado", on one page) weighs more than the commoner one.
      {QStringLiteral("export"), {"/exportar.htm", "/documento.htm", "/inicio.htm"}},
      {QStringLiteral("   "), {}},
      {QStringLiteral("nada"), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(c.query), c.pages) << c.query.toStdString();
  EXPECT_EQ(search_.Pages()[1].title, QStringLiteral("Exportación"));
}

}  // namespace
