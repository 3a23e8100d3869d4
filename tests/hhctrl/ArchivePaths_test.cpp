// SPDX-License-Identifier: GPL-3.0-or-later
// How a topic name finds its file in the archive.
#include "hhctrl/ArchivePaths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(NormalizeTopicPath, SeparatorsDotsAndFragments) {
  const std::pair<const char*, const char*> cases[] = {
      {"inicio.htm", "/inicio.htm"},
      {"/inicio.htm", "/inicio.htm"},
      {"imagenes\\ventana.png", "/imagenes/ventana.png"},
      {"./a/../b//c.htm", "/b/c.htm"},
      {"../../inicio.htm", "/inicio.htm"},
      {"mensajes.htm#salida", "/mensajes.htm"},
      {"mensajes.htm?x=1", "/mensajes.htm"},
      {"#solo", ""},
      {"", ""},
      {"/", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(educa::hhctrl::NormalizeTopicPath(in), out) << in;
}

TEST(ArchivePathsResolve, ExactThenCaseThenLongestEnding) {
  const educa::hhctrl::ArchivePaths paths({"/", "/#SYSTEM", "/#STRINGS", "/$WWKeywordLinks/BTree", "/inicio.htm",
                                           "/Mensajes.htm", "/imagenes/", "/imagenes/ventana.png", "/b/inicio.htm",
                                           "/a/b/tablas.htm", "/tablas.htm", "::DataSpace/NameList"});
  struct Case {
    const char* topic;
    std::optional<std::string> file;
  };
  const Case cases[] = {
      {"/inicio.htm", "/inicio.htm"},
      {"inicio.htm", "/inicio.htm"},
      {"/mensajes.htm", "/Mensajes.htm"},  // case-blind
      {"MENSAJES.HTM#fin", "/Mensajes.htm"},
      {"/IMAGENES/VENTANA.PNG", "/imagenes/ventana.png"},
      // The folder the compiler ran in, in front of the archive's path.
      {"/tmp/hhx/inicio.htm", "/inicio.htm"},
      {"/home/ana/ayuda/imagenes/ventana.png", "/imagenes/ventana.png"},
      {"C:\\Ayuda\\Mensajes.htm", "/Mensajes.htm"},
      // The longest ending wins over a shorter one.
      {"/x/b/inicio.htm", "/b/inicio.htm"},
      {"/x/a/b/tablas.htm", "/a/b/tablas.htm"},
      {"/x/A/B/TABLAS.HTM", "/a/b/tablas.htm"},
      // Whole components only: "xinicio.htm" does not end in "/inicio.htm".
      {"/tmp/xinicio.htm", std::nullopt},
      {"/nada.htm", std::nullopt},
      // Folders and the archive's own objects are not topics.
      {"/imagenes/", std::nullopt},
      {"/imagenes", std::nullopt},
      {"/#SYSTEM", std::nullopt},
      {"/x/#STRINGS", std::nullopt},
      {"$WWKeywordLinks/BTree", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(paths.Resolve(c.topic), c.file) << c.topic;
}

// Links and topic requests written as URLs name files by their escapes; a name that is
// itself what the escape spells is found as written first.
TEST(ArchivePathsResolve, EscapesDecoded) {
  const educa::hhctrl::ArchivePaths paths({"/otra pagina.htm", "/a%20b.htm", "/a b.htm", "/n\xC3\xBAmeros.htm",
                                           "/carpeta con espacios/tema.htm", "/100%.htm", "/x#y.htm"});
  struct Case {
    const char* topic;
    std::optional<std::string> file;
  };
  const Case cases[] = {
      {"otra%20pagina.htm", "/otra pagina.htm"},
      {"otra%20pagina.htm#final", "/otra pagina.htm"},
      {"OTRA%20Pagina.HTM", "/otra pagina.htm"},
      {"/carpeta%20con%20espacios/tema.htm", "/carpeta con espacios/tema.htm"},
      {"n%C3%BAmeros.htm", "/n\xC3\xBAmeros.htm"},
      {"a%20b.htm", "/a%20b.htm"},  // the name as written wins
      {"a b.htm", "/a b.htm"},
      {"100%.htm", "/100%.htm"},  // a '%' that escapes nothing stays
      {"x%23y.htm", "/x#y.htm"},  // an escaped '#' is part of the name, not a fragment
      {"%2E%2E/%2E%2E/otra%20pagina.htm", "/otra pagina.htm"},
      {"otra%2pagina.htm", std::nullopt},
      {"%", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(paths.Resolve(c.topic), c.file) << c.topic;
}

TEST(ArchivePathsFirstWithExtension, InArchiveOrderAnyCase) {
  const educa::hhctrl::ArchivePaths paths({"/#SYSTEM", "/ayuda.HHC", "/otra.hhc", "/x.hhk", "/carpeta.hhc/"});
  EXPECT_EQ(paths.FirstWithExtension(".hhc"), "/ayuda.HHC");
  EXPECT_EQ(paths.FirstWithExtension(".hhk"), "/x.hhk");
  EXPECT_EQ(paths.FirstWithExtension(".htm"), std::nullopt);
}

}  // namespace
