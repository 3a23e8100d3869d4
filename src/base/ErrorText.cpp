// SPDX-License-Identifier: GPL-3.0-or-later
// The system's reasons in Spanish.
#include "base/ErrorText.h"

#include <cerrno>
#include <cstring>

namespace educa {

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
