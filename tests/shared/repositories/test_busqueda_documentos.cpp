// The document search of DocumentoRepository: rows to items, the user's text escaped
// for the backend, local-day bounds sent as UTC, one query per searched column merged
// into one list, and only the repository's company.

#include "support/dos_empresas.h"

#include "core/backend/supabase/postgrest.h"
#include "shared/repositories/documento_repository.h"

#include <QTest>

#include <time.h>

using namespace qx;
using namespace qxtest;

namespace {

// The date is passed as UTC text ending in Z, like the bounds of the search. Each call makes a new
// id, so rows with equal texts stay separate documents.
Json documento(const std::string &empresa, const char *numero, const char *cliente,
               const char *fecha) {
    return Json{{"id", nuevoUuid()}, {"empresa_id", empresa},     {"tipo", "factura"},
                {"numero", numero},  {"cliente_nombre", cliente}, {"fecha", fecha},
                {"total", 10.0}};
}

// Keeps the order of the items, so comparing the list checks the sorting as well as the matches.
QStringList numeros(const std::vector<DocItem> &items) {
    QStringList l;
    for (const auto &i : items) l << i.numero;
    return l;
}

}  // namespace

class TestBusquedaDocumentos : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected bounds and the day filters below are worked out for Madrid, so the zone is
    // fixed before any test runs. tzset() makes the C library read the changed TZ; without both,
    // the results would depend on the machine.
    void initTestCase() {
        qputenv("TZ", "Europe/Madrid");
        tzset();
    }

    void filasIlegibles_data() {
        QTest::addColumn<QString>("fila");
        QTest::newRow("sin id") << "{\"fecha\":\"2026-05-10T10:00:00Z\"}";
        QTest::newRow("sin fecha") << "{\"id\":\"x\"}";
        // The id is present here, so the unreadable date alone has to make the conversion throw.
        QTest::newRow("fecha ilegible") << "{\"id\":\"x\",\"fecha\":\"ayer\"}";
    }
    void filasIlegibles() {
        QFETCH(QString, fila);
        // Parsed outside the checks below: a mistake in the JSON text would otherwise throw too
        // and pass for the expected exception.
        const Json j = Json::parse(fila.toStdString());
        QVERIFY_THROWS_EXCEPTION(std::exception, consulta::itemDeDocumento(j));
        QVERIFY_THROWS_EXCEPTION(std::exception, consulta::itemDePresupuesto(j));
    }

    // The user's text can't widen the match nor break the REST filter.
    void patron_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("patron");
        QTest::addColumn<QString>("rest");
        QTest::newRow("llano") << "garcía"
                               << "%garcía%"
                               << "ilike.*garcía*";
        // The inner percent is escaped and the outer two stay wildcards. The REST form writes each
        // percent as an asterisk and keeps the backslash, so the typed one is still literal.
        QTest::newRow("por ciento") << "50%"
                                    << "%50\\%%"
                                    << "ilike.*50\\**";
        QTest::newRow("subrayado") << "a_b"
                                   << "%a\\_b%"
                                   << "ilike.*a\\_b*";
        QTest::newRow("barra invertida") << "a\\b"
                                         << "%a\\\\b%"
                                         << "ilike.*a\\\\b*";
        // An asterisk would be read as a wildcard in the REST filter, so the pattern carries the
        // one-character wildcard in its place, which still matches the typed text.
        QTest::newRow("asterisco") << "a*b"
                                   << "%a_b%"
                                   << "ilike.*a_b*";
        QTest::newRow("coma y paréntesis") << "(norte),s.l."
                                           << "%(norte),s.l.%"
                                           << "ilike.*(norte),s.l.*";
    }
    void patron() {
        QFETCH(QString, texto);
        QFETCH(QString, patron);
        // The same pattern feeds the filter below, so the REST text is checked on what the search
        // helper really builds.
        const std::string p = consulta::patronContiene(texto);
        QCOMPARE(QString::fromStdString(p), patron);
        Filter f{"cliente_nombre", FilterOp::Ilike, p};
        QTEST(QString::fromStdString(supabase::valorFiltro(f)), "rest");
    }

    void limitesDeDia_data() {
        QTest::addColumn<QDate>("dia");
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QString>("fin");
        // Madrid is at UTC+2, so the day starts at 22:00 UTC of the day before and ends on its
        // last millisecond.
        QTest::newRow("verano") << QDate(2026, 5, 31) << "2026-05-30T22:00:00.000Z"
                                << "2026-05-31T21:59:59.999Z";
        QTest::newRow("invierno") << QDate(2026, 1, 15) << "2026-01-14T23:00:00.000Z"
                                  << "2026-01-15T22:59:59.999Z";
        // This day lasts 23 hours: it starts at UTC+1 and ends at UTC+2, so adding 24 hours to the
        // start would overshoot the end.
        QTest::newRow("cambio de hora") << QDate(2026, 3, 29) << "2026-03-28T23:00:00.000Z"
                                        << "2026-03-29T21:59:59.999Z";
    }
    void limitesDeDia() {
        QFETCH(QDate, dia);
        QTEST(QString::fromStdString(consulta::inicioDia(dia)), "inicio");
        QTEST(QString::fromStdString(consulta::finDia(dia)), "fin");
    }

    // One search of the repository: the company's rows only, newest first, the text
    // found in the client or the number (one query each, merged), and the local days
    // of the date filters.
    void buscar_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QDate>("desde");
        QTest::addColumn<QDate>("hasta");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("sin filtros") << "" << QDate() << QDate() << QStringList{"F3", "F2", "F1"};
        // F3 matches by its client and F2 by its number, so both column queries must contribute.
        // F2-B matches in both columns but belongs to the other company.
        QTest::newRow("por cliente o por número")
            << "2" << QDate() << QDate() << QStringList{"F3", "F2"};
        QTest::newRow("por cliente, sin mayúsculas")
            << "garcía" << QDate() << QDate() << QStringList{"F1"};
        // The day runs from 22:00 UTC on 31 May, so F2, at 22:30 UTC, falls inside it.
        QTest::newRow("día local: 00:30 del 1 de junio es de junio")
            << "" << QDate(2026, 6, 1) << QDate(2026, 6, 1) << QStringList{"F2"};
        // The bound is 21:59:59.999 UTC, half an hour before F2.
        QTest::newRow("hasta el 31 de mayo")
            << "" << QDate() << QDate(2026, 5, 31) << QStringList{"F1"};
    }
    void buscar() {
        QFETCH(QString, texto);
        QFETCH(QDate, desde);
        QFETCH(QDate, hasta);
        QFETCH(QStringList, esperado);
        DosEmpresas d;
        esperar(d.backend.insert("documentos",
                                 documento(d.a, "F1", "García", "2026-05-31T12:00:00.000Z")));
        // 00:30 of 1 June in Madrid is still 31 May in UTC.
        esperar(d.backend.insert("documentos",
                                 documento(d.a, "F2", "Luis", "2026-05-31T22:30:00.000Z")));
        esperar(d.backend.insert(
            "documentos", documento(d.a, "F3", "Bar 2 Hermanos", "2026-06-02T10:00:00.000Z")));
        esperar(d.backend.insert("documentos",
                                 documento(d.b, "F2-B", "García 2", "2026-06-01T10:00:00.000Z")));
        DocumentoRepository r(d.backend, d.a);
        consulta::Filtros f;
        f.texto = texto;
        // An invalid date in the table means no bound on that side, so the filter stays unset.
        if (desde.isValid()) f.desde = desde;
        if (hasta.isValid()) f.hasta = hasta;
        QCOMPARE(numeros(esperar(r.buscar(f))), esperado);
    }
};

QTEST_GUILESS_MAIN(TestBusquedaDocumentos)
#include "test_busqueda_documentos.moc"
