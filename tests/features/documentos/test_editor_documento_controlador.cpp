// The document editor's rules and controller without widgets, on the embedded backend:
// line arithmetic and VAT groups, the linked prices, the lock and delete rules, the
// conversion between types, the series choice, the collection rules (also with a fault
// in the collection step of a new invoice), deletion with the role checked at the
// moment of the action, loading a missing document, and the quick client.

#include "core/util/dinero.h"
#include "core/util/uuid.h"
#include "features/documentos/editor_documento_controlador.h"
#include "sesion/sesion.h"
#include "shared/services/alta_empresa.h"
#include "support/backend_memoria.h"
#include "support/reloj_instalado.h"
#include "support/soporte.h"

#include <QSignalSpy>
#include <QTest>

using namespace qx;
using namespace qx::documentos;
using qxtest::esperar;

namespace {

// An embedded backend whose collection writes on `documentos` can be made to fail.
class BackendCobroFallido : public SqliteBackend {
public:
    using SqliteBackend::SqliteBackend;
    // Countdown of collection writes still to fail: a matching update takes one off and throws,
    // and at 0 the writes go through again. Tests arm it with 10, so that one attempt does not use
    // it up, and set it back to 0 when the write must succeed.
    int fallarCobros = 0;
    // Decides before delegating, so a failed write leaves the stored row untouched. Since this is
    // a coroutine, the exception reaches the caller through the awaited task. The arguments are
    // taken by value, so they live in the coroutine frame until they are moved into the base call.
    QCoro::Task<Json> update(Query where, Json values, Returning r) override {
        // Only a write that carries the collection status without the lines counts as a collection
        // step. An update that sends `lineas` together with `estado_cobro` passes even while the
        // fault is armed, as do writes to other tables.
        if (where.table == "documentos" && values.contains("estado_cobro") && fallarCobros > 0 &&
            !values.contains("lineas")) {
            --fallarCobros;
            throw BackendError("08006", "Conexión perdida");
        }
        co_return co_await SqliteBackend::update(std::move(where), std::move(values), r);
    }
};

// A line typed by hand, with discount and VAT given as percentages: linea(100, 2, 10, 21) is 200
// less 10 %, so a base of 180, with 37.80 of VAT on top.
LineaEditable linea(double precio, double cantidad, double descuento, double iva) {
    LineaEditable l = LineaEditable::manual();
    l.nombre = "Servicio";
    l.precio = precio;
    l.cantidad = cantidad;
    l.descuento = descuento;
    l.iva = iva;
    return l;
}

// Builds the employee in memory only and writes nothing to the backend. Each call gets a new id,
// so two employees with the same name and role still differ, which the check on the deletion log
// relies on.
QXUser empleado(const std::string &empresa, UserRole rol, const std::string &nombre) {
    QXUser u;
    u.id = nuevoUuid();
    u.empresaId = empresa;
    u.nombre = nombre;
    u.rol = rol;
    return u;
}

// Records what the editor asked and where it went.
struct Registro {
    QStringList rutas;                // "push:/x", "volver:/x" (back, or to /x with none below)
    std::optional<int> serieElegida;  // index of the series to answer; none cancels
    int preguntasSerie = 0;
    bool respuestaConfirmar = true;
    // The documents handed to the printer seam, in call order, kept as copies so a test can
    // inspect them after the controller is gone.
    std::vector<Documento> impresos;
    QString rutaGuardada;  // what the printer seam answers (a saved PDF), empty: printed
};

}  // namespace

// Runs every test, and every data row of a test, on its own company in a new in-memory backend,
// because Qt Test calls init() and cleanup() around each row. Tests drive the controller through
// nuevo() or abrir(), read its questions and routes from `reg_`, and check the stored rows with
// documentos(). The role and payment settings come from `sesion_`, which a test may change while a
// controller is alive.
class TestEditorDocumentoControlador : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendCobroFallido> backend_;
    // The session is built over these preferences, so they have to outlive it. cleanup() drops
    // only the session, and init() replaces the preferences once no session is left.
    std::unique_ptr<PreferenciasMemoria> prefs_;
    std::unique_ptr<Sesion> sesion_;
    std::unique_ptr<Repositorios> repos_;
    std::string empresa_;
    // The lambdas from entorno() hold this object's address. init() therefore resets it by
    // assignment, which keeps the address the same, and it must not become something that is
    // reallocated.
    Registro reg_;
    std::unique_ptr<qxtest::RelojInstalado> reloj_;

    // Replaces every question and every navigation of the editor with a scripted answer or a note
    // in `reg_`. The answers are read when the lambda runs, not when it is built, so a test can
    // change `respuestaConfirmar` or `rutaGuardada` between two calls on the same controller.
    EditorDocumentoControlador::Entorno entorno() {
        EditorDocumentoControlador::Entorno e;
        Registro *r = &reg_;
        e.push = [r](const QString &s) { r->rutas << QStringLiteral("push:") + s; };
        e.volver = [r](const QString &s) { r->rutas << QStringLiteral("volver:") + s; };
        // The question is counted before the answer is looked up, so a cancelled choice counts
        // too. The index is checked by at(), so a test that asks for a series that was not offered
        // fails with an exception instead of reading past the list.
        e.elegirSerie = [r](std::vector<SerieFact> s) -> QCoro::Task<std::optional<SerieFact>> {
            ++r->preguntasSerie;
            if (!r->serieElegida) co_return std::nullopt;
            co_return s.at(*r->serieElegida);
        };
        e.confirmar = [r](QString, QString) -> QCoro::Task<bool> {
            co_return r->respuestaConfirmar;
        };
        e.imprimir = [r](Documento d) -> QCoro::Task<QString> {
            r->impresos.push_back(d);
            co_return QString(r->rutaGuardada);
        };
        return e;
    }

    // A new document has a type and no id, whereas abrir() passes an id and no type, leaving the
    // type to come from the stored row. There is nothing to wait for here, so the controller is
    // returned straight after iniciar().
    std::unique_ptr<EditorDocumentoControlador> nuevo(TipoDocumento tipo) {
        auto c = std::make_unique<EditorDocumentoControlador>(*repos_, *sesion_, tipo, std::nullopt,
                                                              entorno());
        c->iniciar();
        return c;
    }
    std::unique_ptr<EditorDocumentoControlador> abrir(const std::string &id) {
        auto c = std::make_unique<EditorDocumentoControlador>(*repos_, *sesion_, std::nullopt, id,
                                                              entorno());
        c->iniciar();
        // Loading goes on in the event loop, so events are processed until the state leaves
        // `cargando`, for 500 rounds at most. If it never ends, the controller is returned still
        // loading and the caller's own checks fail, rather than the test hanging.
        for (int i = 0; i < 500 && c->carga() == EditorDocumentoControlador::Carga::cargando; ++i)
            qxtest::procesarEventos(10);
        return c;
    }

    // Stores the client through the repository and returns the same object, whose id is made here.
    // The defaults give one fixed name and tax id, so the tests that need a second client pass
    // other values.
    Cliente cliente(std::string nombre = "Ferretería Sol", std::string nif = "B98765430") {
        Cliente c;
        c.id = nuevoUuid();
        c.nombre = std::move(nombre);
        c.nif = std::move(nif);
        esperar(repos_->clientes(empresa_).crear(c));
        return c;
    }

    // The prefix is what shows up in the numbers: a series "FV" for invoices gives FV2026/0001.
    // The type is stored by its text name, not by the value of the enum.
    void serie(const std::string &prefijo, TipoDocumento tipo) {
        SerieFact s;
        s.nombre = "Serie " + prefijo;
        s.prefijo = prefijo;
        s.tipoDoc = TipoDocumentoExt::nombre(tipo);
        esperar(repos_->series(empresa_).crear(s));
    }

    // Reads the rows straight from the backend, past the repositories and the controller, so the
    // checks see what was really stored. The filter keeps to the test's company.
    Json documentos() {
        return esperar(backend_->select(Query("documentos").eq("empresa_id", empresa_)));
    }

    // A new document of `tipo` with one client and two lines, saved.
    Documento guardado(TipoDocumento tipo) {
        // The two lines add up to 180 + 10 = 190 of base and 37.80 + 1.00 = 38.80 of VAT, 228.80
        // in total; tests that collect part of it or remove a line depend on these figures. Saving
        // an invoice also leaves its "volver" route in `reg_`, so tests that start from here look
        // at the last route and not at the whole list.
        auto c = nuevo(tipo);
        c->elegirCliente(cliente());
        c->anadirLinea(linea(100, 2, 10, 21));
        c->anadirLinea(linea(10, 1, 0, 10));
        esperar(c->guardar());
        Q_ASSERT(c->documento());
        // Returned by value, because the controller that owns the document is destroyed on
        // leaving. Tests use it later as a record of the original id, number and total, even after
        // the row has been changed or deleted.
        return *c->documento();
    }

private Q_SLOTS:
    // Builds from the bottom up: clock, backend, company, session and then the repositories over
    // the backend. The clock comes first and stands in 2026, the year that the expected numbers
    // carry, as in F2026/0001.
    void init() {
        reloj_ = std::make_unique<qxtest::RelojInstalado>(
            QDateTime(QDate(2026, 2, 3), QTime(9, 0), Qt::UTC));
        backend_ = std::make_unique<BackendCobroFallido>(qxtest::opcionesEnMemoria());
        prefs_ = std::make_unique<PreferenciasMemoria>();
        empresa_ = crearEmpresa(*backend_, "ana@bar.es", "secreto123", "Bar Ana").empresaId;
        sesion_ = std::make_unique<Sesion>(*prefs_);
        // The signed-in user and the employee at work start as the same admin. Tests about roles
        // change only `usuarioActivo`, which shows which of the two the controller consults.
        sesion_->currentUser = empleado(empresa_, UserRole::admin, "Ana");
        sesion_->usuarioActivo = sesion_->currentUser.value();
        repos_ = std::make_unique<Repositorios>(*backend_);
        reg_ = Registro{};
    }
    // Takes things down in the opposite order: the repositories go before the backend they were
    // built over, and the clock goes last so that it is still installed while the others are
    // destroyed.
    void cleanup() {
        repos_.reset();
        sesion_.reset();
        backend_.reset();
        reloj_.reset();
    }

    // Line arithmetic, unrounded, and its display rounded half away from zero.
    void lineas_data() {
        QTest::addColumn<double>("precio");
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<double>("descuento");
        QTest::addColumn<double>("iva");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("cuota");
        QTest::addColumn<QString>("total");
        QTest::newRow("descuento") << 100.0 << 2.0 << 10.0 << 21.0 << "180,00 €"
                                   << "37,80 €"
                                   << "217,80 €";
        // The VAT is 0.5 × 0.21 = 0.105, shown as 0,11, and the total is 0.605, shown as 0,61. The
        // exact halves are the point of the row: rounding down or to the even cent would show 0,10
        // and 0,60.
        QTest::newRow("medio céntimo arriba") << 0.5 << 1.0 << 0.0 << 21.0 << "0,50 €"
                                              << "0,11 €"
                                              << "0,61 €";
        QTest::newRow("4,5 al 21") << 4.5 << 1.0 << 0.0 << 21.0 << "4,50 €"
                                   << "0,95 €"
                                   << "5,45 €";
        // The mirror of the half-cent row: -0.105 has to show as -0,11 and -0.605 as -0,61.
        // Rounding halves upwards would give -0,10 and -0,60, and a negative line would no longer
        // cancel its positive twin on screen.
        QTest::newRow("negativo lejos de cero") << -0.5 << 1.0 << 0.0 << 21.0 << "-0,50 €"
                                                << "-0,11 €"
                                                << "-0,61 €";
        QTest::newRow("cantidad cero") << 12.0 << 0.0 << 0.0 << 21.0 << "0,00 €"
                                       << "0,00 €"
                                       << "0,00 €";
        QTest::newRow("tipo 0") << 9.99 << 3.0 << 0.0 << 0.0 << "29,97 €"
                                << "0,00 €"
                                << "29,97 €";
    }
    void lineas() {
        QFETCH(double, precio);
        QFETCH(double, cantidad);
        QFETCH(double, descuento);
        QFETCH(double, iva);
        QFETCH(QString, base);
        QFETCH(QString, cuota);
        QFETCH(QString, total);
        const LineaEditable l = linea(precio, cantidad, descuento, iva);
        QCOMPARE(formatearEuros(l.base()), base);
        QCOMPARE(formatearEuros(l.cuotaIva()), cuota);
        QCOMPARE(formatearEuros(l.total()), total);
        // The stored line carries the same amounts.
        QCOMPARE(l.aLinea().total(), l.total());
    }

    // Totals fold the lines in order; VAT groups by rate, lowest first.
    void totalesYGrupos() {
        // The 21 % lines come first on purpose of the grouping check: the groups must come out as
        // 0, 10 and 21, not in the order of entry. The bases are 3 × 180 + 10 + 10 = 560 and the
        // VAT is 3 × 37.80 + 1.00 + 0 = 114.40.
        const std::vector<LineaEditable> ls{linea(100, 2, 10, 21), linea(100, 2, 10, 21),
                                            linea(100, 2, 10, 21), linea(10, 1, 0, 10),
                                            linea(5, 2, 0, 0)};
        const TotalesEditor t = calcularTotales(ls);
        QCOMPARE(formatearEuros(t.subtotal), QString("560,00 €"));
        QCOMPARE(formatearEuros(t.totalIva), QString("114,40 €"));
        QCOMPARE(formatearEuros(t.total), QString("674,40 €"));
        QCOMPARE(t.grupos.size(), size_t(3));
        // A 0 % rate still forms a group of its own, with base 5 × 2 = 10 and no VAT, so the bases
        // of the groups add up to the subtotal.
        QCOMPARE(t.grupos[0], (GrupoIva{0, 10, 0}));
        QCOMPARE(t.grupos[1].iva, 10.0);
        QCOMPARE(t.grupos[1].cuota, 1.0);
        QCOMPARE(t.grupos[2].iva, 21.0);
        QCOMPARE(formatearEuros(t.grupos[2].base), QString("540,00 €"));
        QCOMPARE(formatearEuros(t.grupos[2].cuota), QString("113,40 €"));
        // The same sums the repository stores.
        std::vector<LineaDocumento> docs;
        for (const auto &l : ls) docs.push_back(l.aLinea());
        QCOMPARE(Documento::calcularTotales(docs).total, t.total);
    }

    // The linked prices: a typed change rewrites the other input; a rate change moves
    // only the gross; text that does not read changes nothing.
    void preciosVinculados_data() {
        QTest::addColumn<double>("neto");
        QTest::addColumn<double>("iva");
        QTest::addColumn<QString>("accion");  // neto / bruto / iva
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("netoMostrado");
        QTest::addColumn<QString>("brutoMostrado");
        QTest::addColumn<double>("informado");  // -1: nothing reported
        QTest::newRow("inicio entero") << 12.0 << 21.0 << ""
                                       << ""
                                       << "12"
                                       << "14,52" << -1.0;
        // A stored price is shown with every decimal it has: saved unchanged, it stays.
        QTest::newRow("inicio cuatro decimales") << 28.9256 << 21.0 << ""
                                                 << ""
                                                 << "28,9256"
                                                 << "35,00" << -1.0;
        // The inputs show no thousands separator: 1255.42 appears as "1255,42", and its gross of
        // 1519.0582 as "1519,06".
        QTest::newRow("inicio miles") << 1255.42 << 21.0 << ""
                                      << ""
                                      << "1255,42"
                                      << "1519,06" << -1.0;
        QTest::newRow("neto con coma") << 0.0 << 21.0 << "neto"
                                       << "12,5"
                                       << "12,5"
                                       << "15,13" << 12.5;
        // The net is 10 / 1.21, shown with 15 significant digits so that little is lost when it is
        // read back. The gross input keeps the typed "10" and is not reformatted to "10,00", which
        // would disturb the text while someone is typing.
        QTest::newRow("bruto 10 al 21") << 0.0 << 21.0 << "bruto"
                                        << "10"
                                        << "8,26446280991736"
                                        << "10" << 10 / 1.21;
        // Both decimal marks are read, and the typed text stays as it was, point included. The
        // gross is 0.05 × 1.10 = 0.055, which rounds up to "0,06".
        QTest::newRow("medio céntimo bruto") << 0.0 << 10.0 << "neto"
                                             << "0.05"
                                             << "0.05"
                                             << "0,06" << 0.05;
        // A text that does not read as a number is refused whole: the leading 8 of "8,x" is not
        // used, nothing is reported, and both inputs keep the texts that go with the net of 8,
        // including the gross of 9,68.
        QTest::newRow("no se lee") << 8.0 << 21.0 << "neto"
                                   << "8,x"
                                   << "8"
                                   << "9,68" << -1.0;
        QTest::newRow("tipo 21 a 10") << 100.0 << 21.0 << "iva"
                                      << "10"
                                      << "100"
                                      << "110,00" << -1.0;
        QTest::newRow("tipo 0 iguales") << 0.0 << 0.0 << "bruto"
                                        << "7,25"
                                        << "7,25"
                                        << "7,25" << 7.25;
    }
    void preciosVinculados() {
        QFETCH(double, neto);
        QFETCH(double, iva);
        QFETCH(QString, accion);
        QFETCH(QString, texto);
        QFETCH(double, informado);
        QFETCH(QString, netoMostrado);
        QFETCH(QString, brutoMostrado);
        PrecioVinculado p(neto, iva);
        // What the input shows reads back as the very price stored.
        QCOMPARE(leerNumeroLinea(p.textoNeto()).value_or(-1), neto);
        std::optional<double> r;
        // Each row performs one action at most; with an empty `accion` only the initial texts are
        // checked. A rate change returns nothing, so `r` stays empty for it, as it does for a text
        // that was refused.
        if (accion == "neto") r = p.teclearNeto(texto);
        if (accion == "bruto") r = p.teclearBruto(texto);
        if (accion == "iva") p.cambiarIva(texto.toDouble(), neto);
        QCOMPARE(p.textoNeto(), netoMostrado);
        QCOMPARE(p.textoBruto(), brutoMostrado);
        // A negative `informado` means that nothing was reported. This works because no row
        // expects a negative price; one that did would need another marker.
        if (informado < 0)
            QVERIFY(!r);
        else
            QCOMPARE(*r, informado);
    }

    // Which stored documents may be edited, deleted and converted.
    void reglasDeBloqueo_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QStringList>("tiposDestino");
        QTest::addColumn<bool>("convertido");
        QTest::addColumn<bool>("verifactu");
        QTest::addColumn<bool>("bloqueado");
        QTest::addColumn<bool>("eliminable");
        QTest::addColumn<QStringList>("conversiones");
        // The types travel through the data table as int, which Qt Test columns take without
        // registering a metatype, and reglasDeBloqueo() casts them back.
        const int F = int(TipoDocumento::factura), P = int(TipoDocumento::presupuesto),
                  A = int(TipoDocumento::albaran), FP = int(TipoDocumento::proforma),
                  IT = int(TipoDocumento::informeTecnico);
        QTest::newRow("presupuesto libre") << P << QStringList{} << false << false << false << true
                                           << QStringList{"albaran", "factura"};
        // A conversion to a delivery note takes away the right to delete but does not lock the
        // quote. Only a conversion to an invoice, or the invoice's own `verifactu` flag, locks the
        // document in these rows.
        QTest::newRow("presupuesto a albarán") << P << QStringList{"albaran"} << true << false
                                               << false << false << QStringList{"factura"};
        // The free function only leaves out targets already used, so a quote that is locked by its
        // invoice still lists "albaran" here. Whoever calls it has to look at the lock separately.
        QTest::newRow("presupuesto a factura") << P << QStringList{"factura"} << true << false
                                               << true << false << QStringList{"albaran"};
        QTest::newRow("proforma a factura")
            << FP << QStringList{"factura"} << true << false << true << false << QStringList{};
        QTest::newRow("albarán libre")
            << A << QStringList{} << false << false << false << true << QStringList{"factura"};
        QTest::newRow("informe libre")
            << IT << QStringList{} << false << false << false << true << QStringList{"factura"};
        QTest::newRow("factura sin registro")
            << F << QStringList{} << false << false << false << false << QStringList{};
        QTest::newRow("factura firmada")
            << F << QStringList{} << false << true << true << false << QStringList{};
    }
    void reglasDeBloqueo() {
        QFETCH(int, tipo);
        QFETCH(QStringList, tiposDestino);
        QFETCH(bool, convertido);
        QFETCH(bool, verifactu);
        QFETCH(QStringList, conversiones);
        QFETCH(bool, bloqueado);
        QFETCH(bool, eliminable);
        Documento d;
        d.tipo = TipoDocumento(tipo);
        for (const QString &t : tiposDestino) d.tiposDestino.push_back(t.toStdString());
        d.convertido = convertido;
        d.verifactu.bloqueada = verifactu;
        const std::optional<Documento> od = d;
        QCOMPARE(documentos::bloqueado(od), bloqueado);
        QCOMPARE(documentos::eliminable(od), eliminable);
        QStringList c;
        for (TipoDocumento t : documentos::conversiones(d.tipo, od))
            c << QString::fromStdString(TipoDocumentoExt::nombre(t));
        QCOMPARE(c, conversiones);
        // Nothing loaded (a new document) is never locked and offers nothing.
        QVERIFY(!documentos::bloqueado(std::nullopt));
        QVERIFY(documentos::conversiones(d.tipo, std::nullopt).empty());
    }

    // The collection rules for every state.
    void reglasDeCobro_data() {
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("importe");
        QTest::addColumn<double>("total");
        QTest::addColumn<bool>("aceptado");
        QTest::addColumn<double>("guardado");
        QTest::addColumn<bool>("conFecha");
        const int pe = int(EstadoCobro::pendiente), pa = int(EstadoCobro::parcial),
                  co = int(EstadoCobro::cobrado);
        QTest::newRow("pendiente guarda 0") << pe << "50,00" << 100.0 << true << 0.0 << false;
        // With a comma present the point separates thousands, so "1.000,00" is 1000. In the next
        // row "12.50" has no comma and the point is the decimal mark.
        QTest::newRow("parcial válido") << pa << "1.000,00" << 2468.5 << true << 1000.0 << true;
        QTest::newRow("parcial con punto decimal")
            << pa << "12.50" << 100.0 << true << 12.5 << true;
        QTest::newRow("parcial cero") << pa << "0" << 100.0 << false << 0.0 << false;
        // A partial collection has to be above 0 and strictly below the total; an amount equal to
        // the total is refused, since that is what the collected state is for.
        QTest::newRow("parcial igual al total") << pa << "100,00" << 100.0 << false << 0.0 << false;
        QTest::newRow("parcial por encima") << pa << "150" << 100.0 << false << 0.0 << false;
        QTest::newRow("parcial negativo") << pa << "-5" << 100.0 << false << 0.0 << false;
        QTest::newRow("parcial letras") << pa << "abc" << 100.0 << false << 0.0 << false;
        QTest::newRow("parcial vacío") << pa << "" << 100.0 << false << 0.0 << false;
        // For a collected invoice the typed amount is ignored: "30" against a total of 242 stores
        // 242, and an empty text does the same.
        QTest::newRow("cobrado es el total") << co << "30" << 242.0 << true << 242.0 << true;
        QTest::newRow("cobrado vacío") << co << "" << 242.0 << true << 242.0 << true;
    }
    void reglasDeCobro() {
        QFETCH(int, estado);
        QFETCH(QString, importe);
        QFETCH(double, total);
        QFETCH(bool, aceptado);
        QFETCH(double, guardado);
        QFETCH(bool, conFecha);
        const QDateTime f(QDate(2026, 3, 5), QTime(10, 0));
        const ValidacionCobro v = validarCobro(EstadoCobro(estado), importe, total, f, "tarjeta");
        // The result holds either a collection or an error text, never both and never neither. The
        // early return below keeps the refused rows from reading the empty optional.
        QCOMPARE(v.cobro.has_value(), aceptado);
        QCOMPARE(v.error.isEmpty(), aceptado);
        if (!aceptado) return;
        QCOMPARE(v.cobro->importe, guardado);
        // The date and the method go together: both are passed in for every row, but a pending
        // collection drops them and the other two states keep them.
        QCOMPARE(v.cobro->fecha.has_value(), conFecha);
        QCOMPARE(v.cobro->metodo.has_value(), conFecha);
    }

    // The series of a new invoice: none (type code), one (without asking), two (asked;
    // cancelling stores nothing and says nothing).
    void eleccionDeSerie_data() {
        QTest::addColumn<QStringList>("prefijos");
        QTest::addColumn<int>("respuesta");  // -1 cancels
        QTest::addColumn<int>("preguntas");
        QTest::addColumn<QString>("numero");  // "" nothing stored
        QTest::newRow("ninguna") << QStringList{} << -1 << 0 << "F2026/0001";
        // With a single series the answer stays at -1, which would cancel if the question were
        // asked. A number in the store therefore shows that the series was taken without asking.
        QTest::newRow("una") << QStringList{"FV"} << -1 << 0 << "FV2026/0001";
        QTest::newRow("dos, la segunda") << QStringList{"FA", "FB"} << 1 << 1 << "FB2026/0001";
        QTest::newRow("dos, cancelada") << QStringList{"FA", "FB"} << -1 << 1 << "";
    }
    void eleccionDeSerie() {
        QFETCH(QStringList, prefijos);
        QFETCH(int, respuesta);
        QFETCH(QString, numero);
        QFETCH(int, preguntas);
        for (const QString &p : prefijos) serie(p.toStdString(), TipoDocumento::factura);
        // If the quote series leaked into the choice, the row with one invoice series would have
        // two to offer and would ask, and the row with none would no longer fall back to the type
        // code.
        serie("PX", TipoDocumento::presupuesto);  // another type's series is not offered
        // A response of -1 leaves the answer unset, which the series seam turns into a cancel;
        // storing -1 as an index would make at() throw instead.
        if (respuesta >= 0) reg_.serieElegida = respuesta;
        auto c = nuevo(TipoDocumento::factura);
        QSignalSpy aviso(c.get(), &EditorDocumentoControlador::aviso);
        c->elegirCliente(cliente());
        c->anadirLinea(linea(10, 1, 0, 21));
        esperar(c->guardar());
        QCOMPARE(reg_.preguntasSerie, preguntas);
        const Json docs = documentos();
        // After a cancelled choice the editor has to stay as it was, still new and still in
        // editing, so that the user can save again without typing the document a second time.
        if (numero.isEmpty()) {
            QCOMPARE(docs.size(), size_t(0));
            QVERIFY(c->esNuevo());
            QVERIFY(c->editando());
            QCOMPARE(aviso.count(), 0);
            QVERIFY(reg_.rutas.isEmpty());
            return;
        }
        QCOMPARE(docs.size(), size_t(1));
        QCOMPARE(QString::fromStdString(docs.at(0).at("numero").get<std::string>()), numero);
        QCOMPARE(reg_.rutas, QStringList{"volver:/documentos/facturas"});
    }

    // A new invoice saved "Cobrada" records its total and goes back.
    void facturaCobrada() {
        auto c = nuevo(TipoDocumento::factura);
        c->elegirCliente(cliente());
        c->anadirLinea(linea(100, 2, 10, 21));
        c->elegirMetodo("tarjeta");
        c->elegirEstadoCobro(EstadoCobro::cobrado);
        // Choosing the collected state fills the amount from the lines: 200 less 10 % is 180, plus
        // 37.80 of VAT. This happens before anything is saved.
        QCOMPARE(c->importeCobrado(), QString("217,80"));
        esperar(c->guardar());
        const Json docs = documentos();
        QCOMPARE(docs.size(), size_t(1));
        QCOMPARE(docs.at(0).at("estado_cobro").get<std::string>(), std::string("cobrado"));
        QCOMPARE(docs.at(0).at("monto_cobrado").get<double>(),
                 docs.at(0).at("total").get<double>());
        QCOMPARE(docs.at(0).at("metodo_cobro").get<std::string>(), std::string("tarjeta"));
        QCOMPARE(reg_.rutas, QStringList{"volver:/documentos/facturas"});
    }

    // A refused partial amount stores nothing at all.
    void parcialRechazadoNoGuardaNada() {
        auto c = nuevo(TipoDocumento::factura);
        QSignalSpy aviso(c.get(), &EditorDocumentoControlador::aviso);
        c->elegirCliente(cliente());
        c->anadirLinea(linea(100, 1, 0, 21));
        c->elegirEstadoCobro(EstadoCobro::parcial);
        QCOMPARE(c->importeCobrado(), QString("121,00"));  // filled with the total
        // The prefilled amount equals the total, which a partial collection may not do, so saving
        // it untouched is refused. The check has to run before the invoice is stored; otherwise a
        // number would already have been used for it.
        esperar(c->guardar());
        QCOMPARE(documentos().size(), size_t(0));
        QCOMPARE(aviso.count(), 1);
        QVERIFY(aviso.at(0).at(0).toString().startsWith("Error al guardar: Un cobro parcial"));
        QVERIFY(c->esNuevo());
    }

    // The collection step fails after the invoice is stored: the failure is reported, the
    // editor stands on the stored invoice, and saving again never numbers another one.
    void cobroFallidoUnaSolaFactura() {
        // The invoice and its collection are two separate writes, and only the second one fails
        // here. The fault stays armed during the later saves and is lifted just before the
        // collection is finally recorded.
        backend_->fallarCobros = 10;
        auto c = nuevo(TipoDocumento::factura);
        QSignalSpy aviso(c.get(), &EditorDocumentoControlador::aviso);
        c->elegirCliente(cliente());
        c->anadirLinea(linea(100, 1, 0, 21));
        c->elegirEstadoCobro(EstadoCobro::cobrado);
        esperar(c->guardar());
        QCOMPARE(documentos().size(), size_t(1));
        QVERIFY(!c->esNuevo());
        QVERIFY(c->documento());
        QCOMPARE(QString::fromStdString(c->documento()->numero), QString("F2026/0001"));
        // The editor goes back to what the store holds, pending, and does not keep the chosen
        // "cobrado". Together with the document now loaded, this turns the next save into an
        // update and not a second invoice.
        QCOMPARE(c->estadoCobro(), EstadoCobro::pendiente);
        QVERIFY(!c->guardando());
        QVERIFY(reg_.rutas.isEmpty());
        QCOMPARE(aviso.count(), 1);
        const QString texto = aviso.at(0).at(0).toString();
        QVERIFY2(texto.startsWith("Error al guardar: la factura F2026/0001 quedó guardada como "
                                  "pendiente"),
                 qPrintable(texto));
        QVERIFY(texto.contains("Conexión perdida"));

        // Saving again, editing and saving, and recording the collection afterwards.
        esperar(c->guardar());
        c->empezarEdicion();
        esperar(c->guardar());
        QCOMPARE(documentos().size(), size_t(1));
        backend_->fallarCobros = 0;
        QString error;
        // The empty amount is fine because a collected invoice takes its total, here 100 plus 21 %
        // of VAT, 121.
        QVERIFY(esperar(c->registrarCobro(EstadoCobro::cobrado, "", QDateTime::currentDateTime(),
                                          "efectivo", &error)));
        const Json docs = documentos();
        QCOMPARE(docs.size(), size_t(1));
        QCOMPARE(docs.at(0).at("estado_cobro").get<std::string>(), std::string("cobrado"));
        QCOMPARE(docs.at(0).at("monto_cobrado").get<double>(), 121.0);
        QCOMPARE(c->estadoCobro(), EstadoCobro::cobrado);
    }

    // The collection sheet: "Pendiente" stores 0, no date and no method; a failing write
    // reports it and keeps what is stored.
    void hojaDeCobro() {
        const Documento d = guardado(TipoDocumento::factura);
        auto c = abrir(d.id);
        QString error;
        QVERIFY(
            esperar(c->registrarCobro(EstadoCobro::parcial, "100,00",
                                      QDateTime(QDate(2026, 3, 5), QTime(9, 0)), "bizum", &error)));
        QCOMPARE(c->estadoCobro(), EstadoCobro::parcial);
        QCOMPARE(c->importeCobrado(), QString("100,00"));
        // An amount and a method are passed on purpose: going back to pending must discard them
        // and also clear what the partial collection stored before, leaving null and not an empty
        // text.
        QVERIFY(esperar(c->registrarCobro(EstadoCobro::pendiente, "100,00",
                                          QDateTime::currentDateTime(), "bizum", &error)));
        Json fila = documentos().at(0);
        QCOMPARE(fila.at("estado_cobro").get<std::string>(), std::string("pendiente"));
        QCOMPARE(fila.at("monto_cobrado").get<double>(), 0.0);
        QVERIFY(fila.at("fecha_cobro").is_null());
        QVERIFY(fila.at("metodo_cobro").is_null());
        // A refused amount answers false and fills `error` before any write. The failing write
        // further down ends the same way, with false and a text, so callers of registrarCobro need
        // not catch an exception for either case.
        QVERIFY(!esperar(c->registrarCobro(EstadoCobro::parcial, "-3", QDateTime::currentDateTime(),
                                           "bizum", &error)));
        QVERIFY(!error.isEmpty());
        backend_->fallarCobros = 10;
        QVERIFY(!esperar(c->registrarCobro(EstadoCobro::cobrado, "", QDateTime::currentDateTime(),
                                           "bizum", &error)));
        QVERIFY(error.startsWith("Error al guardar: "));
        QCOMPARE(documentos().at(0).at("estado_cobro").get<std::string>(),
                 std::string("pendiente"));
    }

    // Converting a quote: first to a delivery note (still editable), then to an invoice
    // (locked); each conversion pushes the target's list and reloads the source.
    void conversion() {
        const Documento p = guardado(TipoDocumento::presupuesto);
        auto c = abrir(p.id);
        QVERIFY(c->eliminable());
        esperar(c->convertir(TipoDocumento::albaran));
        QCOMPARE(reg_.rutas.last(), QString("push:/documentos/albaranes"));
        QVERIFY(!c->bloqueado());
        QVERIFY(!c->eliminable());
        QCOMPARE(c->conversiones(), std::vector<TipoDocumento>{TipoDocumento::factura});
        esperar(c->convertir(TipoDocumento::factura));
        QCOMPARE(reg_.rutas.last(), QString("push:/documentos/facturas"));
        QVERIFY(c->bloqueado());
        QVERIFY(c->conversiones().empty());
        // Starting to edit a locked document does nothing: there is no error, and the editor
        // simply stays in reading mode.
        c->empezarEdicion();
        QVERIFY(!c->editando());

        // The company now holds three documents, the quote, the delivery note and the invoice, so
        // the query narrows by type. The invoice names the quote as its origin, not the delivery
        // note that was made in between.
        const Json docs = esperar(
            backend_->select(Query("documentos").eq("empresa_id", empresa_).eq("tipo", "factura")));
        QCOMPARE(docs.size(), size_t(1));
        QCOMPARE(docs.at(0).at("documento_origen_id").get<std::string>(), p.id);
        QCOMPARE(docs.at(0).at("total").get<double>(), p.total);
        QVERIFY(docs.at(0).at("numero").get<std::string>().starts_with("F2026/"));
    }

    // Updating keeps number, date and links and takes client, lines and collection from
    // the editor; Cancel brings the stored values back.
    void actualizarYCancelar() {
        const Documento d = guardado(TipoDocumento::factura);
        auto c = abrir(d.id);
        QVERIFY(!c->editando());
        c->empezarEdicion();
        const Cliente otro = cliente("Bazar Luna", "12345678Z");
        c->elegirCliente(otro);
        // The index counts from 0, so this removes the second line, 10 at 10 %, and leaves the one
        // that totals 217.80.
        c->quitarLinea(1);
        c->elegirEstadoCobro(EstadoCobro::parcial);
        c->setImporteCobrado("50");
        // The same call has two meanings: while editing it discards the changes and stays on the
        // document, and otherwise it leaves the editor, as the loading test does with it.
        c->volverOCancelar();
        QVERIFY(!c->editando());
        QCOMPARE(c->lineas().size(), size_t(2));
        QCOMPARE(c->cliente()->nombre, std::string("Ferretería Sol"));
        QCOMPARE(c->estadoCobro(), EstadoCobro::pendiente);

        c->empezarEdicion();
        c->elegirCliente(otro);
        c->quitarLinea(1);
        c->elegirEstadoCobro(EstadoCobro::parcial);
        c->setImporteCobrado("50");
        // The spy is created after the cancelled round, so the single notice it counts can only
        // come from the save.
        QSignalSpy aviso(c.get(), &EditorDocumentoControlador::aviso);
        esperar(c->guardar());
        QCOMPARE(aviso.count(), 1);
        QCOMPARE(aviso.at(0).at(0).toString(), QString("Cambios guardados"));
        const Json fila = documentos().at(0);
        QCOMPARE(fila.at("numero").get<std::string>(), d.numero);
        QCOMPARE(fila.at("cliente_nombre").get<std::string>(), std::string("Bazar Luna"));
        // QCOMPARE compares doubles with a small relative tolerance, so 217.8 need not match to
        // the last bit. Against 0.0 that tolerance vanishes and the stored value must be exactly
        // zero.
        QCOMPARE(fila.at("total").get<double>(), 217.8);
        QCOMPARE(fila.at("estado_cobro").get<std::string>(), std::string("parcial"));
        QCOMPARE(fila.at("monto_cobrado").get<double>(), 50.0);
    }

    // Deletion asks, re-checks the employee working at that moment and records them.
    void eliminarConRolActual() {
        const Documento d = guardado(TipoDocumento::albaran);
        auto c = abrir(d.id);
        QSignalSpy aviso(c.get(), &EditorDocumentoControlador::aviso);
        reg_.respuestaConfirmar = false;
        esperar(c->eliminar());
        QCOMPARE(documentos().size(), size_t(1));
        QCOMPARE(aviso.count(), 0);

        reg_.respuestaConfirmar = true;
        // The employee changes while the controller is already open and `currentUser` remains the
        // admin. The refusal therefore shows that the role is read from `usuarioActivo` at the
        // moment of deleting, not when the document was opened.
        sesion_->usuarioActivo = empleado(empresa_, UserRole::camarero, "Luis");
        esperar(c->eliminar());
        QCOMPARE(documentos().size(), size_t(1));
        QCOMPARE(aviso.count(), 1);
        QVERIFY(aviso.at(0).at(0).toString().startsWith("Error al eliminar: "));

        const QXUser marta = empleado(empresa_, UserRole::encargado, "Marta");
        sesion_->usuarioActivo = marta;
        esperar(c->eliminar());
        QCOMPARE(documentos().size(), size_t(0));
        QCOMPARE(reg_.rutas.last(), QString("volver:/documentos/albaranes"));
        Json log;
        // The log entry may arrive after eliminar() has finished, so the query is repeated until
        // one row appears or the wait runs out. The assignment inside the condition leaves the
        // last answer in `log` for the checks below.
        QTRY_VERIFY(
            (log = esperar(backend_->select(
                 Query("operaciones_log").eq("empresa_id", empresa_).eq("operacion", "eliminar"))))
                .size() == 1);
        const Json extra = log.at(0).at("datos_extra");
        QCOMPARE(log.at(0).at("registro_id").get<std::string>(), d.id);
        QCOMPARE(extra.at("empleado_id").get<std::string>(), marta.id);
        QCOMPARE(extra.at("empleado_nombre").get<std::string>(), std::string("Marta"));
        QCOMPARE(extra.at("numero").get<std::string>(), d.numero);
    }

    // An invoice is never deleted from the editor.
    void facturaNoSeElimina() {
        const Documento d = guardado(TipoDocumento::factura);
        auto c = abrir(d.id);
        // The confirmation would be accepted and the active employee is an admin, so the type of
        // the document is the only thing left to prevent the deletion.
        esperar(c->eliminar());
        QCOMPARE(documentos().size(), size_t(1));
    }

    // A missing document and a failed read end the loading with a way back.
    void cargaSinDocumento() {
        auto c = abrir(nuevoUuid());
        QCOMPARE(c->carga(), EditorDocumentoControlador::Carga::noEncontrado);
        // Arms one failure for the next operation on `documentos`, which is the read made by
        // abrir() on the following line. A failed read must end as `error`, with a text, and not
        // look like a missing document.
        backend_->fallos().fallarSiguientes("documentos", 1);
        auto d = abrir(nuevoUuid());
        QCOMPARE(d->carga(), EditorDocumentoControlador::Carga::error);
        QVERIFY(!d->errorCarga().isEmpty());
        // Nothing was loaded and no type was given, so the controller has no list of its own to
        // return to and falls back to the invoices.
        d->volverOCancelar();
        QCOMPARE(reg_.rutas.last(), QString("volver:/documentos/facturas"));
    }

    // Printing hands the stored document to the printer seam; a PDF saved instead of
    // printed is announced with its path, a print is not.
    void imprimir() {
        const Documento d = guardado(TipoDocumento::proforma);
        auto c = abrir(d.id);
        QSignalSpy guardados(c.get(), &EditorDocumentoControlador::pdfGuardado);
        esperar(c->imprimir());
        QCOMPARE(reg_.impresos.size(), size_t(1));
        QCOMPARE(reg_.impresos[0].id, d.id);
        QCOMPARE(guardados.size(), 0);
        reg_.rutaGuardada = QStringLiteral("/docs/proforma_P2025-0001.pdf");
        esperar(c->imprimir());
        QCOMPARE(guardados.size(), 1);
        QCOMPARE(guardados.at(0).at(0).toString(), reg_.rutaGuardada);
    }

    // Lines from a product (its price includes VAT) and by hand.
    void lineaDeProducto() {
        Producto p;
        p.id = "p1";
        p.nombre = "Tornillo";
        p.precio = 12.10;
        p.iva = 21;
        const LineaEditable l = LineaEditable::desdeProducto(p);
        // The line keeps the net price unrounded: 12.10 / 1.21 is 10, and adding the VAT again
        // gives back the 12.10 of the product. Rounding the net here could shift the total of
        // other prices by a cent.
        QCOMPARE(l.precio, 12.10 / 1.21);
        QCOMPARE(formatearFijo(l.precio, 2), QString("10.00"));
        QCOMPARE(formatearEuros(l.total()), QString("12,10 €"));
        QVERIFY(!l.precioEditable);
        const LineaEditable m = LineaEditable::manual();
        QCOMPARE(m.productoId, std::string("manual"));
        QCOMPARE(m.precio, 0.0);
        QCOMPARE(m.iva, 21.0);
        // The "manual" id has to survive being stored and read back, since it is what tells a
        // typed line from one that comes from a product.
        QCOMPARE(LineaEditable::desdeLinea(m.aLinea()).productoId, std::string("manual"));
    }

    // A technical report saves with a client and no lines; other types need a line.
    void validez() {
        auto it = nuevo(TipoDocumento::informeTecnico);
        QVERIFY(!it->valido());
        it->elegirCliente(cliente());
        QVERIFY(it->valido());
        auto f = nuevo(TipoDocumento::factura);
        f->elegirCliente(cliente("Otro", ""));
        QVERIFY(!f->valido());
        // One line is enough, even the untouched manual one with price 0; the client's empty tax
        // id does not stand in the way either.
        f->anadirLinea(LineaEditable::manual());
        QVERIFY(f->valido());
    }

    // Payment methods: the company's in order, cash alone when none.
    void metodos() {
        TenantConfig t = TenantConfig::porDefecto();
        for (MedioPago m : MedioPago::todos())
            t.aceptar(m, m == MedioPago::tarjeta || m == MedioPago::bizum);
        // The settings go into the session before the controller is created, because its initial
        // method is the first enabled one, here the card.
        sesion_->tenantConfig = t;
        auto c = nuevo(TipoDocumento::factura);
        QCOMPARE(c->metodoCobro(), std::string("tarjeta"));
        QCOMPARE(c->metodosHabilitados(), (std::vector<std::string>{"tarjeta", "bizum"}));
        t.aceptar(MedioPago::tarjeta, false);
        t.aceptar(MedioPago::bizum, false);
        sesion_->tenantConfig = t;
        // The controller was created with the earlier settings and still answers with the new
        // ones, so the list is worked out from the session at each call. It is never empty: cash
        // remains when the company accepts nothing.
        QCOMPARE(c->metodosHabilitados(), std::vector<std::string>{"efectivo"});
    }

    // The tax id of a quick client, normalised before it is checked and stored.
    void nifNormalizado_data() {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<bool>("valido");
        QTest::newRow("blancos y guiones") << " b-9876 5431 "
                                           << "B98765431" << true;
        // The letter is checked against the number: 12345678 leaves 14 when divided by 23, which
        // corresponds to Z. That is why the same number with an A is refused in the last row.
        QTest::newRow("minúsculas") << "12345678z"
                                    << "12345678Z" << true;
        // In a foreigner's number the leading X counts as 0, so 1234567 is divided by 23; the
        // remainder of 19 corresponds to L.
        QTest::newRow("nie") << "x-1234567-l"
                             << "X1234567L" << true;
        // The tax id is optional: blanks alone normalise to an empty text, which is accepted. The
        // name is not optional, as the check with a blank name shows for every row.
        QTest::newRow("vacío") << "   "
                               << "" << true;
        QTest::newRow("letra mal") << "12345678A"
                                   << "12345678A" << false;
    }
    void nifNormalizado() {
        QFETCH(QString, tecleado);
        QFETCH(QString, guardado);
        QFETCH(bool, valido);
        QCOMPARE(QString::fromStdString(normalizarNif(tecleado)), guardado);
        QCOMPARE(errorNif(tecleado).isEmpty(), valido);
        DatosClienteRapido d{"Ana", "", tecleado, "", "", ""};
        QCOMPARE(clienteRapidoValido(d), valido);
        d.nombre = "   ";
        QVERIFY(!clienteRapidoValido(d));
    }

    // A quick client that brings back a deleted one answers the stored row's id, and the
    // tax id is stored normalised.
    void clienteRapidoReactiva() {
        const Cliente viejo = cliente("Antiguo", "B98765431");
        // The client is deactivated, not erased, so its row and id remain and can be found again
        // by tax id.
        esperar(repos_->clientes(empresa_).desactivar(viejo.id));
        auto c = nuevo(TipoDocumento::factura);
        const Cliente r = esperar(
            c->crearClienteRapido(DatosClienteRapido{" Nuevo Sol ", "", "b-98765431", "", "", ""}));
        // The typed "b-98765431" matches the old row only once it is normalised. The answer must
        // carry that row's id, because an id made for the new client would point to no stored row;
        // the name typed now, without its outer blanks, replaces the old one.
        QCOMPARE(r.id, viejo.id);
        QCOMPARE(r.nombre, std::string("Nuevo Sol"));
        QVERIFY(r.activo);
        const Cliente n = esperar(
            c->crearClienteRapido(DatosClienteRapido{"Luna", "", " 12345678-z", "", "", ""}));
        const auto fila = esperar(repos_->clientes(empresa_).buscarPorId(n.id));
        QVERIFY(fila);
        QCOMPARE(*fila->nif, std::string("12345678Z"));
        // An invalid tax id is refused with an exception here too, so the check does not depend on
        // the form having called clienteRapidoValido() first.
        QVERIFY_THROWS_EXCEPTION(
            std::exception,
            esperar(c->crearClienteRapido(DatosClienteRapido{"X", "", "123", "", "", ""})));
    }
};

// Runs the tests on a core application, with an event loop but no windows. The moc include after
// it is needed because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestEditorDocumentoControlador)
#include "test_editor_documento_controlador.moc"
