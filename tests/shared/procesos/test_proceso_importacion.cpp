// Importing a read template's rows as history: every kind imported twice stores its rows
// once, counted beforehand as the import writes them; after an import, new documents of every type
// and serie number after the imported ones (the counters raised, never lowered); invoices from the
// VeriFactu activation on are refused; invoices without a stored client keep no link; a batch the
// backend refuses loses only its row at fault; families are created once with the palette; the
// welcome step's synchronisation raises the counters to the stored documents.

#include "shared/procesos/proceso_importacion.h"

#include "shared/repositories/banco.h"
#include "shared/repositories/numeracion_rpc.h"
#include "support/dos_empresas.h"

#include <QTest>

using namespace qx;
using qxtest::esperar;

namespace {

// A backend that refuses, as a check constraint would, every write holding a document or
// ticket numbered `rechazado`.
class BackendRechazaNumeroImportacion : public SqliteBackend {
public:
    using SqliteBackend::SqliteBackend;
    std::string rechazado = "F2024/0002";
    QCoro::Task<Json> upsert(std::string table, Json rows, UpsertOptions options) override {
        comprobar(rows);
        co_return co_await SqliteBackend::upsert(std::move(table), std::move(rows),
                                                 std::move(options));
    }
    QCoro::Task<Json> insertNew(std::string table, const Json &rows) override {
        comprobar(rows);
        co_return co_await SqliteBackend::insertNew(std::move(table), rows);
    }

private:
    void comprobar(const Json &rows) const {
        const Json lista = rows.is_array() ? rows : Json::array({rows});
        for (const Json &f : lista)
            if (f.value("numero", Json()) == Json(rechazado))
                throw BackendError("23514", "El número " + rechazado + " no es válido");
    }
};

QDateTime diaImportacion(int d, int m, int a, int h = 10) {
    return QDateTime(QDate(a, m, d), QTime(h, 0));
}

template <typename Fila>
void numerarImportacion(Fila &f, const std::string &numero, const char *def) {
    f.numero = numero;
    const SerieCorrelativo s = detectarSerieCorrelativo(QString::fromStdString(numero), def);
    f.serie = s.serie;
    f.numeroCorrelativo = s.correlativo.value_or(0);
}

FilaFactura facturaImportacion(const std::string &numero, double total = 121,
                               QDateTime fecha = diaImportacion(10, 1, 2024)) {
    FilaFactura f;
    numerarImportacion(f, numero, "F");
    f.fecha = fecha;
    f.total = total;
    f.clienteNombre = "Bar Manolo";
    return f;
}

// The rows of one kind, numbered as given (for clients, articles and closings the texts
// name them).
ResultadoParseado filasImportacion(const QString &tipo, const QStringList &numeros) {
    ResultadoParseado r;
    for (const QString &q : numeros) {
        const std::string n = q.toStdString();
        if (tipo == "clientes") {
            r.tipo = TipoImportacion::clientes;
            Cliente c;
            c.nombre = "Cliente " + n;
            if (q.startsWith('B')) c.nif = n;
            c.id = idClienteImportado("x", q).value_or(nuevoUuid());
            r.clientes.push_back(c);
        } else if (tipo == "articulos") {
            r.tipo = TipoImportacion::articulos;
            FilaArticulo a;
            a.nombre = n;
            a.precio = 2.5;
            r.articulos.push_back(a);
        } else if (tipo == "albaranes") {
            r.tipo = TipoImportacion::albaranes;
            FilaAlbaran a;
            numerarImportacion(a, n, "A");
            a.fecha = diaImportacion(2, 2, 2024);
            a.total = 50;
            r.albaranes.push_back(a);
        } else if (tipo == "presupuestos") {
            r.tipo = TipoImportacion::presupuestos;
            FilaPresupuesto p;
            numerarImportacion(p, n, "P");
            p.fecha = diaImportacion(3, 2, 2024);
            p.total = 80;
            r.presupuestos.push_back(p);
        } else if (tipo == "facturas") {
            r.tipo = TipoImportacion::facturas;
            r.facturas.push_back(facturaImportacion(n));
        } else if (tipo == "tickets") {
            r.tipo = TipoImportacion::ticketsTpv;
            FilaTicketTPV t;
            numerarImportacion(t, n, "T");
            t.fechaHora = diaImportacion(4, 2, 2024);
            t.total = 3.2;
            r.tickets.push_back(t);
        } else {
            r.tipo = TipoImportacion::cierres;
            FilaCierre c;
            c.cerradaEn = diaImportacion(q.toInt(), 3, 2024, 23);
            c.totalVentas = 300;
            c.tarjeta = 300;
            r.cierres.push_back(c);
        }
    }
    return r;
}

}  // namespace

class PruebaProcesoImportacion : public QObject {
    Q_OBJECT

    QString importarEn(qxtest::Banco &b, ResultadoParseado r) {
        Repositorios repos(b.backend);
        ProcesoImportacion p(repos, b.empresa);
        return esperar(p.importar(std::move(r)));
    }

private Q_SLOTS:
    // Imported twice, each kind stores its rows once; the second time writes nothing,
    // says so, and raises no counter.
    void dosVecesNoDuplica_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QStringList>("numeros");
        QTest::addColumn<QString>("primera");
        QTest::addColumn<QString>("segunda");
        QTest::newRow("clientes") << "clientes"
                                  << "clientes" << QStringList{"B12345674", "sin nif", "sin nif"}
                                  << "✓ 2 clientes importados\n1 ya estaba en Quexal"
                                  << "✓ 0 clientes importados\n3 ya estaban en Quexal";
        QTest::newRow("artículos") << "articulos"
                                   << "productos" << QStringList{"Café", "Té"}
                                   << "✓ 2 artículos importados\n+ 1 familia creada"
                                   << "✓ 0 artículos importados\n2 ya estaban en Quexal";
        QTest::newRow("albaranes") << "albaranes"
                                   << "documentos" << QStringList{"A2024/0005", "A2024/0002"}
                                   << "✓ 2 albaranes importados\nContadores: A → nº 5"
                                   << "✓ 0 albaranes importados\n2 ya estaban en Quexal";
        QTest::newRow("presupuestos") << "presupuestos"
                                      << "documentos" << QStringList{"P2024/0012"}
                                      << "✓ 1 presupuesto importado\nContadores: P → nº 12"
                                      << "✓ 0 presupuestos importados\n1 ya estaba en Quexal";
        QTest::newRow("facturas")
            << "facturas"
            << "documentos" << QStringList{"F2024/0007", "F2024/0003", "R2024/0001"}
            << "✓ 3 facturas importadas · 363,00 €\nContadores: F → nº 7 · R → nº 1"
            << "✓ 0 facturas importadas · 0,00 €\n3 ya estaban en Quexal";
        QTest::newRow("tickets") << "tickets"
                                 << "tickets" << QStringList{"T2024/0034", "T2024/0035"}
                                 << "✓ 2 tickets importados\nContadores: T → nº 35"
                                 << "✓ 0 tickets importados\n2 ya estaban en Quexal";
        QTest::newRow("cierres") << "cierres"
                                 << "cierres" << QStringList{"4", "5"} << "✓ 2 cierres importados"
                                 << "✓ 0 cierres importados\n2 ya estaban en Quexal";
    }
    void dosVecesNoDuplica() {
        QFETCH(QString, tipo);
        QFETCH(QString, tabla);
        QFETCH(QStringList, numeros);
        QFETCH(QString, primera);
        QFETCH(QString, segunda);
        qxtest::Banco b;
        // Counted before each import as the import then writes them.
        auto recontar = [&] {
            Repositorios repos(b.backend);
            return esperar(
                ProcesoImportacion(repos, b.empresa).recontar(filasImportacion(tipo, numeros)));
        };
        const size_t vacia = b.filas(tabla.toStdString()).size();
        const RecuentoImportacion uno = recontar();
        QCOMPARE(uno.nuevas + uno.existentes, int(numeros.size()));
        QCOMPARE(uno.rechazadas, 0);
        QCOMPARE(importarEn(b, filasImportacion(tipo, numeros)), primera);
        const Json antes = b.filas(tabla.toStdString());
        QCOMPARE(int(antes.size() - vacia), uno.nuevas);
        QVERIFY(primera.contains(QString::number(uno.nuevas)));
        QCOMPARE(recontar(), (RecuentoImportacion{0, int(numeros.size()), 0}));
        QCOMPARE(importarEn(b, filasImportacion(tipo, numeros)), segunda);
        QCOMPARE(b.filas(tabla.toStdString()).size(), antes.size());
        QCOMPARE(b.filas("familias").size(), size_t(tipo == "articulos" ? 1 : 0));
    }

    // After an import the next number of the counter the numbering uses for that type and
    // serie comes after the highest imported: the type's own counter, a series of the
    // company with that prefix, a counter already above (never lowered); proformas
    // stored before come after the synchronisation.
    void nuevosNumeranDespues_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QStringList>("numeros");
        QTest::addColumn<QString>("serie");   // a series of the company: "prefijo:tipo_doc"
        QTest::addColumn<QString>("codigo");  // else the counter code
        QTest::addColumn<int>("contadorAntes");
        QTest::addColumn<int>("siguiente");
        QTest::newRow("factura") << "facturas" << QStringList{"F2024/0007", "F2024/0003"} << ""
                                 << "F" << 0 << 8;
        QTest::newRow("factura, contador por encima")
            << "facturas" << QStringList{"F2024/0007"} << ""
            << "F" << 20 << 21;
        QTest::newRow("factura de una serie")
            << "facturas" << QStringList{"S2024/0010"} << "S:factura"
            << "" << 0 << 11;
        QTest::newRow("albarán") << "albaranes" << QStringList{"A2024/0005"} << ""
                                 << "A" << 0 << 6;
        QTest::newRow("presupuesto") << "presupuestos" << QStringList{"P2024/0012"} << ""
                                     << "P" << 0 << 13;
        QTest::newRow("ticket") << "tickets" << QStringList{"T2024/0034"} << ""
                                << "tickets" << 0 << 35;
        QTest::newRow("ticket de una serie") << "tickets" << QStringList{"B2024/0040"} << "B:ticket"
                                             << "" << 0 << 41;
        QTest::newRow("proforma sincronizada") << "proformas" << QStringList{"FP2024/0009"} << ""
                                               << "FP" << 0 << 10;
    }
    void nuevosNumeranDespues() {
        QFETCH(QString, tipo);
        QFETCH(QStringList, numeros);
        QFETCH(QString, serie);
        QFETCH(QString, codigo);
        QFETCH(int, contadorAntes);
        QFETCH(int, siguiente);
        qxtest::Banco b;
        std::string serieId;
        if (!serie.isEmpty())
            serieId = b.serie(serie.section(':', 0, 0).toStdString(), 2,
                              serie.section(':', 1).toStdString());
        if (contadorAntes > 0)
            esperar(b.backend.insert("contadores", Json{{"empresa_id", b.empresa},
                                                        {"tipo", codigo.toStdString()},
                                                        {"ultimo", contadorAntes}}));
        if (tipo == "proformas") {
            for (const QString &n : numeros)
                esperar(b.backend.insert("documentos",
                                         Json{{"id", nuevoUuid()},
                                              {"empresa_id", b.empresa},
                                              {"tipo", "proforma"},
                                              {"numero", n.toStdString()},
                                              {"serie", "FP"},
                                              {"numero_correlativo", n.section('/', 1).toInt()}}));
            Repositorios repos(b.backend);
            QVERIFY(esperar(ProcesoImportacion(repos, b.empresa).sincronizarContadores())
                        .startsWith("✓"));
        } else {
            QVERIFY(importarEn(b, filasImportacion(tipo, numeros)).startsWith("✓"));
        }
        const std::int64_t n =
            serieId.empty() ? esperar(consumirNumero(b.backend, b.empresa, codigo.toStdString()))
                            : esperar(consumirNumeroSerie(b.backend, serieId));
        QCOMPARE(n, std::int64_t(siguiente));
    }

    // Two companies import the same file: each stores every row under ids of its own (the
    // other's rows never count as already imported), and an import raises only its own
    // company's counters and series, never the other's with the same prefix and code.
    void otraEmpresaConLasMismasFilas() {
        qxtest::DosEmpresas d;
        Repositorios repos(d.backend);
        const std::string serieA = d.serie(d.a, "S", 2, "factura");
        const std::string serieB = d.serie(d.b, "S", 2, "factura");
        d.contador(d.b, "F", 1);
        const QStringList numeros{"F2024/0007", "S2024/0010"};
        const QString esperado =
            QStringLiteral("✓ 2 facturas importadas · 242,00 €\nContadores: F → nº 7 · S → nº 10");
        QCOMPARE(esperar(ProcesoImportacion(repos, d.b)
                             .importar(filasImportacion("facturas", {"F2024/0007"}))),
                 QStringLiteral("✓ 1 factura importada · 121,00 €\nContadores: F → nº 7"));
        const QString deB = QString::fromStdString(d.filasDe(d.b).dump());
        QCOMPARE(
            esperar(ProcesoImportacion(repos, d.a).importar(filasImportacion("facturas", numeros))),
            esperado);
        QCOMPARE(QString::fromStdString(d.filasDe(d.b).dump()), deB);
        QCOMPARE(d.filasDe(d.a).at("documentos").size(), size_t(2));
        QCOMPARE(esperar(consumirNumeroSerie(d.backend, serieA)), std::int64_t(11));
        QCOMPARE(esperar(consumirNumero(d.backend, d.a, "F")), std::int64_t(8));
        QCOMPARE(esperar(consumirNumeroSerie(d.backend, serieB)), std::int64_t(2));
        // B's own import raised its counter to 7; A's import left it there.
        QCOMPARE(esperar(consumirNumero(d.backend, d.b, "F")), std::int64_t(8));
    }

    // A write of the import reaches the data and its answer is lost, or a counter's raise
    // fails once before touching it. A counter not known to be raised keeps the import's
    // mark pending; the recovery pass at the next sign-in raises it, and importing the
    // file again stores nothing twice: every row once, each counter after the highest
    // number imported, no mark left.
    void importacionConRespuestaPerdida_data() {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<int>("veces");
        QTest::addColumn<bool>("perdida");    // else the call fails before the data
        QTest::addColumn<bool>("pendiente");  // the mark must stay after the import
        QTest::newRow("filas") << "documentos" << 1 << true << false;
        QTest::newRow("marca") << "importaciones_pendientes" << 1 << true << false;
        QTest::newRow("marca y su borrado") << "importaciones_pendientes" << 2 << true << false;
        QTest::newRow("subida de un contador") << "subir_contador" << 1 << true << true;
        QTest::newRow("subida de ambos contadores") << "subir_contador" << 2 << true << true;
        QTest::newRow("subida fallida una vez") << "subir_contador" << 1 << false << true;
        QTest::newRow("subidas fallidas") << "subir_contador" << 2 << false << true;
    }
    void importacionConRespuestaPerdida() {
        QFETCH(QString, clave);
        QFETCH(int, veces);
        QFETCH(bool, perdida);
        QFETCH(bool, pendiente);
        qxtest::Banco b;
        const std::string serie = b.serie("S", 2, "factura");
        const QStringList numeros{"F2024/0007", "S2024/0010"};
        Repositorios repos(b.backend);
        ProcesoImportacion p(repos, b.empresa);
        if (perdida)
            b.backend.fallos().perderRespuestaTrasConfirmar(clave.toStdString(), veces);
        else
            b.backend.fallos().fallarSiguientes(clave.toStdString(), veces);
        try {
            esperar(p.importar(filasImportacion("facturas", numeros)));
        } catch (const std::exception &) {
            // The import says it failed; its mark, written first, stays.
        }
        b.backend.fallos().limpiar();
        if (pendiente) QCOMPARE(b.filas("importaciones_pendientes").size(), 1u);

        esperar(p.recuperarContadores());
        QCOMPARE(b.filas("importaciones_pendientes").size(), 0u);
        QVERIFY(esperar(p.importar(filasImportacion("facturas", numeros))).startsWith("✓"));
        QCOMPARE(b.filas("documentos").size(), 2u);
        QCOMPARE(b.filas("importaciones_pendientes").size(), 0u);
        QCOMPARE(esperar(consumirNumero(b.backend, b.empresa, "F")), std::int64_t(8));
        QCOMPARE(esperar(consumirNumeroSerie(b.backend, serie)), std::int64_t(11));
    }

    // The import of money records leaves one "importar" line in the operation log, for
    // the table written: also when its line was lost (the write failed, or landed with
    // its answer lost), which keeps the mark until the recovery pass at the next
    // sign-in writes what is missing; a second pass and importing the same file again
    // write no second line.
    void lineaDeImportacion_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QStringList>("numeros");
        QTest::addColumn<QString>("fallo");  // "", "caida" or "perdida"
        const QStringList facturas{"F2024/0007", "F2024/0003"};
        for (const char *fallo : {"", "caida", "perdida"}) {
            const QString f = QString::fromLatin1(fallo);
            QTest::addRow("facturas %s", fallo) << "facturas"
                                                << "documentos" << facturas << f;
            QTest::addRow("tickets %s", fallo) << "tickets"
                                               << "tickets" << QStringList{"T2024/0034"} << f;
            QTest::addRow("cierres %s", fallo) << "cierres"
                                               << "cierres" << QStringList{"4", "5"} << f;
        }
        QTest::newRow("albaranes") << "albaranes"
                                   << "documentos" << QStringList{"A2024/0005"} << "";
    }
    void lineaDeImportacion() {
        QFETCH(QString, tipo);
        QFETCH(QString, tabla);
        QFETCH(QStringList, numeros);
        QFETCH(QString, fallo);
        qxtest::Banco b;
        Repositorios repos(b.backend);
        ProcesoImportacion p(repos, b.empresa);
        if (fallo == "caida") b.backend.fallos().fallarSiguientes("operaciones_log", 1);
        if (fallo == "perdida")
            b.backend.fallos().perderRespuestaTrasConfirmar("operaciones_log", 1);
        QVERIFY(esperar(p.importar(filasImportacion(tipo, numeros))).startsWith("✓"));
        b.backend.fallos().limpiar();
        auto lineas = [&] {
            return b.backend.seleccionar(
                Query("operaciones_log").eq("empresa_id", b.empresa).eq("operacion", "importar"));
        };
        // The line is there, or the mark waits for the recovery (or both, when the line
        // landed and its answer was lost).
        QVERIFY(lineas().size() <= 1u);
        QVERIFY(lineas().size() == 1u || b.filas("importaciones_pendientes").size() == 1u);
        QCOMPARE(b.filas("importaciones_pendientes").size(), fallo.isEmpty() ? 0u : 1u);
        for (int pasada = 0; pasada < 2; ++pasada) esperar(p.recuperarContadores());
        QVERIFY(esperar(p.importar(filasImportacion(tipo, numeros))).startsWith("✓"));
        QCOMPARE(b.filas("importaciones_pendientes").size(), 0u);
        const Json l = lineas();
        QCOMPARE(l.size(), 1u);
        QCOMPARE(QString::fromStdString(l[0]["tabla"].get<std::string>()), tabla);
        const Json extra = l[0]["datos_extra"];
        if (fallo == "caida")
            QCOMPARE(extra["recuperada"], Json(true));
        else
            QCOMPARE(extra["nuevas"], Json(numeros.size()));
    }

    // Invoices dated on or after the VeriFactu activation are refused with a clear
    // text, and counted so beforehand with the row the reader left out; the earlier one
    // goes in and alone raises the counter.
    void facturasTrasActivacion() {
        qxtest::Banco b;
        esperar(b.backend.insert("verifactu_sif_config",
                                 Json{{"empresa_id", b.empresa},
                                      {"verifactu_activo", true},
                                      {"fecha_activacion", "2025-03-01T08:00:00.000Z"}}));
        ResultadoParseado r;
        r.tipo = TipoImportacion::facturas;
        r.facturas = {facturaImportacion("F2025/0001", 100, diaImportacion(28, 2, 2025)),
                      facturaImportacion("F2025/0002", 100, diaImportacion(1, 3, 2025)),
                      facturaImportacion("F2025/0003", 100, diaImportacion(2, 4, 2025))};
        r.errores.push_back({5, QStringLiteral("IMPORTE"), QStringLiteral("falta el importe")});
        Repositorios repos(b.backend);
        QCOMPARE(esperar(ProcesoImportacion(repos, b.empresa).recontar(r)),
                 (RecuentoImportacion{1, 0, 3}));
        const QString texto = importarEn(b, r);
        QCOMPARE(texto,
                 QStringLiteral("⚠ 1 importada, 3 errores · 100,00 €\nContadores: F → nº 1\n"
                                "Error: la factura F2025/0002 es del 01/03/2025, igual o "
                                "posterior a la activación de VeriFactu (01/03/2025): las "
                                "facturas desde esa fecha se emiten en Quexal y no se importan"));
        const Json filas = b.filas("documentos");
        QCOMPARE(filas.size(), size_t(1));
        QCOMPARE(filas.at(0).at("numero").get<std::string>(), std::string("F2025/0001"));
        QCOMPARE(b.contador("F"), 1LL);
    }

    // The activation instant itself is the first of VeriFactu: an invoice dated exactly
    // then is refused, one a second before goes in, one a second after is refused.
    void facturaEnElInstanteDeActivacion_data() {
        QTest::addColumn<int>("segundos");  // from the activation
        QTest::addColumn<int>("guardadas");
        QTest::newRow("un segundo antes") << -1 << 1;
        QTest::newRow("en el instante") << 0 << 0;
        QTest::newRow("un segundo después") << 1 << 0;
    }
    void facturaEnElInstanteDeActivacion() {
        QFETCH(int, segundos);
        QFETCH(int, guardadas);
        qxtest::Banco b;
        const QDateTime activacion(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC);
        esperar(b.backend.insert("verifactu_sif_config",
                                 Json{{"empresa_id", b.empresa},
                                      {"verifactu_activo", true},
                                      {"fecha_activacion", "2025-03-01T08:00:00.000Z"}}));
        ResultadoParseado r;
        r.tipo = TipoImportacion::facturas;
        r.facturas = {facturaImportacion("F2025/0001", 100, activacion.addSecs(segundos))};
        const QString texto = importarEn(b, r);
        QCOMPARE(texto.startsWith(QStringLiteral("✓")), guardadas == 1);
        QCOMPARE(int(b.filas("documentos").size()), guardadas);
        QCOMPARE(b.contador("F"), (long long)guardadas);
    }

    // The invoice row as stored: base and VAT from the total and rate, paid or pending,
    // linked only to a client the company has.
    void filaDeFactura_data() {
        QTest::addColumn<bool>("clienteGuardado");
        QTest::addColumn<bool>("cobrada");
        QTest::addColumn<double>("iva");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("cuota");
        QTest::newRow("cliente guardado, cobrada") << true << true << 21.0 << 100.0 << 21.0;
        QTest::newRow("cliente desconocido, pendiente") << false << false << 21.0 << 100.0 << 21.0;
        QTest::newRow("sin IVA") << false << false << 0.0 << 121.0 << 0.0;
    }
    void filaDeFactura() {
        QFETCH(bool, clienteGuardado);
        QFETCH(bool, cobrada);
        QFETCH(double, iva);
        QFETCH(double, subtotal);
        QFETCH(double, cuota);
        qxtest::Banco b;
        const std::string cliente = *idClienteImportado(b.empresa, QStringLiteral("B12345674"));
        if (clienteGuardado)
            esperar(b.backend.insert(
                "clientes", Json{{"id", cliente}, {"empresa_id", b.empresa}, {"nombre", "Ana"}}));
        ResultadoParseado r;
        r.tipo = TipoImportacion::facturas;
        FilaFactura f = facturaImportacion("F2024/0004", 121);
        f.iva = iva;
        f.clienteId = cliente;
        f.clienteNif = "B12345674";
        if (cobrada) f.fechaCobro = diaImportacion(20, 1, 2024);
        r.facturas = {f};
        QVERIFY(importarEn(b, r).startsWith("✓ 1 factura importada · 121,00 €"));
        const Json d = b.filas("documentos").at(0);
        QCOMPARE(d.at("cliente_id").is_null(), !clienteGuardado);
        QCOMPARE(d.at("cliente_nif").get<std::string>(), std::string("B12345674"));
        QCOMPARE(d.at("subtotal").get<double>(), subtotal);
        QCOMPARE(d.at("total_iva").get<double>(), cuota);
        QCOMPARE(d.at("estado_cobro").get<std::string>(),
                 std::string(cobrada ? "cobrado" : "pendiente"));
        QCOMPARE(d.at("monto_cobrado").get<double>(), cobrada ? 121.0 : 0.0);
        QVERIFY(d.at("verifactu_huella").is_null());
    }

    // A batch the backend refuses is written row by row: only the row at fault is lost,
    // counted and named; the counters follow the rows stored.
    void loteRechazadoFilaAFila() {
        qxtest::BancoDe<BackendRechazaNumeroImportacion> b;
        Repositorios repos(b.backend);
        const QString texto =
            esperar(ProcesoImportacion(repos, b.empresa)
                        .importar(filasImportacion("facturas",
                                                   {"F2024/0001", "F2024/0002", "F2024/0003"})));
        QCOMPARE(texto, QStringLiteral("⚠ 2 importadas, 1 error · 242,00 €\nContadores: F → "
                                       "nº 3\nError: El número F2024/0002 no es válido"));
        QCOMPARE(b.filas("documentos").size(), size_t(2));
    }

    // Families met in the file are created once, by the first form of their name, after
    // the existing ones in the palette and order; products link to them by name.
    void familiasDeArticulos() {
        qxtest::Banco b;
        for (int i = 0; i < 3; ++i)
            esperar(b.backend.insert("familias", Json{{"id", nuevoUuid()},
                                                      {"empresa_id", b.empresa},
                                                      {"nombre", "F" + std::to_string(i)},
                                                      {"orden", i}}));
        ResultadoParseado r;
        r.tipo = TipoImportacion::articulos;
        for (const char *fam : {"Servicios", "servicios", "Bebidas"}) {
            FilaArticulo a;
            a.nombre = std::string("Artículo de ") + fam;
            a.familia = fam;
            r.articulos.push_back(a);
        }
        QCOMPARE(importarEn(b, r),
                 QStringLiteral("✓ 3 artículos importados\n+ 2 familias creadas"));
        const Json servicios = b.backend.seleccionar(
            Query("familias").eq("empresa_id", b.empresa).eq("nombre", "Servicios"));
        const Json bebidas = b.backend.seleccionar(
            Query("familias").eq("empresa_id", b.empresa).eq("nombre", "Bebidas"));
        QCOMPARE(servicios.size(), size_t(1));
        QCOMPARE(servicios.at(0).at("color").get<std::string>(), std::string("#9c27b0"));
        QCOMPARE(servicios.at(0).at("orden").get<int>(), 3);
        QCOMPARE(bebidas.at(0).at("color").get<std::string>(), std::string("#e91e63"));
        QCOMPARE(bebidas.at(0).at("orden").get<int>(), 4);
        const std::string id = servicios.at(0).at("id").get<std::string>();
        QCOMPARE(
            b.backend
                .seleccionar(Query("productos").eq("empresa_id", b.empresa).eq("familia_id", id))
                .size(),
            size_t(2));
        QCOMPARE(importarEn(b, r),
                 QStringLiteral("✓ 0 artículos importados\n3 ya estaban en Quexal"));
        QCOMPARE(b.filas("familias").size(), size_t(5));
    }

    // The welcome step's synchronisation: every type found is named with its counter,
    // raised to the stored documents, never lowered; with nothing stored, nothing is
    // written.
    void sincronizacion() {
        qxtest::Banco b;
        Repositorios repos(b.backend);
        QCOMPARE(esperar(ProcesoImportacion(repos, b.empresa).sincronizarContadores()),
                 QStringLiteral("⚠ No se encontraron documentos importados"));
        QVERIFY(b.filas("contadores").empty());
        esperar(b.backend.insert("contadores",
                                 Json{{"empresa_id", b.empresa}, {"tipo", "F"}, {"ultimo", 20}}));
        auto documento = [&](const char *tipo, const char *serie, int n) {
            esperar(b.backend.insert("documentos", Json{{"id", nuevoUuid()},
                                                        {"empresa_id", b.empresa},
                                                        {"tipo", tipo},
                                                        {"serie", serie},
                                                        {"numero_correlativo", n}}));
        };
        documento("factura", "F", 12);
        documento("factura", "F", 4);
        documento("albaran", "A", 3);
        esperar(b.backend.insert("tickets", Json{{"id", nuevoUuid()},
                                                 {"empresa_id", b.empresa},
                                                 {"serie", "T"},
                                                 {"numero_correlativo", 34}}));
        QCOMPARE(esperar(ProcesoImportacion(repos, b.empresa).sincronizarContadores()),
                 QStringLiteral("✓ Contadores sincronizados: F→20 · A→3 · T→34"));
        QCOMPARE(b.contador("F"), 20LL);
        QCOMPARE(b.contador("A"), 3LL);
        QCOMPARE(b.contador("tickets"), 34LL);
    }
};

QTEST_GUILESS_MAIN(PruebaProcesoImportacion)
#include "test_proceso_importacion.moc"
