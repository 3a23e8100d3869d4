// SPDX-License-Identifier: GPL-3.0-or-later
// An error's text as the user reads it, and the system's reasons in Spanish.
#include "base/ErrorText.h"

#include <cerrno>
#include <cstring>

namespace educa {

void AppendEscape(std::string& out, const char* prefix, unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += prefix;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 15];
}

std::string ErrorText(const std::string& message) {
  std::string shown;
  shown.reserve(message.size() + 1);
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(message[i]); };
  for (std::size_t i = 0; i < message.size(); ++i) {
    const unsigned char b = byte(i);
    if (b < 0x20 || b == 0x7F) {
      AppendEscape(shown, "\\x", b, 2);
      continue;
    }
    // U+0080 to U+009F, the C1 controls: C2 80 to C2 9F in UTF-8.
    if (b == 0xC2 && i + 1 < message.size() && byte(i + 1) <= 0x9F && byte(i + 1) >= 0x80) {
      AppendEscape(shown, "\\u", byte(i + 1), 4);
      ++i;
      continue;
    }
    // U+202A to U+202E and U+2066 to U+2069, which reorder the text around them.
    if (b == 0xE2 && i + 2 < message.size()) {
      const unsigned codePoint = 0x2000u | (byte(i + 1) & 0x3Fu) << 6 | (byte(i + 2) & 0x3Fu);
      if ((byte(i + 1) == 0x80 && byte(i + 2) >= 0xAA && byte(i + 2) <= 0xAE) ||
          (byte(i + 1) == 0x81 && byte(i + 2) >= 0xA6 && byte(i + 2) <= 0xA9)) {
        AppendEscape(shown, "\\u", codePoint, 4);
        i += 2;
        continue;
      }
    }
    shown += message[i];
  }
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += '.';
  return shown;
}

std::string SystemErrorText(int error) {
  switch (error) {
    case ENOENT:
      return "No existe el fichero o el directorio";
    case EACCES:
      return "Permiso denegado";
    case EPERM:
      return "Operación no permitida";
    case EISDIR:
      return "Es un directorio";
    case ENOTDIR:
      return "No es un directorio";
#ifdef ELOOP
    case ELOOP:
      return "Demasiados niveles de enlaces simbólicos";
#endif
    case ENAMETOOLONG:
      return "Nombre de fichero demasiado largo";
    case EMFILE:
      return "Demasiados ficheros abiertos";
    case ENFILE:
      return "Demasiados ficheros abiertos en el sistema";
    case EIO:
      return "Error de entrada/salida";
    case ENOMEM:
      return "No se pudo asignar memoria";
    case ENXIO:  // also a pipe that nobody reads, opened without waiting for a reader
      return "No existe el dispositivo o la dirección, o nadie lee de la tubería";
    case EPIPE:
      return "Tubería rota: quien leía dejó de leer";
    case ENODEV:
      return "No existe el dispositivo";
#ifdef EOVERFLOW
    case EOVERFLOW:
      return "Valor demasiado grande para el tipo de datos definido";
#endif
    case EBUSY:
      return "Dispositivo o recurso ocupado";
    case ETXTBSY:  // on Windows, a sharing or lock violation
      return "El archivo está en uso por otro programa";
    case EAGAIN:
      return "Recurso no disponible temporalmente";
    case ENOSPC:
      return "No queda espacio en el dispositivo";
    case EROFS:
      return "Sistema de ficheros de sólo lectura";
#ifdef EDQUOT
    case EDQUOT:
      return "Se ha excedido la cuota de disco";
#endif
    case EFBIG:
      return "Fichero demasiado grande";
    case EEXIST:
      return "El fichero ya existe";
    case EINVAL:
      return "Argumento inválido";
    case EXDEV:
      return "Enlace entre dispositivos no válido";
    default:
      break;
  }
#if defined(__GLIBC__)
  // The C library's own words, untranslated: the window (whose toolkit sets the locale) and
  // educa-export then say the same.
  if (const char* text = strerrordesc_np(error)) return text;
#else
  if (const char* text = std::strerror(error)) return text;
#endif
  return "error " + std::to_string(error);
}

}  // namespace educa
