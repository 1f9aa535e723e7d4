/*
 * Turns a till opening or closing into one line of JSON and appends it to a file on this computer.
 * Both operations build the object, dump it to text and hand it to escribirLinea, which gives up
 * silently when there is no path or the file refuses. Neither asks registraEn, so the caller has
 * to do that first. The file is opened anew for each line, so calls share no handle.
 */
#include "shared/services/caja_log_local.h"

#include "core/platform/clock.h"
#include "core/util/fechas.h"
#include "core/util/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace qx {

namespace {

// ISO-8601 with milliseconds: with "Z" for a UTC moment, the local wall-clock time
// without zone otherwise.
std::string iso(const QDateTime &t) {
    // An invalid moment gives empty text, so its key stays on the line with "" as the value.
    if (!t.isValid()) return {};
    return t.timeSpec() == Qt::UTC ? fechaIsoUtc(t) : fechaIsoLocal(t);
}

}  // namespace

CajaLogLocal::CajaLogLocal(QString carpeta) : carpeta_(std::move(carpeta)) {}

bool CajaLogLocal::registraEn(const Dispositivo *dispositivo) {
    return dispositivo && dispositivo->esPrincipal;
}

QString CajaLogLocal::ruta() const {
    QString carpeta = carpeta_;
    if (carpeta.isEmpty())
        carpeta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (carpeta.isEmpty()) return {};
    return carpeta + QLatin1Char('/') + QLatin1String(nombreArchivo);
}

void CajaLogLocal::apertura(const Apertura &a) const {
    Json linea{
        {"tipo", "apertura"},
        {"cajaId", a.cajaId},
        {"abiertaEn", iso(a.abiertaEn)},
        {"efectivoInicial", a.efectivoInicial},
        {"operadorNombre", a.operadorNombre},
        {"registradoEn", fechaIsoLocal(Clock::actual().now())},
    };
    // Indent -1 keeps the object on one line, and JSON escapes line breaks inside texts, so a name
    // cannot split a record. With the replace handler, bytes that are not UTF-8 become U+FFFD; the
    // default handler would throw.
    escribirLinea(linea.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void CajaLogLocal::cierre(const Cierre &c) const {
    Json tickets = Json::object();
    // A method listed twice keeps its last number.
    for (const auto &[metodo, n] : c.ticketsPorMetodo) tickets[metodo] = n;
    Json totales = Json::object();
    for (const auto &[metodo, importe] : c.totalesPorMetodo) totales[metodo] = importe;
    Json linea{
        {"tipo", "cierre"},
        {"cajaId", c.cajaId ? Json(*c.cajaId) : Json(nullptr)},
        {"cerradaEn", iso(c.cerradaEn)},
        {"totalVentas", c.totalVentas},
        {"numTickets", c.numTickets},
        {"totalesPorMetodo", std::move(totales)},
        {"ticketsPorMetodo", std::move(tickets)},
        {"cierreNombre", c.cierreNombre},
        {"registradoEn", fechaIsoLocal(Clock::actual().now())},
    };
    escribirLinea(linea.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void CajaLogLocal::escribirLinea(const std::string &linea) const {
    // Every failure loses the line and nothing else: the till never waits for this.
    const QString archivo = ruta();
    if (archivo.isEmpty()) return;
    QDir().mkpath(QFileInfo(archivo).absolutePath());
    QFile f(archivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    QByteArray bytes = QByteArray::fromStdString(linea);
    bytes.append('\n');
    if (f.write(bytes) != bytes.size()) return;
    // flush only hands Qt's buffer to the system; the call after it asks the system to put the
    // data on disk, so it has to come second.
    if (!f.flush()) return;
#if defined(Q_OS_WIN)
    _commit(f.handle());
#else
    ::fsync(f.handle());
#endif
}

}  // namespace qx
