// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's stored settings that do not depend on the toolkit drawing it: captions,
// colours, fonts and bounds, all at the design text height.
#pragma once

#include <cstdint>

namespace educa::ui::layout {

// A rectangle in the client area of its parent (the window or a panel), in pixels.
struct Bounds {
  int left, top, width, height;
};

// A colour as 0xRRGGBB.
using Rgb = std::uint32_t;

// A vertical three-colour gradient panel: `top` at the top edge, `middle` half-way down,
// `bottom` at the bottom edge. The panel's own colour shows only where no gradient is drawn,
// which with these settings is nowhere.
struct PanelSettings {
  Bounds bounds;
  Rgb top, middle, bottom, panel;
  bool visible;
};

struct FontSettings {
  const char* face;
  int characterHeight;  // pixels, without the internal leading
  bool bold;
};

// The layout is drawn for a window font whose text measures 13 pixels high; when the font
// measures otherwise, every position and size grows or shrinks in the same ratio.
inline constexpr int kDesignTextHeight = 13;
inline constexpr int kClientWidth = 620;
inline constexpr int kClientHeight = 266;

inline constexpr char kCaption[] = "Exportar datos horarios a EDUCA (Navarra)";
inline constexpr FontSettings kWindowFont{"MS Sans Serif", 11, false};
inline constexpr int kHelpContext = 1;

// Panels, in tab order: the bottom band, the hidden left band, the top band.
inline constexpr PanelSettings kDraw3D1{{0, 168, 633, 97}, 0xCCD8E6, 0xCFF2FE, 0xC2CDFE, 0xCCD8E6, true};
inline constexpr PanelSettings kDraw3D2{{0, -1, 315, 169}, 0xFFEEDD, 0xFFFFFF, 0xF9D37D, 0x00FF00, false};
inline constexpr PanelSettings kDraw3D3{{-1, 0, 621, 169}, 0xFFEEDD, 0xFFFFFF, 0xF9D37D, 0x00FF00, true};

// On the top band.
inline constexpr char kLabel4Caption[] = "Transformar datos y horario desde Plenhora hacia EDUCA";
inline constexpr Bounds kLabel4Bounds{67, 24, 473, 33};
inline constexpr FontSettings kTitleFont{"Arial", 16, true};
inline constexpr char kAcceptCaption[] = "Aceptar";
inline constexpr Bounds kBImportarBounds{256, 120, 89, 25};

// On the bottom band. The version label takes the size of its text.
inline constexpr char kBCloseCaption[] = "&Salir";
inline constexpr Bounds kBCloseBounds{256, 32, 89, 25};
inline constexpr char kButton1Caption[] = "F1 AYUDA";
inline constexpr Bounds kButton1Bounds{265, 67, 75, 18};
inline constexpr char kLabel1Caption[] = "TransPlenhoraEDUCA para PX16 V-1.0";
inline constexpr int kLabel1Left = 8;
inline constexpr int kLabel1Top = 72;
inline constexpr FontSettings kVersionFont{"MS Sans Serif", 11, true};
inline constexpr Rgb kVersionColour = 0xFF0000;

// On the hidden left band: the reverse direction, never offered.
inline constexpr char kLabel3Caption[] = "Transformar datos desde EDUCA hacia Plenhora ";
inline constexpr Bounds kLabel3Bounds{24, 24, 265, 57};
inline constexpr Bounds kBExportarBounds{96, 120, 89, 25};

// The save dialog of the export run.
inline constexpr char kSaveDialogTitle[] = "Guardar Archivo XML";
inline constexpr char kOpenDialogTitle[] = "Archivo XML";
inline constexpr char kXmlFilterDescription[] = "*.xml";
inline constexpr char kXmlFilterPattern[] = "*.xml";
inline constexpr char kXmlDefaultExtension[] = "xml";

// The messages of the export run.
inline constexpr char kNoFileNameMessage[] = "Debe indicar un Nombre de Archivo";
inline constexpr char kFinishedMessage[] = "Proceso finalizado";

// The host hand-off.
inline constexpr char kResultFile[] = "Plenhora.ini";
inline constexpr char kResultSection[] = "Transformadores";
inline constexpr char kResultKey[] = "Transformado";
inline constexpr char kAutomaticRunWord[] = "importar";

// The application's own settings.
inline constexpr char kApplicationTitle[] = "TransVeloraEDUCA";
inline constexpr char kHelpFile[] = "EDUCA.chm";

}  // namespace educa::ui::layout
