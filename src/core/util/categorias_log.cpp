/*
 * Defines the category objects behind the header's declarations, each with the name that filter
 * rules match. No minimum level is given, so Qt's default applies until a rule changes it.
 */
#include "core/util/categorias_log.h"

namespace qx {

// The identifier must match its declaration in the header, or code logging through it does not
// link.
Q_LOGGING_CATEGORY(lcBackendAuth, "qx.backend.auth")
Q_LOGGING_CATEGORY(lcTiempoReal, "qx.backend.tiemporeal")
Q_LOGGING_CATEGORY(lcPlataforma, "qx.plataforma")
Q_LOGGING_CATEGORY(lcModelos, "qx.modelos")
Q_LOGGING_CATEGORY(lcSesion, "qx.sesion")
Q_LOGGING_CATEGORY(lcPin, "qx.pin")
Q_LOGGING_CATEGORY(lcCaja, "qx.caja")
Q_LOGGING_CATEGORY(lcStock, "qx.stock")
Q_LOGGING_CATEGORY(lcVerifactu, "qx.verifactu")
Q_LOGGING_CATEGORY(lcDispositivo, "qx.dispositivo")
Q_LOGGING_CATEGORY(lcHome, "qx.home")
Q_LOGGING_CATEGORY(lcActualizacion, "qx.actualizacion")
Q_LOGGING_CATEGORY(lcComanda, "qx.comanda")
Q_LOGGING_CATEGORY(lcInformes, "qx.informes")
Q_LOGGING_CATEGORY(lcCobro, "qx.cobro")
Q_LOGGING_CATEGORY(lcTaller, "qx.taller")

}  // namespace qx
