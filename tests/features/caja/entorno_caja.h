/*
 * Builds a till environment in two stages: a short-lived backend writes the company and its
 * employees to a database file, then a device signs in on that file with its own window.
 * EntornoCaja owns the folder, the clock, the printer and the first device, and can open further
 * devices on the same file. Its helpers read and change till rows directly in the backend, so a
 * test can act as another device or check what the dialogs stored. Clock and printer are installed
 * globally, so they go in before the device is built and are put back after it is gone.
 */
#pragma once
// A signed-in device for the till tests: the screen fixture on a database file (so a
// second device can open the same file), one company with its employees, a window to
// open the dialogs over, a fake clock, a recording closing printer and a journal folder
// of its own.

#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "core/util/pin_almacenado.h"
#include "features/caja/mostrar_dialogo_caja.h"
#include "shared/printing/cierre_printer.h"
#include "shared/services/alta_empresa.h"
#include "shared/services/caja_log_local.h"
#include "support/cierres_grabados.h"
#include "support/comparar_json.h"
#include "support/entorno_app.h"
#include "support/entorno_pantalla.h"
#include "support/soporte.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qxtest {

// The embedded backend, whose employee stream can be made to fail.
class BackendCaja : public qx::SqliteBackend {
public:
    using qx::SqliteBackend::SqliteBackend;
    // Read when a stream is opened: set it before the code under test subscribes, as streams
    // already open are not affected.
    bool empleadosFallan = false;
    std::unique_ptr<qx::RowStream> stream(qx::StreamSpec spec) override {
        if (!empleadosFallan || spec.table != "empleados")
            return qx::SqliteBackend::stream(std::move(spec));
        auto flujo = std::make_unique<qx::RowStream>();
        qx::RowStream *f = flujo.get();
        // The error is sent on a later turn of the event loop, so the caller can connect to the
        // returned stream first. The stream is also the timer's context object, so nothing is sent
        // if it is destroyed before then.
        QTimer::singleShot(
            0, f, [f] { Q_EMIT f->error(qx::BackendError(qx::codigos::red, "Sin conexión")); });
        return flujo;
    }
};

// The company's employees: id, name, role, active, stored PIN (none: no PIN).
struct Empleado {
    std::string id;
    std::string nombre;
    std::string rol;
    bool activo = true;
    // Written to the row as given, so a caller passes either the result of pinGuardado() or plain
    // digits.
    std::optional<std::string> pin;
};

inline const std::string ANA = "e0000000-0000-4000-8000-0000000000a1";  // admin, PIN 1234
inline const std::string LUIS =
    "e0000000-0000-4000-8000-0000000000b2";  // encargado, PIN 5678 in plain form
inline const std::string EVA = "e0000000-0000-4000-8000-0000000000c3";  // camarero, PIN 1111

// Its administrator ("Administrador") signed in on the device, nobody picked yet.
struct DispositivoCaja : EntornoPantallaDe<BackendCaja> {
    // Parent of the dialogs under test; the destructor relies on finding them as its direct
    // children.
    std::unique_ptr<QWidget> ventana;

    // `diario`: the folder of this device's till journal.
    DispositivoCaja(const QString &archivo, const qx::EmpresaCreada &empresa, bool principal,
                    const QString &diario)
        : EntornoPantallaDe<BackendCaja>(opciones(archivo, empresa, diario)) {
        firmarAdministrador("Administrador");
        qx::TenantConfig c = qx::TenantConfig::porDefecto();
        c.id = empresa.empresaId;
        c.nombreEmpresa = "Bar Ana";
        c.tipoCierreCaja = "dia";
        sesion().tenantConfig = c;
        // The id depends only on `principal`, so every device that is not the main one registers
        // as "d-otro".
        qx::Dispositivo d = dispositivo(principal ? "d-principal" : "d-otro");
        d.esPrincipal = principal;
        registrar(d, false);
        ventana = std::make_unique<QWidget>();
        ventana->resize(900, 700);
        ventana->show();
    }
    // Dialogs still open are deleted here, before the base class takes down the app and the
    // backend they may be using.
    ~DispositivoCaja() {
        for (QDialog *d : ventana->findChildren<QDialog *>(Qt::FindDirectChildrenOnly)) delete d;
        ventana.reset();
    }
    // Static because its result is passed to the base constructor, when no member of this object
    // exists yet. It starts from the in-memory options and replaces the path with the shared file.
    static Opciones opciones(const QString &archivo, const qx::EmpresaCreada &empresa,
                             const QString &diario) {
        qx::SqliteBackendOptions o = opcionesEnMemoria();
        o.rutaBaseDatos = archivo.toStdString();
        Opciones r = conBackend(o);
        r.empresa = empresa;
        r.carpetaDiarioCaja = diario;
        return r;
    }
    qx::ContextoApp &contexto() { return app->contexto(); }
};

struct EntornoCaja {
    // The counter gives every environment in the process its own folder, caja_1, caja_2 and so on,
    // so databases and journals do not mix. The member order matters: `archivo` is built from
    // `carpeta`.
    QString carpeta = carpetaTemporal() + QStringLiteral("/caja_") + QString::number(++contador());
    QString archivo = carpeta + QStringLiteral("/quexal.db");
    qx::EmpresaCreada empresa;
    qx::FakeClock reloj{QDateTime(QDate(2025, 6, 10), QTime(14, 30), Qt::UTC)};
    // Holds the address of `reloj`, so it must be declared after it; it is then also destroyed
    // first, while the clock still exists.
    qx::Clock::Instalado relojInstalado{&reloj};
    std::shared_ptr<CierresGrabados> impresora = std::make_shared<CierresGrabados>();
    // The printer that was installed before, kept so the destructor can put it back.
    std::shared_ptr<qx::CierrePrinter> impresoraAnterior;
    std::unique_ptr<DispositivoCaja> dispositivo;

    explicit EntornoCaja(bool principal = true, std::vector<Empleado> empleados = plantilla()) {
        QDir().mkpath(carpeta);
        {
            // This block limits the life of the first backend: it is closed before the device
            // opens the same file.
            qx::SqliteBackendOptions o = opcionesEnMemoria();
            o.rutaBaseDatos = archivo.toStdString();
            qx::SqliteBackend alta(std::move(o));
            empresa = crearEmpresaDePrueba(alta, "ana@bar.es", "secreto123", "Bar Ana");
            for (const Empleado &e : empleados) {
                qx::Json fila = {
                    {"id", e.id},         {"empresa_id", empresa.empresaId},
                    {"nombre", e.nombre}, {"rol", e.rol},
                    {"activo", e.activo}, {"pin", e.pin ? qx::Json(*e.pin) : qx::Json()}};
                alta.insertar("empleados", fila, false);
            }
        }
        impresoraAnterior = qx::CierrePrinter::establecer(impresora);
        dispositivo = std::make_unique<DispositivoCaja>(archivo, empresa, principal, carpeta);
    }
    ~EntornoCaja() {
        // The device goes before the printer is switched back, so anything it still prints while
        // closing goes to the recorder.
        dispositivo.reset();
        qx::CierrePrinter::establecer(impresoraAnterior);
    }

    static int &contador() {
        static int n = 0;
        return n;
    }
    // Luis keeps his PIN as plain digits while the other two have the stored form, so tests meet
    // both kinds.
    static std::vector<Empleado> plantilla() {
        return {{ANA, "Ana María", "admin", true, pinGuardado("1234")},
                {EVA, "Eva", "camarero", true, pinGuardado("1111")},
                {LUIS, "Luis", "encargado", true, std::string("5678")}};
    }

    qx::SqliteBackend &backend() { return *dispositivo->backend; }
    qx::Sesion &sesion() { return dispositivo->sesion(); }

    // A second device of the company on the same database file.
    std::unique_ptr<DispositivoCaja> otroDispositivo() {
        // Shares the database and also the journal folder with the first device, and is not the
        // main device. The caller owns it and must let it go before this environment.
        return std::make_unique<DispositivoCaja>(archivo, empresa, false, carpeta);
    }

    // Gives the company's till row, or JSON null when there is none.
    qx::Json caja() {
        const qx::Json filas =
            backend().seleccionar(qx::Query("cajas").eq("empresa_id", empresa.empresaId));
        return filas.empty() ? qx::Json() : filas.at(0);
    }
    qx::Json cierres() {
        return backend().seleccionar(
            qx::Query("cierres").eq("empresa_id", empresa.empresaId).orderBy("cerrada_en"));
    }
    // The till opened directly in the backend (as another device would), with sales.
    std::string abrirEnBackend(double efectivo, const std::string &operador = "Ana María") {
        // A fixed shift id, so tests can compare against it; the opening time below is 12:25 UTC,
        // two hours and five minutes before the fake clock.
        const std::string turno = "71000000-0000-4000-8000-000000000001";
        qx::Json p = {{"p_empresa_id", empresa.empresaId},
                      {"p_caja_session_id", turno},
                      {"p_abierta_en", "2025-06-10T12:25:00.000Z"},
                      {"p_efectivo_inicial", efectivo},
                      {"p_operador_uid", ANA},
                      {"p_operador_nombre", operador}};
        esperar(backend().rpc("abrir_caja", p));
        return turno;
    }
    // A sale charged on the till row.
    void vender(double total, const std::string &metodo) {
        // The new figures are computed from the row as it is now, so the till row must already
        // exist.
        qx::Json c = caja();
        qx::Json totales = c.at("totales_por_metodo"), tickets = c.at("tickets_por_metodo");
        // A method not used before starts at 0. With 5.00 in one ticket so far, a sale of 10.00
        // leaves 15.00 in two tickets, and the overall totals below grow by the same amounts.
        totales[metodo] = totales.value(metodo, 0.0) + total;
        tickets[metodo] = tickets.value(metodo, 0) + 1;
        qx::Json v = {{"total_ventas", c.at("total_ventas").get<double>() + total},
                      {"num_tickets", c.at("num_tickets").get<int>() + 1},
                      {"totales_por_metodo", totales},
                      {"tickets_por_metodo", tickets}};
        backend().actualizar(qx::Query("cajas").eq("empresa_id", empresa.empresaId), v, false);
    }
    // The journal's lines.
    QStringList diario() {
        QFile f(carpeta + QLatin1Char('/') + QLatin1String(qx::CajaLogLocal::nombreArchivo));
        // No file means that nothing has been logged yet, which reads as an empty list and not as
        // a failure.
        if (!f.open(QIODevice::ReadOnly)) return {};
        // Empty parts are dropped, so the line break at the end of the file does not count as
        // another entry.
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

}  // namespace qxtest
