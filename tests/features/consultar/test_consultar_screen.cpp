// The document search: rows to result items, the filters (type chip, local-day dates,
// text matched on the backend with the user's text escaped), the 400 ms pause, the
// count line and empty state, the result cards and where a tap leads.

#include "core/platform/clock.h"
#include "core/util/uuid.h"
#include "features/consultar/consultar_screen.h"
#include "features/consultar/entorno_pantallas.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"
#include "support/dialogo_abierto.h"
#include "support/reloj_instalado.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCharFormat>
#include <QToolButton>

#include <time.h>

using namespace qx;

namespace {

// A row for the documents table with a fresh id. "cliente" is a Json so that a null client can be
// passed, and "tipo" may be a null pointer; "fecha" is UTC text. The default payment state applies
// to the other types too, not just invoices.
Json documento(const std::string &empresa, const char *tipo, const char *numero,
               const Json &cliente, const char *fecha, double total = 10,
               const char *cobro = "pendiente") {
    Json f = Json::object();
    f["id"] = nuevoUuid();
    f["empresa_id"] = empresa;
    // Both branches are Json, so a null pointer becomes a JSON null and is not read as a string.
    f["tipo"] = tipo ? Json(tipo) : Json(nullptr);
    f["numero"] = numero;
    f["cliente_nombre"] = cliente;
    f["fecha"] = fecha;
    f["total"] = total;
    f["estado_cobro"] = cobro;
    return f;
}

// A row for the other table the search reads. Number, title and client are Json because tests
// leave each of the first and last null in turn; there is no total or payment state, and the card
// shows neither.
Json presupuesto(const std::string &empresa, const Json &numero, const Json &titulo,
                 const Json &cliente, const char *fecha) {
    Json f = Json::object();
    f["id"] = nuevoUuid();
    f["empresa_id"] = empresa;
    f["numero"] = numero;
    f["titulo"] = titulo;
    f["cliente_nombre"] = cliente;
    f["fecha"] = fecha;
    return f;
}

// Keeps the order of the results, so comparing with an expected list checks the sorting as well as
// the filtering.
QStringList numeros(const ConsultarScreen &s) {
    QStringList l;
    for (const auto &i : s.resultados()) l << i.numero;
    return l;
}

}  // namespace

// Each test gets a new environment and clock. The helpers share one way of waiting: read the
// number of finished searches, act, then wait until that number has grown and no search is
// running. Reading it after the action could miss a search that had already ended, and the wait
// would then time out.
class TestConsultarScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::EntornoPantallas> e_;
    std::unique_ptr<qxtest::RelojInstalado> reloj_;

    // Opening the screen runs a search by itself, so this waits for the first one to end before
    // handing the screen over. It returns null if the route led to another page.
    ConsultarScreen *abrir() {
        e_->pila->show();
        e_->router->go(QString(qx::rutas::kConsultar));
        auto *s = qobject_cast<ConsultarScreen *>(e_->paginaActual());
        if (s) esperarFin(*s, 0);
        return s;
    }
    // Until at least `despues` + 1 searches have ended and none is running.
    static bool terminado(const ConsultarScreen &s, int despues) {
        return s.busquedasTerminadas() > despues && !s.cargando();
    }
    // QTRY_VERIFY returns from the enclosing function on failure and so needs one that returns
    // void; abrir, which returns a pointer, goes through here for that reason.
    void esperarFin(ConsultarScreen &s, int despues) { QTRY_VERIFY(terminado(s, despues)); }

    // Works for chips and clear buttons alike, as long as the click starts a search. A failed
    // check leaves just this helper: the test is marked as failed, but the lines after the call
    // still run.
    void pulsar(ConsultarScreen &s, const QString &nombre) {
        const int n = s.busquedasTerminadas();
        auto *b = s.findChild<QAbstractButton *>(nombre);
        QVERIFY2(b, qPrintable(nombre));
        QTest::mouseClick(b, Qt::LeftButton);
        QTRY_VERIFY(terminado(s, n));
    }
    // Goes through the real dialog: opens it, checks the range it allows, picks the day and
    // accepts, then waits for the search that follows.
    void elegirFecha(ConsultarScreen &s, const QString &boton, const QDate &dia) {
        const int n = s.busquedasTerminadas();
        QTest::mouseClick(s.findChild<QPushButton *>(boton), Qt::LeftButton);
        QDialog *dialogo = nullptr;
        // The dialog is looked for repeatedly until it is open. The inner parentheses mark the
        // assignment inside the condition as intended.
        QTRY_VERIFY((dialogo = qxtest::dialogoAbiertoEn(*s.window(), "selectorFecha")));
        auto *cal = dialogo->findChild<QCalendarWidget *>(QStringLiteral("calendario"));
        QCOMPARE(cal->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(cal->maximumDate(), QDate(2026, 12, 1));  // today, by the installed clock
        cal->setSelectedDate(dia);
        QTest::mouseClick(dialogo->findChild<QPushButton *>(QStringLiteral("aceptar")),
                          Qt::LeftButton);
        QTRY_VERIFY(terminado(s, n));
    }
    // Sets the whole text in one change, which leads to one search after the typing pause. Pass a
    // text that differs from the one in the box: QLineEdit does not signal a change when the text
    // stays the same, and the wait would have nothing to end it.
    void escribir(ConsultarScreen &s, const QString &texto) {
        const int n = s.busquedasTerminadas();
        s.findChild<QLineEdit *>(QStringLiteral("busqueda"))->setText(texto);
        QTRY_VERIFY(terminado(s, n));
    }

    // Seven rows of the company (newest first as listed) and one of another company.
    void sembrar() {
        SqliteBackend &b = *e_->backend;
        const std::string id = e_->empresa.empresaId;
        // Madrid is at UTC+2 on these dates, so 22:30Z on 31 May already belongs to 1 June. The
        // first two rows lie half an hour after that midnight and one second before it, to catch a
        // filter that cuts days in UTC. The client names carry characters with a meaning in
        // patterns or filter lists: an asterisk, a percent sign, an underscore, a comma and
        // parentheses.
        Json docs = Json::array();
        // 1 June 00:30 in Madrid.
        docs.push_back(
            documento(id, "proforma", "PF2026/00001", "Pinturas A*B", "2026-05-31T22:30:00.000Z"));
        // 31 May 23:59:59 in Madrid.
        docs.push_back(
            documento(id, "presupuesto", "P2026/00001", nullptr, "2026-05-31T21:59:59.000Z"));
        docs.push_back(documento(id, "albaran", "A2026/00001", "Talleres (Norte), S.L.",
                                 "2026-05-20T10:00:00.000Z"));
        docs.push_back(documento(id, "factura", "F2026/00001", "Construcciones García",
                                 "2026-05-10T10:00:00.000Z", 1234.5, "cobrado"));
        // 30 April 23:30 in Madrid.
        docs.push_back(documento(id, "informeTecnico", "IT2026/00001", "Luis 100% Motor",
                                 "2026-04-30T21:30:00.000Z"));
        b.insertar("documentos", docs, false);
        Json pcs = Json::array();
        // No number and no accent: it is listed as PC-0000, and its client tells a search for
        // "garcia" from one for "garcía". Its date places it between documents, so the two tables
        // have to be merged by date.
        pcs.push_back(presupuesto(id, nullptr, "Nave industrial", "Garcia_Hermanos",
                                  "2026-05-25T08:00:00.000Z"));
        pcs.push_back(presupuesto(id, 7, "Reforma cocina", nullptr, "2026-05-15T08:00:00.000Z"));
        b.insertar("presupuestos_capitulados", pcs, false);

        // The other company's rows repeat a client, a title and the number 7 from above and carry
        // newer dates. A query that forgot the company would list them first.
        const EmpresaCreada otra = crearEmpresa(b, "luis@otro.es", "secreto123", "Otro");
        b.insertar("documentos",
                   documento(otra.empresaId, "factura", "F2026/00009", "Construcciones García",
                             "2026-06-01T10:00:00.000Z"),
                   false);
        b.insertar(
            "presupuestos_capitulados",
            presupuesto(otra.empresaId, 7, "Reforma cocina", nullptr, "2026-06-01T10:00:00.000Z"),
            false);
    }

private Q_SLOTS:
    void initTestCase() {
        // The expected days and card dates are local ones, so the zone is fixed here instead of
        // taken from the machine; tzset makes the C library read the new value.
        qputenv("TZ", "Europe/Madrid");
        tzset();
        QXTheme::light().aplicar();
    }
    // The clock goes in before the environment, so what is built there already sees the fixed
    // time. It is later than the seeded dates, and 10:00 UTC is 11:00 in Madrid, the same day in
    // both. The cleanup undoes the two in reverse.
    void init() {
        reloj_ = std::make_unique<qxtest::RelojInstalado>(
            QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC));
        e_ = std::make_unique<qxtest::EntornoPantallas>();
    }
    void cleanup() {
        e_.reset();
        reloj_.reset();
    }

    // "fila" holds the inside of a JSON object without its braces, which the test adds. Keys left
    // out of a row must give the same result as keys set to null.
    void items_data() {
        QTest::addColumn<bool>("esPresupuesto");
        QTest::addColumn<QString>("fila");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("cliente");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("ruta");
        // Shared by the rows below, which is why one date and the id x1 are expected throughout.
        const QString f = QStringLiteral("\"id\":\"x1\",\"fecha\":\"2026-05-10T10:00:00.000Z\"");
        QTest::newRow("factura")
            << false << f + ",\"tipo\":\"factura\",\"numero\":\"F1\",\"cliente_nombre\":\"Ana\""
            << "F1"
            << "Ana"
            << "Factura"
            << "#7864c8"
            << "/documento/x1";
        // A null type is read as an invoice, and a null number or client becomes an empty text.
        QTest::newRow("tipo nulo es factura")
            << false << f + ",\"tipo\":null,\"numero\":null,\"cliente_nombre\":null"
            << ""
            << ""
            << "Factura"
            << "#7864c8"
            << "/documento/x1";
        QTest::newRow("albarán") << false << f + ",\"tipo\":\"albaran\""
                                 << ""
                                 << ""
                                 << "Albarán"
                                 << "#d97706"
                                 << "/documento/x1";
        QTest::newRow("presupuesto") << false << f + ",\"tipo\":\"presupuesto\""
                                     << ""
                                     << ""
                                     << "Presupuesto"
                                     << "#10b981"
                                     << "/documento/x1";
        QTest::newRow("proforma") << false << f + ",\"tipo\":\"proforma\""
                                  << ""
                                  << ""
                                  << "Proforma"
                                  << "#0d9488"
                                  << "/documento/x1";
        QTest::newRow("informe técnico en gris") << false << f + ",\"tipo\":\"informeTecnico\""
                                                 << ""
                                                 << ""
                                                 << "Informe técnico"
                                                 << "#6b7280"
                                                 << "/documento/x1";
        // The number is padded to four digits, 7 becoming PC-0007, and the client is preferred to
        // the title.
        QTest::newRow("capitulado número 7")
            << true << f + ",\"numero\":7,\"titulo\":\"Obra\",\"cliente_nombre\":\"Eva\""
            << "PC-0007"
            << "Eva"
            << "P. capitulado"
            << "#5c6bc0"
            << "/gestion/presupuestos-capitulados/x1";
        // A null number counts as 0 and gives PC-0000; an empty client gives way to the title.
        QTest::newRow("capitulado sin número ni cliente")
            << true << f + ",\"numero\":null,\"titulo\":\"Obra\",\"cliente_nombre\":\"\""
            << "PC-0000"
            << "Obra"
            << "P. capitulado"
            << "#5c6bc0"
            << "/gestion/presupuestos-capitulados/x1";
        // Padding sets a least width and does not cut: five digits stay as they are.
        QTest::newRow("capitulado sin cliente ni título") << true << f + ",\"numero\":12345"
                                                          << "PC-12345"
                                                          << ""
                                                          << "P. capitulado"
                                                          << "#5c6bc0"
                                                          << "/gestion/presupuestos-capitulados/x1";
    }
    void items() {
        QFETCH(bool, esPresupuesto);
        QFETCH(QString, fila);
        const Json j = Json::parse("{" + fila.toStdString() + "}");
        // The two kinds of row have separate converters but give the same item type, so the label,
        // colour and route below are asked of the item in the same way.
        const DocItem i =
            esPresupuesto ? consulta::itemDePresupuesto(j) : consulta::itemDeDocumento(j);
        QTEST(i.numero, "numero");
        QTEST(i.cliente, "cliente");
        QTEST(consulta::etiquetaTipo(i), "label");
        QTEST(consulta::colorTipo(i).name(), "color");
        QTEST(consulta::rutaDestino(i), "ruta");
        QCOMPARE(i.fecha, QDateTime(QDate(2026, 5, 10), QTime(10, 0), Qt::UTC));
    }

    void recuento_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("cargando");
        QTest::addColumn<QString>("linea");
        QTest::newRow("ninguno") << 0 << false << "0 documentos";
        QTest::newRow("uno") << 1 << false << "1 documento";
        QTest::newRow("varios") << 7 << false << "7 documentos";
        // The note about the limit depends on the count alone: it appears at exactly 50, without
        // knowing whether more rows exist.
        QTest::newRow("tope") << 50 << false << "50 documentos (mostrando últimos 50)";
        // The loading text stands in for the count only while there is nothing to count; with
        // three results on screen the line keeps saying "3 documentos".
        QTest::newRow("cargando sin resultados") << 0 << true << "Cargando…";
        QTest::newRow("cargando con resultados") << 3 << true << "3 documentos";
    }
    void recuento() {
        QFETCH(int, n);
        QFETCH(bool, cargando);
        QTEST(consulta::lineaRecuento(n, cargando), "linea");
    }

    // An empty chip, an invalid date or an empty text means that the filter is left untouched. The
    // expected numbers are in the order of the list, newest first.
    void busqueda_data() {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QDate>("desde");
        QTest::addColumn<QDate>("hasta");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("esperados");
        // A default-constructed QDate is invalid, which the test reads as no date chosen.
        const QDate no;
        const QStringList todos{"PF2026/00001", "P2026/00001", "PC-0000",     "A2026/00001",
                                "PC-0007",      "F2026/00001", "IT2026/00001"};
        QTest::newRow("todos") << "" << no << no << "" << todos;
        QTest::newRow("facturas") << "chip_factura" << no << no << "" << QStringList{"F2026/00001"};
        QTest::newRow("albaranes")
            << "chip_albaran" << no << no << "" << QStringList{"A2026/00001"};
        QTest::newRow("presupuestos")
            << "chip_presupuesto" << no << no << "" << QStringList{"P2026/00001"};
        QTest::newRow("proformas")
            << "chip_proforma" << no << no << "" << QStringList{"PF2026/00001"};
        QTest::newRow("capitulados")
            << "chip_capitulado" << no << no << "" << QStringList{"PC-0000", "PC-0007"};
        // The text is trimmed and matched without regard to case, but the accent counts: "garcía"
        // finds "Construcciones García" and not "Garcia_Hermanos". The next row checks the
        // opposite.
        QTest::newRow("cliente con tilde")
            << "" << no << no << "  GARCÍA " << QStringList{"F2026/00001"};
        QTest::newRow("cliente de presupuesto")
            << "" << no << no << "garcia" << QStringList{"PC-0000"};
        QTest::newRow("número de documento")
            << "" << no << no << "a2026/" << QStringList{"A2026/00001"};
        QTest::newRow("título de presupuesto")
            << "" << no << no << "cocina" << QStringList{"PC-0007"};
        // The shown form PC-0007 is not stored, the row holds the number 7; the text has to be
        // turned back into that number. The bare "7" of the next row leads to the same budget.
        QTest::newRow("número PC") << "" << no << no << "pc-0007" << QStringList{"PC-0007"};
        QTest::newRow("número PC corto") << "" << no << no << "7" << QStringList{"PC-0007"};
        QTest::newRow("texto con chip")
            << "chip_capitulado" << no << no << "garcia" << QStringList{"PC-0000"};
        // Left unescaped in a LIKE pattern, "%" would match every text; taken literally it is
        // found in "Luis 100% Motor" alone. The underscore of the next row would likewise match
        // any single character.
        QTest::newRow("por ciento literal") << "" << no << no << "%" << QStringList{"IT2026/00001"};
        QTest::newRow("subrayado literal") << "" << no << no << "_" << QStringList{"PC-0000"};
        QTest::newRow("asterisco literal")
            << "" << no << no << "a*b" << QStringList{"PF2026/00001"};
        // Commas and parentheses can also separate conditions in a filter list, so the text must
        // reach the query as one value.
        QTest::newRow("coma y paréntesis")
            << "" << no << no << "(norte), s" << QStringList{"A2026/00001"};
        // The local day starts at 22:00Z on 31 May: the row at 22:30Z is in, the one at 21:59:59Z
        // is out.
        QTest::newRow("desde el 1 de junio local")
            << "" << QDate(2026, 6, 1) << no << "" << QStringList{"PF2026/00001"};
        // The end date takes in its whole local day, up to the row at 23:59:59, so just the first
        // of the list drops out.
        QTest::newRow("hasta el 31 de mayo local")
            << "" << no << QDate(2026, 5, 31) << "" << todos.mid(1);
        // Five rows from the second on: the first is already in June, and the last, 21:30Z on 30
        // April, is 23:30 local time and still in April.
        QTest::newRow("mayo entero")
            << "" << QDate(2026, 5, 1) << QDate(2026, 5, 31) << "" << todos.mid(1, 5);
        // Filters add up: the one row from June is a proforma, so asking for invoices leaves
        // nothing.
        QTest::newRow("fechas y chip")
            << "chip_factura" << QDate(2026, 6, 1) << no << "" << QStringList{};
        // A reversed range gives an empty result. Swapping the two dates would instead have found
        // the three rows from 10 to 20 May.
        QTest::newRow("desde después de hasta")
            << "" << QDate(2026, 5, 20) << QDate(2026, 5, 10) << "" << QStringList{};
    }
    void busqueda() {
        QFETCH(QString, chip);
        QFETCH(QDate, desde);
        QFETCH(QDate, hasta);
        QFETCH(QString, texto);
        QFETCH(QStringList, esperados);
        sembrar();
        ConsultarScreen *s = abrir();
        QVERIFY(s);
        // The filters are applied one after another, each waiting for its own search, so the final
        // list comes from the whole combination.
        if (!chip.isEmpty()) pulsar(*s, chip);
        if (desde.isValid()) elegirFecha(*s, QStringLiteral("fechaDesde"), desde);
        if (hasta.isValid()) elegirFecha(*s, QStringLiteral("fechaHasta"), hasta);
        if (!texto.isEmpty()) escribir(*s, texto);
        QCOMPARE(numeros(*s), esperados);
        QCOMPARE(s->findChildren<QWidget *>(QStringLiteral("docCard")).size(), esperados.size());
    }

    // Only the latest 100 rows of each query are fetched; the text is matched before.
    void coincidenciaAntigua() {
        SqliteBackend &b = *e_->backend;
        const std::string id = e_->empresa.empresaId;
        Json docs = Json::array();
        Json pcs = Json::array();
        // 120 rows in each table, more than one query fetches, all newer than the two added after
        // the loop.
        for (int i = 0; i < 120; ++i) {
            // Spreads the rows one second apart: i = 75 gives minute 11 and second 15, so
            // 10:11:15. No two rows of a table share a time, which keeps their order definite.
            const std::string fecha = "2026-03-01T10:" + std::to_string(10 + i / 60) + ":" +
                                      (i % 60 < 10 ? "0" : "") + std::to_string(i % 60) + ".000Z";
            const std::string numero = "F2026/" + std::to_string(1000 + i);
            docs.push_back(
                documento(id, "factura", numero.c_str(), "Cliente Reciente", fecha.c_str()));
            // The numbers run from 100 to 219, so none of them is the 3 used for the old budget.
            pcs.push_back(
                presupuesto(id, 100 + i, "Obra reciente", "Cliente Reciente", fecha.c_str()));
        }
        // The oldest row, in place 121 of its table. If the text were matched after fetching, it
        // would not be among the rows looked at.
        docs.push_back(
            documento(id, "factura", "F2025/00001", "Antiguo Cliente", "2025-01-01T10:00:00.000Z"));
        pcs.push_back(presupuesto(id, 3, "Tejado viejo", nullptr, "2025-01-01T10:00:00.000Z"));
        b.insertar("documentos", docs, false);
        b.insertar("presupuestos_capitulados", pcs, false);

        ConsultarScreen *s = abrir();
        // Each query may bring up to 100 rows, but the merged list is cut to 50.
        QCOMPARE(int(s->resultados().size()), 50);
        QCOMPARE(s->findChild<QLabel *>(QStringLiteral("recuento"))->text(),
                 QStringLiteral("50 documentos (mostrando últimos 50)"));
        // The four texts reach an old row by different ways: the document's client, the budget's
        // title, the budget's number and the document's number.
        escribir(*s, QStringLiteral("antiguo"));
        QCOMPARE(numeros(*s), QStringList{"F2025/00001"});
        escribir(*s, QStringLiteral("tejado"));
        QCOMPARE(numeros(*s), QStringList{"PC-0003"});
        escribir(*s, QStringLiteral("PC-0003"));
        QCOMPARE(numeros(*s), QStringList{"PC-0003"});
        escribir(*s, QStringLiteral("f2025"));
        QCOMPARE(numeros(*s), QStringList{"F2025/00001"});
    }

    // Checks that typing does not query at each key: the calls to the backend are counted before,
    // in the middle of the pause and after it.
    void pausaDeEscritura() {
        ConsultarScreen *s = abrir();
        const int antes = e_->backend->fallos().llamadas("documentos");
        const int terminadas = s->busquedasTerminadas();
        // Keys are sent one by one, so the text changes six times, unlike the single change made
        // by escribir.
        QTest::keyClicks(s->findChild<QLineEdit *>(QStringLiteral("busqueda")),
                         QStringLiteral("garcia"));
        QElapsedTimer desdeLaUltimaTecla;
        desdeLaUltimaTecla.start();
        QTest::qWait(ConsultarScreen::kPausaMs / 2);
        // On a loaded machine the wait may overrun the pause; only then may the search have run.
        if (desdeLaUltimaTecla.elapsed() < ConsultarScreen::kPausaMs)
            QCOMPARE(e_->backend->fallos().llamadas("documentos"), antes);
        QTRY_VERIFY(terminado(*s, terminadas));
        // Waits for more than a further pause, so that a second search left over from an earlier
        // key would have run and be counted.
        QTest::qWait(ConsultarScreen::kPausaMs + 100);
        // One search: the client and the number query of documents.
        QCOMPARE(e_->backend->fallos().llamadas("documentos"), antes + 2);
        QCOMPARE(s->busquedasTerminadas(), terminadas + 1);
    }

    // "vacio" is the title of the empty state; an empty value means that the state must be hidden
    // because there are cards.
    void vacioYRecuento_data() {
        QTest::addColumn<int>("filas");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("recuento");
        QTest::addColumn<QString>("vacio");
        QTest::newRow("sin documentos") << 0 << ""
                                        << "0 documentos"
                                        << "Aún no hay documentos";
        // With no rows at all the message still depends on the filter: once a chip is chosen it
        // speaks of the filters and not of an empty company.
        QTest::newRow("sin documentos con filtro") << 0 << "chip_albaran"
                                                   << "0 documentos"
                                                   << "Sin resultados con esos filtros";
        QTest::newRow("filtro sin resultados") << 1 << "chip_albaran"
                                               << "0 documentos"
                                               << "Sin resultados con esos filtros";
        QTest::newRow("uno") << 1 << ""
                             << "1 documento"
                             << "";
        QTest::newRow("más de cincuenta") << 60 << ""
                                          << "50 documentos (mostrando últimos 50)"
                                          << "";
    }
    void vacioYRecuento() {
        QFETCH(int, filas);
        QFETCH(QString, chip);
        QFETCH(QString, vacio);
        Json docs = Json::array();
        // Each with its own number: two invoices of one company never share one.
        for (int i = 0; i < filas; ++i) {
            const std::string numero = "F" + std::to_string(i + 1);
            docs.push_back(documento(e_->empresa.empresaId, "factura", numero.c_str(), "C",
                                     "2026-05-10T10:00:00.000Z"));
        }
        if (filas) e_->backend->insertar("documentos", docs, false);
        ConsultarScreen *s = abrir();
        if (!chip.isEmpty()) pulsar(*s, chip);
        QTEST(s->findChild<QLabel *>(QStringLiteral("recuento"))->text(), "recuento");
        auto *estado = s->findChild<QWidget *>(QStringLiteral("estadoVacio"));
        // isVisibleTo asks whether the widget would show if the screen did, so the answer does not
        // depend on the state of the window.
        QCOMPARE(estado->isVisibleTo(s), !vacio.isEmpty());
        if (!vacio.isEmpty())
            QCOMPARE(s->findChild<QLabel *>(QStringLiteral("vacioTitulo"))->text(), vacio);
        // The rows are invoices and the chip used here is for delivery notes, so with a chip no
        // card is left; without one 60 rows give 50 cards.
        QCOMPARE(s->findChildren<QWidget *>(QStringLiteral("docCard")).size(),
                 qMin(filas, 50) * (chip.isEmpty() ? 1 : 0));
    }

    // An empty "cobro" or "total" means that the card has no such label. "ruta" is only the
    // beginning of the address, as the ids are made anew in each run.
    void tarjeta_data() {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("cliente");
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QString>("cobro");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("ruta");
        QTest::newRow("factura cobrada") << "F2026/00001"
                                         << "Construcciones García"
                                         << "10/05/2026"
                                         << "Cobrada"
                                         << "1.234,50 €"
                                         << "/documento/";
        // This invoice is stored with a null client, for which the card shows a fixed text.
        QTest::newRow("factura parcial") << "F2026/00002"
                                         << "Sin cliente"
                                         << "10/05/2026"
                                         << "Parcial"
                                         << "20,00 €"
                                         << "/documento/";
        QTest::newRow("factura pendiente") << "F2026/00003"
                                           << "Eva"
                                           << "10/05/2026"
                                           << "Pendiente"
                                           << "30,00 €"
                                           << "/documento/";
        // The row is stored with the payment state "pendiente", so the missing badge comes from
        // its type and not from a missing value.
        QTest::newRow("albarán sin insignia") << "A2026/00001"
                                              << "Talleres (Norte), S.L."
                                              << "20/05/2026"
                                              << ""
                                              << "10,00 €"
                                              << "/documento/";
        // Stored as 31 May 22:30Z; the card shows the local day, 1 June.
        QTest::newRow("fecha en hora local") << "PF2026/00001"
                                             << "Pinturas A*B"
                                             << "01/06/2026"
                                             << ""
                                             << "10,00 €"
                                             << "/documento/";
        // Without a client the title takes its place, and no amount is shown since the row has
        // none.
        QTest::newRow("presupuesto capitulado") << "PC-0007"
                                                << "Reforma cocina"
                                                << "15/05/2026"
                                                << ""
                                                << ""
                                                << "/gestion/presupuestos-capitulados/";
    }
    void tarjeta() {
        QFETCH(QString, numero);
        QFETCH(QString, cobro);
        QFETCH(QString, total);
        QFETCH(QString, ruta);
        sembrar();
        // Two more invoices, partly paid and pending, beside the paid one already seeded, so each
        // payment state has a card.
        Json extra = Json::array();
        extra.push_back(documento(e_->empresa.empresaId, "factura", "F2026/00002", nullptr,
                                  "2026-05-10T09:00:00.000Z", 20, "parcial"));
        extra.push_back(documento(e_->empresa.empresaId, "factura", "F2026/00003", "Eva",
                                  "2026-05-10T08:00:00.000Z", 30, "pendiente"));
        e_->backend->insertar("documentos", extra, false);
        ConsultarScreen *s = abrir();
        QWidget *card = nullptr;
        // Cards share one object name and are told apart by their number label, which is unique
        // within the company listed.
        for (auto *c : s->findChildren<QWidget *>(QStringLiteral("docCard")))
            if (c->findChild<QLabel *>(QStringLiteral("numero"))->text() == numero) card = c;
        QVERIFY(card);
        QTEST(card->findChild<QLabel *>(QStringLiteral("cliente"))->text(), "cliente");
        QTEST(card->findChild<QLabel *>(QStringLiteral("fecha"))->text(), "fecha");
        auto *insignia = card->findChild<QLabel *>(QStringLiteral("cobro"));
        // findChild gives null when the label was not created, which is compared as an empty text;
        // the same goes for the amount.
        QCOMPARE(insignia ? insignia->text() : QString(), cobro);
        auto *importe = card->findChild<QLabel *>(QStringLiteral("total"));
        QCOMPARE(importe ? importe->text() : QString(), total);

        // Read before the click, which leads away from the screen.
        const QString id = card->property("docId").toString();
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(e_->router->ubicacion(), ruta + id);
        // The document is pushed on top of the search, which stays below it to go back to.
        QCOMPARE(e_->router->pilaUbicaciones(), (QStringList{"/consultar", ruta + id}));
    }

    void busquedaFallidaConservaResultados() {
        sembrar();
        ConsultarScreen *s = abrir();
        const QStringList antes = numeros(*s);
        QCOMPARE(antes.size(), 7);
        // One failure is enough to spoil the whole search, although the other queries of that
        // search may answer.
        e_->backend->fallos().fallarSiguientes("documentos", 1);
        // Returning from this call also shows that a failed search counts as finished; otherwise
        // the wait inside would time out.
        pulsar(*s, QStringLiteral("chip_factura"));
        // The list keeps the seven earlier rows, although the chip now asks for invoices.
        QCOMPARE(numeros(*s), antes);
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("spinner"))->isVisibleTo(s));
        // The next search works again.
        pulsar(*s, QStringLiteral("chip_todos"));
        pulsar(*s, QStringLiteral("chip_factura"));
        QCOMPARE(numeros(*s), QStringList{"F2026/00001"});
    }

    // A search that answers after a newer one started does not replace its results.
    void respuestaTardiaNoPisaLaUltima() {
        sembrar();
        ConsultarScreen *s = abrir();
        reloj_->quitar();  // real waits: the first search must still be running
        const int n = s->busquedasTerminadas();
        // The delay is set for the first click and taken back before the second, so the older
        // search answers about 300 ms after it was sent and the newer one overtakes it.
        e_->backend->fallos().retrasar(std::chrono::milliseconds(300));
        QTest::mouseClick(s->findChild<QPushButton *>(QStringLiteral("chip_factura")),
                          Qt::LeftButton);
        e_->backend->fallos().retrasar(std::chrono::milliseconds(0));
        QTest::mouseClick(s->findChild<QPushButton *>(QStringLiteral("chip_albaran")),
                          Qt::LeftButton);
        // Both searches are counted as finished, the outdated one too. Waiting for n + 1 would
        // check the list before the late answer had arrived and prove nothing.
        QTRY_COMPARE(s->busquedasTerminadas(), n + 2);
        QVERIFY(!s->cargando());
        QCOMPARE(numeros(*s), QStringList{"A2026/00001"});
    }

    void limpiarFiltros() {
        sembrar();
        ConsultarScreen *s = abrir();
        elegirFecha(*s, QStringLiteral("fechaDesde"), QDate(2026, 6, 1));
        // A chosen date replaces the button's caption; clearing brings the caption back and hides
        // the clear button, which is shown while there is a date to clear.
        QCOMPARE(s->findChild<QPushButton *>(QStringLiteral("fechaDesde"))->text(),
                 QStringLiteral("01/06/2026"));
        QVERIFY(s->findChild<QWidget *>(QStringLiteral("limpiarFechas"))->isVisibleTo(s));
        // Clearing starts a search of its own, which is what this helper waits for; the same holds
        // for the text further down.
        pulsar(*s, QStringLiteral("limpiarFechas"));
        QCOMPARE(numeros(*s).size(), 7);
        QCOMPARE(s->findChild<QPushButton *>(QStringLiteral("fechaDesde"))->text(),
                 QStringLiteral("Desde"));
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("limpiarFechas"))->isVisibleTo(s));

        escribir(*s, QStringLiteral("cocina"));
        QCOMPARE(numeros(*s).size(), 1);
        pulsar(*s, QStringLiteral("limpiarTexto"));
        QCOMPARE(numeros(*s).size(), 7);
        QVERIFY(s->findChild<QLineEdit *>(QStringLiteral("busqueda"))->text().isEmpty());
    }

    // Days after today cannot be picked and look it; the month arrows are the
    // program's chevrons, not the platform's.
    void selectorDeFechaAtenuaElFuturoYUsaLasFlechasDelTema() {
        ConsultarScreen *s = abrir();
        QTest::mouseClick(s->findChild<QPushButton *>(QStringLiteral("fechaHasta")),
                          Qt::LeftButton);
        QDialog *dialogo = nullptr;
        QTRY_VERIFY(
            (dialogo = s->window()->findChild<QDialog *>(QStringLiteral("selectorFecha"))) &&
            dialogo->isVisible());
        auto *cal = dialogo->findChild<QCalendarWidget *>(QStringLiteral("calendario"));
        // Today according to the installed clock, which is also the last day that can be picked.
        const QDate hoy(2026, 12, 1);
        const QColor tinta = QXTheme::de(cal).colores().onSurface;
        // A brush without style means that no colour was set for that day, so the calendar's own
        // one applies; the same is expected of the day before.
        QCOMPARE(cal->dateTextFormat(hoy).foreground().style(), Qt::NoBrush);
        QCOMPARE(cal->dateTextFormat(hoy.addDays(-1)).foreground().style(), Qt::NoBrush);
        // The day after today, the end of the month and a day in the next year: the dimming must
        // not stop at the month shown.
        for (const QDate &d : {hoy.addDays(1), QDate(2026, 12, 31), QDate(2027, 1, 10)})
            QCOMPARE(cal->dateTextFormat(d).foreground().color(), conOpacidad(tinta, 0.3));

        // Fixes the size, the pixel ratio and the format, so that two icons can be compared pixel
        // by pixel whatever the screen's scaling.
        auto imagen = [](const QIcon &i) {
            return i.pixmap(QSize(20, 20), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        };
        // Drawn in the month bar's text colour.
        const QImage chevron =
            imagen(icono(Icono::Chevron, cal->palette().color(QPalette::HighlightedText), 20));
        // These are the names Qt itself gives to the arrow buttons inside QCalendarWidget.
        auto *anterior = cal->findChild<QToolButton *>(QStringLiteral("qt_calendar_prevmonth"));
        auto *siguiente = cal->findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth"));
        QVERIFY(anterior && siguiente);
        QCOMPARE(imagen(siguiente->icon()), chevron);
        // The previous-month arrow is the same chevron turned left (a pixel's shade may
        // differ by rounding).
        const QImage izquierda = imagen(anterior->icon());
        const QImage espejo = chevron.mirrored(true, false);
        // Compares opacity alone, as the shape is what matters here: a pixel differs when its
        // alpha is more than 24 of 255 away, and up to 4 of the 400 pixels may do so.
        int distintos = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                if (qAbs(qAlpha(izquierda.pixel(x, y)) - qAlpha(espejo.pixel(x, y))) > 24)
                    ++distintos;
        QVERIFY2(distintos <= 4, qPrintable(QString::number(distintos)));
        // Guards the comparison above: an arrow that had not been turned must not pass as its
        // mirror image.
        QVERIFY(izquierda != chevron);
        // Closes the dialog without choosing a date, before the cleanup destroys the window it
        // belongs to.
        dialogo->reject();
    }

    void volver_data() {
        QTest::addColumn<QString>("desde");
        QTest::addColumn<QString>("destino");
        QTest::newRow("con página anterior") << "/gestion"
                                             << "/gestion";
        // Opened directly, the search has no page below it, so going back leads to the root.
        QTest::newRow("sin página anterior") << ""
                                             << "/";
    }
    void volver() {
        QFETCH(QString, desde);
        QFETCH(QString, destino);
        e_->pila->show();
        if (!desde.isEmpty()) {
            // go sets the starting page and push places the search on top of it, which gives the
            // back button a page to return to.
            e_->router->go(desde);
            e_->router->push(QString(qx::rutas::kConsultar));
        } else {
            e_->router->go(QString(qx::rutas::kConsultar));
        }
        auto *s = qobject_cast<ConsultarScreen *>(e_->paginaActual());
        QVERIFY(s);
        QTest::mouseClick(s->findChild<QAbstractButton *>(QStringLiteral("volver")),
                          Qt::LeftButton);
        // Read straight after the click, without waiting: going back changes the location at once.
        QCOMPARE(e_->router->ubicacion(), destino);
    }
};

// Provides the main() that runs the tests. The moc include must stay after the class, since it
// holds the code generated for the Q_OBJECT class defined above.
QTEST_MAIN(TestConsultarScreen)
#include "sesion/router/rutas.h"
#include "test_consultar_screen.moc"
