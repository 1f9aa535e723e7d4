// Documents: numbering, the invoice's VeriFactu record and its checks, the verified
// write under faults, conversions, payments, changes, deletion and rectifying invoices.

#include "shared/repositories/documento_repository.h"
#include "shared/repositories/ticket_repository.h"

#include "banco.h"
#include "support/dos_empresas.h"
#include "support/reloj_instalado.h"

#include <QTest>

#include <limits>
#include <tuple>

#include <ctime>

using qx::Cliente;
using qx::Documento;
using qx::DocumentoRepository;
using qx::Json;
using qx::LineaDocumento;
using qx::TipoDocumento;
using qxtest::Banco;
using qxtest::esperar;

namespace {

// The VAT rate keeps the default of LineaDocumento. The totals expected below work it out at 21 %:
// a price of 10 gives 12.1.
LineaDocumento lineaDocumentoRepository(std::string producto, double precio, double cantidad,
                                        std::string unidad = "ud.") {
    LineaDocumento l;
    l.productoId = std::move(producto);
    l.nombre = "Línea";
    l.precio = precio;
    l.cantidad = cantidad;
    l.unidad = std::move(unidad);
    return l;
}

// A template because the tests pass different types: Banco, BancoDe over a special backend, or a
// small local struct. It needs nothing but the members backend and empresa.
template <typename B> Cliente cliente(B &b) {
    Cliente c;
    c.id = qx::nuevoUuid();
    c.nombre = "Ferretería Sol";
    // Left empty on purpose, like the province: facturaSinVerifactu checks that a blank trade name
    // is absent from the document and that a blank province adds nothing to the address.
    c.nombreComercial = "";
    c.nif = "B98765430";
    c.direccion = "Calle Mayor 1";
    c.cp = "28001";
    c.poblacion = "Madrid";
    c.provincia = "";
    Json fila = c.toRow(b.empresa);
    esperar(b.backend.insert("clientes", std::move(fila)));
    return c;
}

// Runs the coroutine to its end and returns the document, or lets its exception through to the
// test.
Documento crear(DocumentoRepository &repo, Cliente c, std::vector<LineaDocumento> lineas,
                TipoDocumento tipo, DocumentoRepository::Opciones o = {}) {
    std::optional<std::string> obs = "Gracias";
    return esperar(repo.crear(std::move(c), std::move(lineas), std::move(obs), tipo, std::move(o)));
}

// Turns the outcome into data, so that two attempts can run at once and both be awaited even when
// one is refused. The invoice is taken by value and lives in the coroutine; error and hechas are
// pointers, and must outlive the task.
QCoro::Task<void> intentar(DocumentoRepository &repo, Documento factura, std::string *error,
                           int *hechas) {
    try {
        co_await repo.crearRectificativa(std::move(factura));
        // Reached only when no exception was thrown, so hechas counts the attempts that succeeded.
        ++*hechas;
    } catch (const std::exception &e) {
        *error = e.what();
    }
}

// The embedded backend whose rectifying invoice is stored with its answer lost, and
// whose read-backs of a document's total then fail: the write is reported failed
// although it is stored.
class BackendRectificativaPerdida : public qx::SqliteBackend {
public:
    using SqliteBackend::SqliteBackend;
    // Off while the test issues its first invoice, on for the rectifying one, and off again before
    // the results are read.
    bool activo = false;
    QCoro::Task<Json> insert(std::string t, Json filas,
                             qx::Returning r = qx::Returning::Minimal) override {
        // Decided before the call below, because t is moved into it and can no longer be compared
        // afterwards.
        const bool perder = activo && t == "documentos";
        Json x = co_await SqliteBackend::insert(std::move(t), std::move(filas), r);
        // Thrown after the base insert has finished: the row is in the table, but the caller sees
        // a network error, as when the connection drops before the answer arrives.
        if (perder) throw qx::BackendError(qx::codigos::red, "Respuesta perdida simulada");
        co_return x;
    }
    // Fails just the reads of documentos whose column list names "total". Other reads still work,
    // so the repository can go on looking at the invoice it claimed.
    QCoro::Task<Json> select(qx::Query q) override {
        if (activo && q.table == "documentos" && q.columns.find("total") != std::string::npos)
            throw qx::BackendError(qx::codigos::red, "Lectura fallida simulada");
        co_return co_await SqliteBackend::select(std::move(q));
    }
};

// The embedded backend that keeps every read it was asked for.
class BackendEspia : public qx::SqliteBackend {
public:
    using SqliteBackend::SqliteBackend;
    // Kept in the order they were asked, reads made while preparing a test included, so a test has
    // to pick out the ones it means.
    std::vector<qx::Query> lecturas;
    QCoro::Task<Json> select(qx::Query q) override {
        // Copied before q is moved into the base call on the next line.
        lecturas.push_back(q);
        co_return co_await SqliteBackend::select(std::move(q));
    }
};

}  // namespace

// Each test builds its own database. What they share is the clock in reloj_, which init sets anew
// before every test and every data row, so a test may move it or take it away without touching the
// next one.
class TestDocumentoRepository : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::RelojInstalado> reloj_;

private Q_SLOTS:
    void init() {
        // 09:00 UTC on 3 February 2026 is 10:00 in Madrid. The year in the expected numbers, such
        // as F2026/0001, and the dates in the fingerprints rest on this moment.
        reloj_ = std::make_unique<qxtest::RelojInstalado>(
            QDateTime(QDate(2026, 2, 3), QTime(9, 0), Qt::UTC));
    }
    // Also runs after a failed test, so the installed clock does not stay behind.
    void cleanup() { reloj_.reset(); }

    // A rectifying invoice is numbered in its invoice's series: the company's own, never
    // another company's series of the same prefix (which is left as it was).
    void rectificativaEnLaSerieDeSuEmpresa() {
        qxtest::DosEmpresas d;
        // Company B gets its series first, with the same prefix and the same next number. A lookup
        // by prefix that forgot the company could then pick the wrong row.
        d.serie(d.b, "S", 5, "factura");
        const std::string serieA = d.serie(d.a, "S", 5, "factura");
        // cliente() reads the members backend and empresa, so this struct presents company A in
        // that shape.
        struct {
            qx::SqliteBackend &backend;
            std::string empresa;
        } a{d.backend, d.a};
        DocumentoRepository repo(d.backend, d.a);
        DocumentoRepository::Opciones o;
        o.serie = qx::SerieFact::fromRow(d.fila("series", "id", serieA));
        const Documento f = crear(repo, cliente(a), {lineaDocumentoRepository("", 10, 1)},
                                  TipoDocumento::factura, o);
        QCOMPARE(f.numero, std::string("S2026/0005"));
        // A snapshot of all the rows the helper returns for company B, compared as text after the
        // rectification, so a change in any of them shows up and not just one in the counter.
        const QString deB = QString::fromStdString(d.filasDe(d.b).dump());
        const Documento r = esperar(repo.crearRectificativa(f));
        // The series starts at 5: the invoice takes 0005 and its rectifying invoice the next
        // number, 0006.
        QCOMPARE(r.numero, std::string("S2026/0006"));
        QCOMPARE(QString::fromStdString(d.filasDe(d.b).dump()), deB);
    }

    void facturaSinVerifactu() {
        Banco b;
        const std::string tornillo = b.producto(10);
        DocumentoRepository repo(b.backend, b.empresa);
        // Two lines sell the same product, so their quantities have to add up in the stock, and
        // the third belongs to no product.
        const Documento d =
            crear(repo, cliente(b),
                  {lineaDocumentoRepository(tornillo, 10, 2),
                   lineaDocumentoRepository(tornillo, 10, 3), lineaDocumentoRepository("", 5, 1)},
                  TipoDocumento::factura);
        QCOMPARE(QString::fromStdString(d.numero), QString("F2026/0001"));
        // 10 × 2 + 10 × 3 + 5 = 55, and 55 × 1.21 = 66.55.
        QCOMPARE(d.total, 66.55);
        // The parts are joined with commas, and the empty province leaves no comma at the end.
        QCOMPARE(QString::fromStdString(*d.clienteDireccion),
                 QString("Calle Mayor 1, 28001, Madrid"));
        QVERIFY(!d.clienteNombreComercial);
        const Json fila = b.fila("documentos", d.id);
        QCOMPARE(fila["verifactu_estado_envio"], Json("no_aplica"));
        QCOMPARE(fila["verifactu_bloqueada"], Json(false));
        // Without VeriFactu nothing may be handed over for sending, and the row says "no_aplica".
        QVERIFY(b.envios->ids.empty());
        // 10 − 2 − 3 = 5: both lines of the product count.
        QCOMPARE(b.stock(tornillo), 5.0);
        const auto leido = esperar(repo.buscarPorId(d.id));
        QVERIFY(leido.has_value());
        QCOMPARE(leido->numero, d.numero);
        // A repository of another company does not find the document even with its exact id.
        DocumentoRepository otra(b.backend, qx::nuevoUuid());
        QVERIFY(!esperar(otra.buscarPorId(d.id)).has_value());
    }

    // Lines whose price or quantity is not a finite number are refused with their reason
    // before a number is spent; a negative quantity (a return) is written.
    void cifrasQueNoSonNumeros() {
        Banco b;
        const std::string tornillo = b.producto(10);
        DocumentoRepository repo(b.backend, b.empresa);
        const Cliente c = cliente(b);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (const auto &[precio, cantidad, error] :
             {std::tuple{nan, 1.0, "Precio no válido en la línea 2"},
              std::tuple{1.0, std::numeric_limits<double>::infinity(),
                         "Cantidad no válida en la línea 2"},
              std::tuple{1.0, 1e308, "Cantidad no válida en la línea 2"}}) {
            QString obtenido;
            try {
                crear(repo, c,
                      {lineaDocumentoRepository(tornillo, 10, 1),
                       lineaDocumentoRepository(tornillo, precio, cantidad)},
                      TipoDocumento::factura);
            } catch (const std::invalid_argument &e) {
                obtenido = QString::fromUtf8(e.what());
            }
            // obtenido stays empty when nothing is thrown, so an accepted line fails here too.
            QCOMPARE(obtenido, QString::fromUtf8(error));
        }
        // Refused as a whole: the good first line has not taken stock, and the counter still
        // stands at 0 after three attempts.
        QCOMPARE(b.filas("documentos").size(), 0u);
        QCOMPARE(b.stock(tornillo), 10.0);
        QCOMPARE(b.contador("F"), 0LL);
        const Documento abono =
            crear(repo, c, {lineaDocumentoRepository(tornillo, 10, -1)}, TipoDocumento::factura);
        // −1 × 10 × 1.21 = −12.1.
        QCOMPARE(abono.total, -12.1);
    }

    void facturaConVerifactu() {
        // The argument switches VeriFactu on for the test company.
        Banco b(true);
        DocumentoRepository repo(b.backend, b.empresa);
        const Documento d =
            crear(repo, cliente(b), {lineaDocumentoRepository("", 100, 1)}, TipoDocumento::factura);
        const Json fila = b.fila("documentos", d.id);
        // The stored row and the returned document must carry the same fingerprint, since the
        // document is what later calls are given.
        QCOMPARE(fila["verifactu_huella"], Json(*d.verifactu.huella));
        QCOMPARE(fila["verifactu_estado_envio"], Json("pendiente"));
        QCOMPARE(fila["verifactu_tipo_factura"], Json("F1"));
        QCOMPARE(fila["verifactu_bloqueada"], Json(true));
        // Exactly one sending, for this invoice.
        QCOMPARE(b.envios->ids, std::vector<std::string>{d.id});
        QCOMPARE(b.envios->filaGuardada, std::vector<bool>{true});
        // A signed invoice cannot be saved again.
        try {
            // The document is passed back unchanged, so what is refused is saving it at all and
            // not some particular edit.
            esperar(repo.actualizar(d));
            QFAIL("debía negarse");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString(DocumentoRepository::mensajeBloqueada));
        }
    }

    // The fingerprints of an invoice and of its rectifying invoice, worked out from their
    // own total (VAT included), VAT and local date: amounts whose VAT falls on a half
    // cent, two lines at different rates, and an invoice issued at 00:30 in Madrid, whose
    // UTC day is the day before.
    void huellasDeFacturaYRectificativa_data() {
        // The expected amounts are texts with two decimals, the form in which they enter the
        // fingerprint, so a rounding difference of one cent changes the result.
        QTest::addColumn<QDateTime>("ahora");
        QTest::addColumn<double>("precioGeneral");   // one unit at 21 %
        QTest::addColumn<double>("precioReducido");  // one unit at 10 %, 0 for none
        QTest::addColumn<QString>("cuota");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QString>("generado");
        const QDateTime manana(QDate(2026, 2, 3), QTime(9, 0), Qt::UTC);
        // 0.50 × 0.21 = 0.105, which rounds up to 0.11, and the total is 0.50 + 0.11 = 0.61.
        QTest::newRow("0,50 al 21 %") << manana << 0.5 << 0.0 << "0.11"
                                      << "0.61"
                                      << "03-02-2026"
                                      << "2026-02-03T10:00:00+01:00";
        // 4.50 × 0.21 = 0.945, which rounds up to 0.95, and the total is 5.45.
        QTest::newRow("4,50 al 21 %") << manana << 4.5 << 0.0 << "0.95"
                                      << "5.45"
                                      << "03-02-2026"
                                      << "2026-02-03T10:00:00+01:00";
        // 100 × 0.21 + 50 × 0.10 = 21 + 5 = 26, and 150 + 26 = 176.
        QTest::newRow("dos tipos") << manana << 100.0 << 50.0 << "26.00"
                                   << "176.00"
                                   << "03-02-2026"
                                   << "2026-02-03T10:00:00+01:00";
        // Madrid is one hour ahead of UTC in February, so 23:30 on the 2nd is 00:30 on the 3rd.
        // Both the invoice date and the generation time must say the 3rd.
        QTest::newRow("00:30 en Madrid")
            << QDateTime(QDate(2026, 2, 2), QTime(23, 30), Qt::UTC) << 100.0 << 0.0 << "21.00"
            << "121.00"
            << "03-02-2026"
            << "2026-02-03T00:30:00+01:00";
    }
    void huellasDeFacturaYRectificativa() {
        QFETCH(QDateTime, ahora);
        QFETCH(double, precioGeneral);
        QFETCH(double, precioReducido);
        QFETCH(QString, cuota);
        QFETCH(QString, total);
        QFETCH(QString, fecha);
        QFETCH(QString, generado);
        // Replaces the time set by init before anything is written, so every record of this row
        // carries the moment under test.
        reloj_->fijar(ahora);
        Banco b(true);
        DocumentoRepository repo(b.backend, b.empresa);
        std::vector<LineaDocumento> lineas{lineaDocumentoRepository("", precioGeneral, 1)};
        if (precioReducido > 0) {
            lineas.push_back(lineaDocumentoRepository("", precioReducido, 1));
            lineas.back().iva = 10;
        }
        const Documento d = crear(repo, cliente(b), lineas, TipoDocumento::factura);
        // Worked out by the test helper from the row's own texts, not read from the repository.
        // The empty argument is the previous fingerprint: this is the first record of the
        // company's chain.
        const std::string huella = qxtest::huellaEsperada("B98765430", "F2026/0001", fecha, "F1",
                                                          cuota, total, "", generado);
        QCOMPARE(d.verifactu.huella, std::optional<std::string>(huella));
        QCOMPARE(b.fila("documentos", d.id)["verifactu_huella"], Json(huella));

        const Documento r = esperar(repo.crearRectificativa(d));
        // The second link of the chain: the next number, type R1, both amounts with a minus sign,
        // and the invoice's fingerprint as the previous one. The generation time is the same text
        // because the test clock was not moved between the two.
        const std::string huellaR =
            qxtest::huellaEsperada("B98765430", "F2026/0002", fecha, "R1", "-" + cuota, "-" + total,
                                   QString::fromStdString(huella), generado);
        QCOMPARE(r.verifactu.huella, std::optional<std::string>(huellaR));
        QCOMPARE(b.fila("documentos", r.id)["verifactu_huella"], Json(huellaR));
    }

    // Two devices issuing invoices at the same moment: the calls interleave, one write
    // finds its place taken, is computed again and written after the other. Both
    // invoices are stored, once each, and the chain stays one line.
    void dosFacturasALaVez() {
        reloj_->quitar();  // real timers: the calls interleave
        Banco b(true);
        // The delay makes the backend calls take time, so that neither invoice can be finished
        // before the other has begun.
        b.backend.fallos().retrasar(std::chrono::milliseconds(1));
        DocumentoRepository uno(b.backend, b.empresa);
        DocumentoRepository dos(b.backend, b.empresa);
        const Cliente c = cliente(b);
        // The coroutine reaches uno, dos and c through the lambda's references, so the lambda and
        // those objects must live until esperar returns.
        auto tareas = [&]() -> QCoro::Task<std::vector<Documento>> {
            std::vector<LineaDocumento> la{lineaDocumentoRepository("", 100, 1)};
            std::vector<LineaDocumento> lb{lineaDocumentoRepository("", 50, 2)};
            std::optional<std::string> oa, ob;
            // A QCoro task starts running when it is called, not when it is awaited. Both calls
            // are made before the first co_await, which is what puts the two invoices in flight
            // together.
            auto a = uno.crear(c, std::move(la), std::move(oa), TipoDocumento::factura);
            auto d = dos.crear(c, std::move(lb), std::move(ob), TipoDocumento::factura);
            std::vector<Documento> r;
            r.push_back(co_await std::move(a));
            r.push_back(co_await std::move(d));
            co_return r;
        };
        const std::vector<Documento> d = esperar(tareas());
        QVERIFY(d[0].verifactu.huella && d[1].verifactu.huella);
        QVERIFY(d[0].numero != d[1].numero);
        // Exactly one of the two may be the first record of the chain.
        QVERIFY(d[0].verifactu.esPrimera != d[1].verifactu.esPrimera);
        // Which invoice wins is not fixed, so both orders are accepted. The comparison below acts
        // as an exclusive or: one must point at the other, and not both ways.
        const bool primeroAntes = d[1].verifactu.huellaAnterior == d[0].verifactu.huella;
        const bool segundoAntes = d[0].verifactu.huellaAnterior == d[1].verifactu.huella;
        QVERIFY(primeroAntes != segundoAntes);
        QCOMPARE(b.filas("documentos").size(), 2u);
        // One chain record per invoice: the attempt that found its place taken must leave no
        // record behind.
        QCOMPARE(b.filas("verifactu_cadena").size(), 2u);
        for (const Documento &x : d)
            QCOMPARE(b.fila("documentos", x.id)["verifactu_huella"], Json(*x.verifactu.huella));
    }

    // Active VeriFactu without a tax number refuses the invoice before its number is
    // drawn: no gap in the series.
    void sinCifNoGastaNumero_data() {
        // Three ways of having no tax number: the column is null, empty, or holds nothing but
        // spaces.
        QTest::addColumn<Json>("cif");
        QTest::newRow("nulo") << Json();
        QTest::newRow("vacío") << Json("");
        QTest::newRow("espacios") << Json("   ");
    }
    void sinCifNoGastaNumero() {
        QFETCH(Json, cif);
        Banco b(true, cif);
        DocumentoRepository repo(b.backend, b.empresa);
        QVERIFY_THROWS_EXCEPTION(
            qx::SinCifVerifactu,
            crear(repo, cliente(b), {lineaDocumentoRepository("", 1, 1)}, TipoDocumento::factura));
        // The counter is read as well as the table, because a number drawn and then thrown away
        // would leave no row but would still make a gap.
        QCOMPARE(b.contador("F"), 0);
        QCOMPARE(b.filas("documentos").size(), 0u);
        // A quote needs no VeriFactu record.
        const Documento p = crear(repo, cliente(b), {lineaDocumentoRepository("", 1, 1)},
                                  TipoDocumento::presupuesto);
        QCOMPARE(QString::fromStdString(p.numero), QString("P2026/0001"));
    }

    // Settings that cannot be read refuse the invoice with the reason: it is never issued
    // as if VeriFactu were off.
    void configuracionIlegibleRechazaLaFactura() {
        Banco b(true);
        DocumentoRepository repo(b.backend, b.empresa);
        // Armed after the test company is set up, for a single access to that table, so it hits
        // the read made while issuing the invoice.
        b.backend.fallos().fallarSiguientes("verifactu_sif_config", 1);
        QVERIFY_THROWS_EXCEPTION(
            qx::ErrorConfigVerifactu,
            crear(repo, cliente(b), {lineaDocumentoRepository("", 1, 1)}, TipoDocumento::factura));
        QCOMPARE(b.filas("documentos").size(), 0u);
        QVERIFY(b.envios->ids.empty());
    }

    void enSerie() {
        Banco b;
        DocumentoRepository repo(b.backend, b.empresa);
        qx::SerieFact s;
        // The series has 3 as its next number, so the first invoice issued in it is B2026/0003.
        s.id = b.serie("B", 3, "factura");
        s.prefijo = "B";
        DocumentoRepository::Opciones o;
        o.serie = s;
        const Documento d = crear(repo, cliente(b), {lineaDocumentoRepository("", 1, 1)},
                                  TipoDocumento::factura, o);
        QCOMPARE(QString::fromStdString(d.numero), QString("B2026/0003"));
        QCOMPARE(QString::fromStdString(d.serie), QString("B"));
        // The general invoice counter must not move when the invoice has a series of its own.
        QCOMPARE(b.contador("F"), 0);
    }

    void fallosDeEscritura_data() { qxtest::filasFallosDeEscritura(); }
    // The rows give how many writes fail outright, how many are stored with their answer lost, and
    // whether the document must exist in the end. A delivery note is used, so no VeriFactu record
    // takes part.
    void fallosDeEscritura() {
        QFETCH(int, fallos);
        QFETCH(int, perdidas);
        QFETCH(bool, creado);
        Banco b;
        const std::string tornillo = b.producto(10);
        DocumentoRepository repo(b.backend, b.empresa);
        const Cliente c = cliente(b);
        // The faults are armed once the product and the client are stored, and for the documentos
        // table, so they strike the write under test.
        if (fallos) b.backend.fallos().fallarSiguientes("documentos", fallos);
        if (perdidas) b.backend.fallos().perderRespuestaTrasConfirmar("documentos", perdidas);
        if (creado) {
            crear(repo, c, {lineaDocumentoRepository(tornillo, 1, 1)}, TipoDocumento::albaran);
            // One row and one unit taken, 10 − 1 = 9, however many attempts it took: a repeat
            // after a lost answer must recognise the document already stored.
            QCOMPARE(b.filas("documentos").size(), 1u);
            QCOMPARE(b.stock(tornillo), 9.0);
        } else {
            QVERIFY_THROWS_EXCEPTION(
                qx::EscrituraFallida,
                crear(repo, c, {lineaDocumentoRepository(tornillo, 1, 1)}, TipoDocumento::albaran));
            QCOMPARE(b.filas("documentos").size(), 0u);
            QCOMPARE(b.stock(tornillo), 10.0);
            // The number was drawn before the write and is not given back, so the counter stays at
            // 1 although there is no delivery note.
            QCOMPARE(b.contador("A"), 1);
        }
    }

    // Quote -> delivery note -> invoice: stock moves once, with the delivery note.
    void conversiones() {
        Banco b;
        const std::string tornillo = b.producto(10);
        DocumentoRepository repo(b.backend, b.empresa);
        const Cliente c = cliente(b);
        const Documento presupuesto =
            crear(repo, c, {lineaDocumentoRepository(tornillo, 2, 4)}, TipoDocumento::presupuesto);
        // A quote promises goods but does not take them out.
        QCOMPARE(b.stock(tornillo), 10.0);
        const Documento albaran = esperar(repo.convertir(c, presupuesto, TipoDocumento::albaran));
        // 10 − 4 = 6: the delivery note takes the goods out.
        QCOMPARE(b.stock(tornillo), 6.0);
        const Documento factura = esperar(repo.convertir(c, albaran, TipoDocumento::factura));
        // Unchanged, because the goods had already left with the delivery note.
        QCOMPARE(b.stock(tornillo), 6.0);
        QCOMPARE(QString::fromStdString(factura.numero), QString("F2026/0001"));
        // The origin is the document converted directly, not the quote at the start of the line.
        QCOMPARE(factura.documentoOrigenId, std::optional<std::string>(albaran.id));
        // Read again because presupuesto is the copy from before the conversion and does not carry
        // the mark.
        const Documento p = *esperar(repo.buscarPorId(presupuesto.id));
        QVERIFY(p.convertido);
        QCOMPARE(p.tiposDestino, std::vector<std::string>{"albaran"});
        QCOMPARE(p.documentosDestino, std::vector<std::string>{albaran.id});
        QCOMPARE(esperar(repo.buscarPorId(albaran.id))->tiposDestino,
                 std::vector<std::string>{"factura"});
    }

    void cobro() {
        Banco b;
        DocumentoRepository repo(b.backend, b.empresa);
        const Documento d =
            crear(repo, cliente(b), {lineaDocumentoRepository("", 10, 1)}, TipoDocumento::factura);
        // 11:00 in Madrid is stored as the UTC instant.
        const QDateTime cuando(QDate(2026, 2, 4), QTime(11, 0), Qt::LocalTime);
        esperar(
            repo.marcarCobro(d.id, qx::EstadoCobro::cobrado, cuando, std::string("bizum"), 12.1));
        Json fila = b.fila("documentos", d.id);
        // Madrid is at UTC+1 in February, so 11:00 local time becomes 10:00Z.
        QCOMPARE(fila["fecha_cobro"], Json("2026-02-04T10:00:00.000Z"));
        QCOMPARE(fila["estado_cobro"], Json("cobrado"));
        QCOMPARE(fila["metodo_cobro"], Json("bizum"));
        // Going back to pending clears the date and the method. Otherwise an uncollected invoice
        // would keep the traces of its old collection.
        esperar(repo.marcarCobro(d.id, qx::EstadoCobro::pendiente, std::nullopt, std::nullopt, 0));
        fila = b.fila("documentos", d.id);
        QVERIFY(fila["fecha_cobro"].is_null());
        QVERIFY(fila["metodo_cobro"].is_null());
    }

    // Marks the backend accepts without applying them (a trigger that ignores the
    // update): the collection, the conversion of the source and the rectified invoice's
    // mark are not taken for done.
    void marcasIgnoradas_data() {
        QTest::addColumn<QString>("columna");
        QTest::addColumn<int>("operacion");  // 0 collection, 1 conversion, 2 rectifying invoice
        QTest::newRow("cobro") << "estado_cobro" << 0;
        QTest::newRow("conversión") << "convertido" << 1;
        QTest::newRow("rectificativa") << "convertido" << 2;
    }
    void marcasIgnoradas() {
        QFETCH(QString, columna);
        QFETCH(int, operacion);
        Banco b;
        DocumentoRepository repo(b.backend, b.empresa);
        const Cliente c = cliente(b);
        // The conversion starts from a quote; the collection and the rectification need an
        // invoice.
        const Documento d =
            crear(repo, c, {lineaDocumentoRepository("", 10, 1)},
                  operacion == 1 ? TipoDocumento::presupuesto : TipoDocumento::factura);
        // RAISE(IGNORE) makes SQLite skip the change to that row without an error, so the update
        // seems to succeed. The trigger fires just for updates that name the column, and is
        // created after the document is stored.
        b.backend.baseDatos().ejecutar("CREATE TRIGGER prueba_ignora BEFORE UPDATE OF " +
                                       columna.toStdString() +
                                       " ON documentos BEGIN SELECT RAISE(IGNORE); END");
        // All three operations have to notice, by looking at what was really stored, that their
        // mark is missing, and report it with the same exception.
        if (operacion == 0)
            QVERIFY_THROWS_EXCEPTION(qx::VerificacionFallida,
                                     esperar(repo.marcarCobro(d.id, qx::EstadoCobro::cobrado,
                                                              std::nullopt, std::nullopt, 12.1)));
        else if (operacion == 1)
            QVERIFY_THROWS_EXCEPTION(qx::VerificacionFallida,
                                     esperar(repo.convertir(c, d, TipoDocumento::albaran)));
        else
            QVERIFY_THROWS_EXCEPTION(qx::VerificacionFallida, esperar(repo.crearRectificativa(d)));
    }

    // A rectifying invoice stored although its write was reported failed keeps the
    // original invoice claimed: the original is not offered for a second rectification.
    void rectificativaGuardadaPeseAlFallo() {
        qxtest::BancoDe<BackendRectificativaPerdida> b;
        DocumentoRepository repo(b.backend, b.empresa);
        // Issued with the faults still off, so the original is stored and answered normally.
        const Documento factura =
            esperar(repo.crear(cliente(b), {lineaDocumentoRepository("", 10, 1)},
                               std::string("Gracias"), TipoDocumento::factura, {}));
        b.backend.activo = true;
        QVERIFY_THROWS_EXCEPTION(std::exception, esperar(repo.crearRectificativa(factura)));
        b.backend.activo = false;
        std::string rectificativa;
        // The failed call returned no document, so the stored one is found through its link to the
        // original.
        for (const Json &d : b.filas("documentos"))
            if (d.value("documento_origen_id", Json()) == Json(factura.id))
                rectificativa = d.at("id").get<std::string>();
        QVERIFY(!rectificativa.empty());
        const Json original = b.fila("documentos", factura.id);
        // After a failed write the claim would normally be given back. Here that would be wrong,
        // since the rectifying invoice does exist, so the mark must stay and point at it.
        QCOMPARE(original["convertido"], Json(true));
        QCOMPARE(original["documentos_destino"], Json::array({rectificativa}));
        // The backend answers normally again, so this refusal comes from the mark on the original
        // and not from a simulated fault.
        QVERIFY_THROWS_EXCEPTION(std::exception, esperar(repo.crearRectificativa(factura)));
        int rectificativas = 0;
        for (const Json &d : b.filas("documentos"))
            if (d.value("documento_origen_id", Json()) == Json(factura.id)) ++rectificativas;
        QCOMPARE(rectificativas, 1);
    }

    // The read-back after a verified write names the company as well as the id (an
    // invoice answered with its row needs none; a ticket's write is read back).
    void verificacionFiltraLaEmpresa() {
        qxtest::BancoDe<BackendEspia> b;
        DocumentoRepository repo(b.backend, b.empresa);
        const Documento factura =
            esperar(repo.crear(cliente(b), {lineaDocumentoRepository("", 10, 1)},
                               std::string("Gracias"), TipoDocumento::factura, {}));
        esperar(repo.crearRectificativa(factura));
        qx::TicketRepository tickets(b.backend, b.empresa);
        qx::TicketRepository::Venta v;
        v.total = 3;
        esperar(tickets.crearTicket(v));
        int verificaciones = 0;
        for (const qx::Query &q : b.backend.lecturas) {
            // Read-backs are recognised by their exact column list, "id, total". If that list
            // changes in the repositories, this text has to change with it.
            if ((q.table != "documentos" && q.table != "tickets") || q.columns != "id, total")
                continue;
            ++verificaciones;
            bool conEmpresa = false;
            // One matching filter is enough, but it must be an equality with this company's id;
            // naming the column is not sufficient.
            for (const qx::Filter &f : q.filters)
                conEmpresa |= f.column == "empresa_id" && f.op == qx::FilterOp::Eq &&
                              f.value == Json(b.empresa);
            QVERIFY2(conEmpresa, q.table.c_str());
        }
        // Without this the test would pass with no read-back examined at all.
        QVERIFY(verificaciones >= 1);
    }

    // Another company's invoice passed in is never marked as rectified by this one.
    void rectificativaDeOtraEmpresa() {
        Banco b;
        DocumentoRepository repo(b.backend, b.empresa);
        const Documento factura =
            crear(repo, cliente(b), {lineaDocumentoRepository("", 10, 1)}, TipoDocumento::factura);
        const std::string otra = qx::nuevoUuid();
        // The second company really exists, so the refusal is about whose invoice it is and not
        // about an unknown company.
        esperar(b.backend.insert("empresas", Json{{"id", otra}}));
        DocumentoRepository repoOtra(b.backend, otra);
        QVERIFY_THROWS_EXCEPTION(qx::VerificacionFallida,
                                 esperar(repoOtra.crearRectificativa(factura)));
        // Read through the first company's helper: neither the mark nor the list of resulting
        // documents may have changed.
        const Json fila = b.fila("documentos", factura.id);
        QCOMPARE(fila["convertido"], Json(false));
        QCOMPARE(fila["tipos_destino"], Json::array());
    }

    void actualizarYEliminar() {
        Banco b;
        DocumentoRepository repo(b.backend, b.empresa);
        // A technical report, because it carries no VeriFactu record and can be saved again.
        Documento d = crear(repo, cliente(b), {lineaDocumentoRepository("", 10, 1)},
                            TipoDocumento::informeTecnico);
        // Written straight to the table, behind the repository's back: d knows nothing of this
        // value, and saving d must not wipe it.
        esperar(b.backend.update(qx::Query("documentos").eq("id", d.id),
                                 Json{{"diagnostico", "placa"}}));
        d.condiciones = "30 días";
        esperar(repo.actualizar(d));
        const Json fila = b.fila("documentos", d.id);
        QCOMPARE(fila["condiciones"], Json("30 días"));
        QCOMPARE(fila["diagnostico"], Json("placa"));
        DocumentoRepository otra(b.backend, qx::nuevoUuid());
        // Deleting from another company raises no error but removes nothing, as the count below
        // shows.
        esperar(otra.eliminar(d.id));
        QCOMPARE(b.filas("documentos").size(), 1u);
        esperar(repo.eliminar(d.id));
        QCOMPARE(b.filas("documentos").size(), 0u);
    }

    // The rectifying invoice: numbered in the invoice's series, negated prices, stock
    // back, the invoice marked; a lost insert answer makes no second copy.
    void rectificativa_data() { qxtest::filasRectificacion(); }
    // verifactu says whether the record is active, and perdidas how many answers to the write are
    // lost after it was stored. The result must be the same for every row, apart from the
    // VeriFactu checks at the end.
    void rectificativa() {
        QFETCH(bool, verifactu);
        QFETCH(int, perdidas);
        Banco b(verifactu);
        const std::string tornillo = b.producto(10);
        DocumentoRepository repo(b.backend, b.empresa);
        qx::SerieFact s;
        // The next number is 7: the invoice becomes B2026/0007 and its rectifying invoice
        // B2026/0008.
        s.id = b.serie("B", 7, "factura");
        s.prefijo = "B";
        DocumentoRepository::Opciones o;
        o.serie = s;
        const Documento factura =
            crear(repo, cliente(b), {lineaDocumentoRepository(tornillo, 10, 2, "h")},
                  TipoDocumento::factura, o);
        QCOMPARE(b.stock(tornillo), 8.0);
        // Forgets the sending of the invoice itself, so the list checked at the end holds just
        // that of the rectifying one.
        b.olvidarEnvios();
        // Armed after the invoice is stored, so the lost answer falls on the rectifying invoice.
        if (perdidas) b.backend.fallos().perderRespuestaTrasConfirmar("documentos", perdidas);
        const Documento r = esperar(repo.crearRectificativa(factura));
        // Numbered in the invoice's series: its prefix and its counter.
        QCOMPARE(QString::fromStdString(r.numero), QString("B2026/0008"));
        QCOMPARE(QString::fromStdString(r.serie), QString("B"));
        QCOMPARE(b.contador("F"), 0LL);
        // The sign is carried by the price: −10 × 2 × 1.21 = −24.2. The unit "h" differs from the
        // helper's default to show that it is copied from the line.
        QCOMPARE(r.lineas[0].precio, -10.0);
        QCOMPARE(QString::fromStdString(r.lineas[0].unidad), QString("h"));
        QCOMPARE(r.total, -24.2);
        QCOMPARE(QString::fromStdString(*r.observaciones),
                 QString("Factura rectificativa de B2026/0007"));
        QCOMPARE(r.estadoCobro, qx::EstadoCobro::devuelta);
        QCOMPARE(r.clienteId, factura.clienteId);
        QCOMPARE(r.clienteNif, std::optional<std::string>("B98765430"));
        QCOMPARE(b.fila("documentos", r.id)["cliente_nif"], Json("B98765430"));
        QCOMPARE(b.fila("documentos", r.id)["cliente_nombre"], Json("Ferretería Sol"));
        QCOMPARE(b.filas("documentos").size(), 2u);
        // The two units sold come back, 8 + 2 = 10, and just once even if the write was repeated.
        QCOMPARE(b.stock(tornillo), 10.0);
        const Json original = b.fila("documentos", factura.id);
        QCOMPARE(original["convertido"], Json(true));
        QCOMPARE(original["tipos_destino"], Json::array({"factura"}));
        QCOMPARE(original["documentos_destino"], Json::array({r.id}));
        // A second rectifying invoice of the same invoice is refused and numbers nothing.
        try {
            // factura is still the copy from before the first rectification and carries no mark,
            // so the refusal has to come from the stored row.
            esperar(repo.crearRectificativa(factura));
            QFAIL("una segunda rectificativa");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QString("Esta factura ya tiene una factura rectificativa."));
        }
        QCOMPARE(b.filas("documentos").size(), 2u);
        if (verifactu) {
            const Json fila = b.fila("documentos", r.id);
            QCOMPARE(fila["verifactu_tipo_factura"], Json("R1"));
            QCOMPARE(fila["verifactu_es_rectificativa"], Json(true));
            // The new record follows directly after the invoice it rectifies.
            QCOMPARE(fila["verifactu_huella_anterior"], Json(*factura.verifactu.huella));
            QCOMPARE(b.envios->ids, std::vector<std::string>{r.id});
            QCOMPARE(b.envios->filaGuardada, std::vector<bool>{true});
        }
    }

    // An invoice without a series of its own is rectified on the "F" counter.
    void rectificativaSinSerie() {
        Banco b;
        DocumentoRepository repo(b.backend, b.empresa);
        const Documento factura =
            crear(repo, cliente(b), {lineaDocumentoRepository("", 10, 1)}, TipoDocumento::factura);
        // The invoice took F2026/0001, so this one takes the next number on the same counter.
        const Documento r = esperar(repo.crearRectificativa(factura));
        QCOMPARE(QString::fromStdString(r.numero), QString("F2026/0002"));
        QCOMPARE(QString::fromStdString(r.serie), QString("F"));
    }

    // A rectifying invoice that cannot be stored gives the invoice back, so it can be
    // rectified again.
    void rectificativaFallidaDevuelveLaFactura() {
        Banco b;
        DocumentoRepository repo(b.backend, b.empresa);
        const Documento factura =
            crear(repo, cliente(b), {lineaDocumentoRepository("", 10, 1)}, TipoDocumento::factura);
        // RAISE(ABORT) makes each insert into documentos fail, while updates still work. The
        // original can therefore be claimed and then released again.
        b.backend.baseDatos().ejecutar("CREATE TRIGGER prueba_sin_alta BEFORE INSERT ON documentos "
                                       "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
        QVERIFY_THROWS_EXCEPTION(std::exception, esperar(repo.crearRectificativa(factura)));
        b.backend.baseDatos().ejecutar("DROP TRIGGER prueba_sin_alta");
        // Nothing was stored, so the claim is undone completely, both the mark and the list.
        // Otherwise the invoice could no longer be rectified.
        QCOMPARE(b.fila("documentos", factura.id)["convertido"], Json(false));
        QCOMPARE(b.fila("documentos", factura.id)["documentos_destino"], Json::array());
        const Documento r = esperar(repo.crearRectificativa(factura));
        QCOMPARE(b.fila("documentos", factura.id)["documentos_destino"], Json::array({r.id}));
    }

    // Two devices (two backends on one database file) rectify the same invoice at the
    // same moment: one R1 is stored, the other device is told the invoice is taken.
    void rectificativaDesdeDosEquipos() {
        reloj_->quitar();  // real timers: the calls interleave
        // A database file in place of memory, since both backends have to open the same data.
        const QString carpeta = qxtest::carpetaTemporal();
        qx::SqliteBackendOptions o = qxtest::opcionesEnMemoria();
        o.rutaBaseDatos = (carpeta + "/quexal.db").toStdString();
        qx::SqliteBackend a(o);
        qx::SqliteBackend otro(o);
        const std::string empresa = qx::nuevoUuid();
        esperar(a.insert("empresas", Json{{"id", empresa}}));
        esperar(a.insert("config", Json{{"empresa_id", empresa}, {"cif", "B98765430"}}));
        // With VeriFactu active the rectifying invoice is stored with type R1, which the query at
        // the end looks for.
        esperar(a.insert("verifactu_sif_config",
                         Json{{"empresa_id", empresa}, {"verifactu_activo", true}}));
        auto envios = std::make_shared<qxtest::Envios>();
        // The recorder works on the backend a, whichever device sends. It holds a by reference,
        // and being declared after it, is destroyed first.
        qx::EnvioVerifactuInstalado envio{[&a, envios](qx::Backend &, const std::string &) {
            return std::unique_ptr<qx::EnvioVerifactu>(
                std::make_unique<qxtest::EnvioGrabado>(a, envios));
        }};
        DocumentoRepository ra(a, empresa);
        DocumentoRepository rb(otro, empresa);
        LineaDocumento l = lineaDocumentoRepository("", 10, 1);
        Cliente c;
        c.id = qx::nuevoUuid();
        c.nombre = "Ferretería Sol";
        c.nif = "B98765430";
        esperar(a.insert("clientes", c.toRow(empresa)));
        // Issued before the delays are set and before the two devices compete.
        const Documento factura = crear(ra, c, {l}, TipoDocumento::factura);
        a.fallos().retrasar(std::chrono::milliseconds(2));
        otro.fallos().retrasar(std::chrono::milliseconds(2));
        // Sized beforehand because intentar keeps pointers to the elements, and a vector that grew
        // could move them.
        std::vector<std::string> errores(2);
        int hechas = 0;
        // Both attempts are started before either is awaited; awaiting the first before starting
        // the second would run them one after the other.
        auto ta = intentar(ra, factura, &errores[0], &hechas);
        auto tb = intentar(rb, factura, &errores[1], &hechas);
        esperar(std::move(ta));
        esperar(std::move(tb));
        QCOMPARE(hechas, 1);
        // Either device may win, so the test counts: one empty text and one with the reason.
        QCOMPARE(int(errores[0].empty()) + int(errores[1].empty()), 1);
        const std::string error = errores[0].empty() ? errores[1] : errores[0];
        QCOMPARE(QString::fromStdString(error),
                 QString("Esta factura ya tiene una factura rectificativa."));
        const Json r1 = a.seleccionar(
            qx::Query("documentos").eq("empresa_id", empresa).eq("verifactu_tipo_factura", "R1"));
        QCOMPARE(r1.size(), 1u);
        const Json original = a.seleccionar(qx::Query("documentos").eq("id", factura.id)).at(0);
        // The original points at the rectifying invoice that was stored, so the losing device has
        // not overwritten the winner's mark.
        QCOMPARE(original["documentos_destino"], Json::array({r1.at(0).at("id")}));
    }
};

// Written by hand in place of a QTest macro because the time zone has to be set before any date is
// converted. The collection at 11:00 local time and the invoice issued at 00:30 depend on it,
// whatever the zone of the machine.
int main(int argc, char **argv) {
    qputenv("TZ", "Europe/Madrid");
    // Makes the C library take up the new TZ value.
    tzset();
    QCoreApplication app(argc, argv);
    TestDocumentoRepository t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_documento_repository.moc"
