#pragma once
// The program's logging categories, one per area, defined once (categorias_log.cpp).
// Every layer logs through these: qCWarning(lcStock) << ...; errors go at warning
// level, retries and notices at info or debug. A category's name is what a filter
// rule names, e.g. QT_LOGGING_RULES="qx.backend.*=false;qx.verifactu.debug=true".

#include <QLoggingCategory>

namespace qx {

Q_DECLARE_LOGGING_CATEGORY(lcBackendAuth)  // qx.backend.auth: sign-in sessions kept by a backend
Q_DECLARE_LOGGING_CATEGORY(lcTiempoReal)   // qx.backend.tiemporeal: realtime channels and streams
Q_DECLARE_LOGGING_CATEGORY(lcPlataforma)   // qx.plataforma: fonts, folders, printers of the machine
Q_DECLARE_LOGGING_CATEGORY(lcModelos)      // qx.modelos: rows that do not read as records
Q_DECLARE_LOGGING_CATEGORY(lcSesion)       // qx.sesion: the account's session and its loading
Q_DECLARE_LOGGING_CATEGORY(lcPin)          // qx.pin: PIN checks and their stored form
Q_DECLARE_LOGGING_CATEGORY(lcCaja)         // qx.caja: the till, its closes and their printouts
Q_DECLARE_LOGGING_CATEGORY(lcStock)        // qx.stock: stock updates and alerts
Q_DECLARE_LOGGING_CATEGORY(lcVerifactu)    // qx.verifactu: the VeriFactu chain and its records
Q_DECLARE_LOGGING_CATEGORY(lcDispositivo)  // qx.dispositivo: this device's registration
Q_DECLARE_LOGGING_CATEGORY(lcHome)         // qx.home: the home screen
Q_DECLARE_LOGGING_CATEGORY(lcActualizacion)  // qx.actualizacion: program updates
Q_DECLARE_LOGGING_CATEGORY(lcComanda)   // qx.comanda: the print station and its kitchen printouts
Q_DECLARE_LOGGING_CATEGORY(lcInformes)  // qx.informes: period filters, document and list PDFs
Q_DECLARE_LOGGING_CATEGORY(lcCobro)     // qx.cobro: charging a sale at the counter
Q_DECLARE_LOGGING_CATEGORY(lcTaller)    // qx.taller: the workshop print station and printouts

}  // namespace qx
