// What the documents list and the invoice report read: the row reader, the series
// filter (a document without a series is the default series on both sides), the load
// of one type and period, the search, the report's totals and its month groups.

#include "shared/repositories/listado_documentos_repository.h"

#include "banco.h"
#include "core/util/fechas.h"

#include <QTest>

#include <ctime>

using qx::Documento;
using qx::EstadoCobro;
using qx::Json;
using qx::TipoDocumento;
using qxtest::Banco;
using qxtest::esperar;
namespace listados = qx::listados;

// Checks the documents list and the invoice report with QTest, partly on invoices built in memory
// and partly on rows inserted through a Banco backend. The in-memory tests call fromRow,
// totalesInforme, gruposPorMes and filtrar directly; the stored ones insert rows with fila and
// read them back through ListadoDocumentosRepository, with esperar handing over each result. Most
// tests are pairs of slots, where the _data slot fills a table and its partner runs once per row,
// fetching columns by name. The month cases depend on the process time zone, which main fixes
// before a test runs. The vector types are declared as metatypes here because addColumn and QFETCH
// need that to carry them.
Q_DECLARE_METATYPE(std::vector<qx::Documento>)
Q_DECLARE_METATYPE(std::vector<QDateTime>)

namespace {

// Builds an invoice in memory with no number, date or client; tests that need those set them
// afterwards. The amounts are taken as given and not checked against each other, so a case can
// hold a contradictory pair such as a pending invoice with 20 already collected. Base and VAT
// default to 0 for cases that don't look at them.
Documento doc(EstadoCobro estado, double total, double cobrado, double base = 0, double iva = 0) {
    Documento d;
    d.estadoCobro = estado;
    d.total = total;
    d.montoCobrado = cobrado;
    d.subtotal = base;
    d.totalIva = iva;
    return d;
}

// Inserts one row for the company of b and returns its new id. serie is Json rather than a string
// so that a case can store null, an empty string or a real series, which the series filter has to
// treat correctly.
std::string fila(Banco &b, TipoDocumento tipo, const std::string &numero, Json serie,
                 const QDateTime &fecha, Json extra = Json::object()) {
    const std::string id = qx::nuevoUuid();
    Json f{{"id", id},
           {"empresa_id", b.empresa},
           {"tipo", qx::TipoDocumentoExt::nombre(tipo)},
           {"numero", numero},
           {"fecha", qx::fechaIsoUtc(fecha)},
           {"cliente_nombre", "Cliente " + numero},
           {"total", 10.0}};
    f["serie"] = serie;
    // Applied last, so a key in extra replaces the default written above, for example a total
    // other than 10.
    for (auto &[k, v] : extra.items()) f[k] = v;
    esperar(b.backend.insert("documentos", f));
    return id;
}

// Noon by default keeps the date well away from midnight, so a shift of an hour or two between
// local time and UTC can't move the document to another day or month.
QDateTime local(int a, int m, int d, int h = 12) {
    return QDateTime(QDate(a, m, d), QTime(h, 0), Qt::LocalTime);
}

// Reduces documents to their numbers in the order received, so comparing the lists checks the
// order as well as the contents.
QStringList numerosListadoDocumentos(const std::vector<Documento> &docs) {
    QStringList r;
    for (const auto &d : docs) r << QString::fromStdString(d.numero);
    return r;
}

}  // namespace

// QTest finds the tests through the meta-object, so they must be private slots, and a data slot
// must carry its test's name plus _data. As the class lives in a .cpp file, the .moc include at
// the end is what brings in its meta-object code.
class TestListadoDocumentos : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The state the lists read: rectifying or negative invoices are returned whatever
    // is stored; a state that names none of the four reads as pending.
    void lectorDeFila_data() {
        QTest::addColumn<Json>("estado");
        QTest::addColumn<Json>("rectificativa");
        QTest::addColumn<double>("total");
        // The enum travels as int, which QTest can already store in a column and print when a
        // comparison fails.
        QTest::addColumn<int>("esperado");
        QTest::newRow("cobrado") << Json("cobrado") << Json(false) << 10.0
                                 << int(EstadoCobro::cobrado);
        QTest::newRow("parcial") << Json("parcial") << Json() << 10.0 << int(EstadoCobro::parcial);
        QTest::newRow("sin estado") << Json() << Json() << 10.0 << int(EstadoCobro::pendiente);
        QTest::newRow("texto vacío") << Json("") << Json() << 10.0 << int(EstadoCobro::pendiente);
        // The total is positive here, so the rectifying flag alone must turn a stored "cobrado"
        // into devuelta; the next row does the same with the negative total alone.
        QTest::newRow("rectificativa cobrada")
            << Json("cobrado") << Json(true) << 10.0 << int(EstadoCobro::devuelta);
        QTest::newRow("total negativo")
            << Json("pendiente") << Json(false) << -5.0 << int(EstadoCobro::devuelta);
    }
    void lectorDeFila() {
        QFETCH(Json, estado);
        QFETCH(Json, rectificativa);
        QFETCH(double, total);
        QFETCH(int, esperado);
        Json f{{"id", "d1"}, {"tipo", "factura"}, {"total", total}, {"serie", nullptr}};
        // A null column means the key is left out of the row, which is how "sin estado" differs
        // from "texto vacío", where the key is present with an empty string.
        if (!estado.is_null()) f["estado_cobro"] = estado;
        if (!rectificativa.is_null()) f["verifactu_es_rectificativa"] = rectificativa;
        const Documento d = listados::fromRow(f);
        QCOMPARE(int(d.estadoCobro), esperado);
        // Each row has a null series, so this checks for every state that an invoice without one
        // reads as "F".
        QCOMPARE(QString::fromStdString(d.serie), QString("F"));
    }

    // Totals of the report over the loaded invoices: "Cobrado" only from collected and
    // partly collected invoices, never from a returned one.
    void totales_data() {
        QTest::addColumn<std::vector<Documento>>("docs");
        QTest::addColumn<double>("facturado");
        QTest::addColumn<double>("cobrado");
        QTest::addColumn<double>("pendiente");
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("iva");
        QTest::newRow("vacío") << std::vector<Documento>{} << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("pendiente")
            << std::vector<Documento>{doc(EstadoCobro::pendiente, 121, 0, 100, 21)} << 121.0 << 0.0
            << 121.0 << 100.0 << 21.0;
        QTest::newRow("parcial") << std::vector<Documento>{doc(EstadoCobro::parcial, 100, 30)}
                                 << 100.0 << 30.0 << 70.0 << 0.0 << 0.0;
        QTest::newRow("cobrado") << std::vector<Documento>{doc(EstadoCobro::cobrado, 50, 50)}
                                 << 50.0 << 50.0 << 0.0 << 0.0 << 0.0;
        // The returned invoice lowers the invoiced sum, base and VAT by its negative amounts, yet
        // adds nothing to pending, and the 50 stored as collected is ignored.
        QTest::newRow("devuelta con cobro guardado")
            << std::vector<Documento>{doc(EstadoCobro::devuelta, -50, 50, -41.32, -8.68)} << -50.0
            << 0.0 << 0.0 << -41.32 << -8.68;
        // The 20 stored on a pending invoice doesn't count: collected stays 0 and the whole 80 is
        // still pending.
        QTest::newRow("pendiente con importe viejo")
            << std::vector<Documento>{doc(EstadoCobro::pendiente, 80, 20)} << 80.0 << 0.0 << 80.0
            << 0.0 << 0.0;
        // Invoiced is 10.1 + 100 + 0.2 - 10.1 = 100.2. Collected is 40 + 0.2 = 40.2, without the
        // 10.1 of the returned invoice. Pending is 10.1 + (100 - 40) = 70.1.
        QTest::newRow("mezcla") << std::vector<Documento>{doc(EstadoCobro::pendiente, 10.1, 0),
                                                          doc(EstadoCobro::parcial, 100, 40),
                                                          doc(EstadoCobro::cobrado, 0.2, 0.2),
                                                          doc(EstadoCobro::devuelta, -10.1, 10.1)}
                                << 100.2 << 40.2 << 70.1 << 0.0 << 0.0;
    }
    void totales() {
        QFETCH(std::vector<Documento>, docs);
        QFETCH(double, facturado);
        QFETCH(double, cobrado);
        QFETCH(double, pendiente);
        QFETCH(double, base);
        QFETCH(double, iva);
        const listados::TotalesInforme t = listados::totalesInforme(docs);
        // Compared in whole cents, because sums such as 10.1 + 100 + 0.2 - 10.1 need not give the
        // exact double written in the table.
        QCOMPARE(qRound64(t.facturado * 100), qRound64(facturado * 100));
        QCOMPARE(qRound64(t.cobrado * 100), qRound64(cobrado * 100));
        QCOMPARE(qRound64(t.pendiente * 100), qRound64(pendiente * 100));
        QCOMPARE(qRound64(t.base * 100), qRound64(base * 100));
        QCOMPARE(qRound64(t.iva * 100), qRound64(iva * 100));
        // Returned invoices count too, so "mezcla" expects 4.
        QCOMPARE(t.facturas, int(docs.size()));
    }

    // Month groups by the local date, in the order of their first invoice, with their
    // count and sum; the same wording for one invoice.
    void gruposPorMes_data() {
        QTest::addColumn<std::vector<QDateTime>>("fechas");
        QTest::addColumn<QStringList>("titulos");
        QTest::addColumn<QStringList>("resumenes");
        QTest::newRow("uno") << std::vector<QDateTime>{local(2025, 3, 5)}
                             << QStringList{"MARZO 2025"} << QStringList{"1 factura  -  10,00 €"};
        QTest::newRow("dos meses")
            << std::vector<QDateTime>{local(2025, 4, 2), local(2025, 3, 30), local(2025, 3, 1)}
            << QStringList{"ABRIL 2025", "MARZO 2025"}
            << QStringList{"1 factura  -  10,00 €", "2 facturas  -  20,00 €"};
        // 31 December 23:30 UTC is already 1 January in Madrid.
        QTest::newRow("fin de año en hora local")
            << std::vector<QDateTime>{QDateTime(QDate(2025, 12, 31), QTime(23, 30), Qt::UTC),
                                      local(2025, 12, 31)}
            << QStringList{"ENERO 2026", "DICIEMBRE 2025"}
            << QStringList{"1 factura  -  10,00 €", "1 factura  -  10,00 €"};
    }
    void gruposPorMes() {
        QFETCH(std::vector<QDateTime>, fechas);
        QFETCH(QStringList, titulos);
        QFETCH(QStringList, resumenes);
        std::vector<Documento> docs;
        for (const auto &f : fechas) {
            // Each date becomes one invoice of 10, so the sum in a summary follows from its count:
            // two in March give 20,00 €.
            Documento d = doc(EstadoCobro::pendiente, 10, 0);
            d.fecha = f;
            docs.push_back(d);
        }
        QStringList t, r;
        for (const auto &g : listados::gruposPorMes(docs)) {
            t << g.titulo();
            r << g.resumen();
        }
        QCOMPARE(t, titulos);
        QCOMPARE(r, resumenes);
    }

    // The series offered and the series filter on the stored rows: a document without a
    // series is offered and found as the default one.
    void filtroSerie_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("elegida");
        QTest::addColumn<QStringList>("ofrecidas");
        QTest::addColumn<QStringList>("cargadas");
        // A null QString stands for no filter. The expected order is newest first, the reverse of
        // the order of insertion.
        QTest::newRow("todas") << int(TipoDocumento::factura) << QString() << QStringList{"B", "F"}
                               << QStringList{"F4", "F3", "B2", "F1"};
        QTest::newRow("F con las que no tienen serie")
            << int(TipoDocumento::factura) << "F" << QStringList{"B", "F"}
            << QStringList{"F4", "F3", "F1"};
        QTest::newRow("B") << int(TipoDocumento::factura) << "B" << QStringList{"B", "F"}
                           << QStringList{"B2"};
        // The default series depends on the type: a quote without one is offered and found as P,
        // and the invoice series B and F aren't offered for quotes.
        QTest::newRow("presupuestos sin serie son P")
            << int(TipoDocumento::presupuesto) << "P" << QStringList{"P"} << QStringList{"P1"};
    }
    void filtroSerie() {
        QFETCH(int, tipo);
        QFETCH(QString, elegida);
        QFETCH(QStringList, ofrecidas);
        QFETCH(QStringList, cargadas);
        Banco b;
        fila(b, TipoDocumento::factura, "F1", "F", local(2025, 3, 1));
        fila(b, TipoDocumento::factura, "B2", "B", local(2025, 3, 2));
        // Null here and the empty string in F4 are the two stored forms of "no series"; both must
        // come back under F.
        fila(b, TipoDocumento::factura, "F3", nullptr, local(2025, 3, 3));
        fila(b, TipoDocumento::factura, "F4", "", local(2025, 3, 4));
        fila(b, TipoDocumento::factura, "F5", "F", local(2025, 4, 1));  // another month
        fila(b, TipoDocumento::presupuesto, "P1", nullptr, local(2025, 3, 5));
        listados::ListadoDocumentosRepository repo(b.backend, b.empresa, TipoDocumento(tipo));
        QStringList s;
        for (const auto &x : esperar(repo.series())) s << QString::fromStdString(x);
        QCOMPARE(s, ofrecidas);
        std::optional<std::string> serie;
        // Tests isNull and not isEmpty, since only the null string of "todas" means no filter;
        // otherwise serie stays nullopt.
        if (!elegida.isNull()) serie = elegida.toStdString();
        const auto limites = qx::limitesPeriodo(qx::TipoPeriodo::porMes, 2025, 3, 1, std::nullopt);
        QCOMPARE(numerosListadoDocumentos(esperar(repo.cargar(limites, serie))), cargadas);
    }

    // Another company's documents never show; porFecha without a range reads nothing.
    void cargaDeLaEmpresa() {
        Banco b;
        fila(b, TipoDocumento::factura, "F1", "F", local(2025, 3, 1));
        // Same backend and period but a fresh company id, so only the company can keep F1 out of
        // the result.
        listados::ListadoDocumentosRepository ajeno(b.backend, qx::nuevoUuid(),
                                                    TipoDocumento::factura);
        const auto limites = qx::limitesPeriodo(qx::TipoPeriodo::porMes, 2025, 3, 1, std::nullopt);
        QVERIFY(esperar(ajeno.cargar(limites, std::nullopt)).empty());
        listados::ListadoDocumentosRepository repo(b.backend, b.empresa, TipoDocumento::factura);
        QVERIFY(esperar(repo.cargar(std::nullopt, std::nullopt)).empty());
        // Shows that the row was there to be read, so the two empty results above come from the
        // company and the absent range, not from a failed insert.
        QCOMPARE(esperar(repo.cargar(limites, std::nullopt)).size(), size_t(1));
    }

    void busqueda_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("esperados");
        // Blank text counts as no search and keeps both documents in their original order.
        QTest::newRow("vacío") << "  " << QStringList{"F2025/0003", "F2025/0004"};
        // The match ignores surrounding blanks and letter case; "ferre" below likewise finds
        // "Ferretería Sol" by client name.
        QTest::newRow("número con blancos") << " f2025/0003 " << QStringList{"F2025/0003"};
        QTest::newRow("cliente") << "ferre" << QStringList{"F2025/0004"};
        QTest::newRow("nada") << "zzz" << QStringList{};
    }
    void busqueda() {
        QFETCH(QString, texto);
        QFETCH(QStringList, esperados);
        Documento a = doc(EstadoCobro::pendiente, 1, 0);
        a.numero = "F2025/0003";
        Documento c = doc(EstadoCobro::pendiente, 1, 0);
        c.numero = "F2025/0004";
        c.clienteNombre = "Ferretería Sol";
        QCOMPARE(numerosListadoDocumentos(listados::filtrar({a, c}, texto)), esperados);
    }
};

// Sets the zone before Qt or a test handles a date, and tzset makes the C library take up the new
// value. Under UTC, the invoice of 31 December at 23:30 UTC would fall in December and the
// year-end case would fail. The result of qExec becomes the exit code, which is 0 only when no
// test failed.
int main(int argc, char **argv) {
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QCoreApplication app(argc, argv);
    TestListadoDocumentos t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_listado_documentos.moc"
