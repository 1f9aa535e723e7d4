// The workshop's notes and photo lists edited on the backend, alike on both engines: the
// hosted database's editar_listas_taller (PostgreSQL 15, as a company's account) and the
// embedded engine's leave the same notes and photos for each case; another company's
// record and an unknown table are refused by both.

#include "core/backend/pg/base_quexal.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QTest>

using qx::Json;
using namespace qxtest::pg;

namespace {

// Each case drives two implementations of editar_listas_taller and compares the reparaciones row
// they leave. The PostgreSQL server is started once and shared by the cases, so igualEnAmbos
// empties the table there before it inserts its own row; the embedded side is a new in-memory
// backend each time. Both are checked against the expected columns of the data row, not against
// each other. In those columns "~" stands for NULL or an argument not given, which keeps the empty
// string free as a value of its own.
const QString BDPgListasTaller = QStringLiteral("quexal");
const std::string RPPgListasTaller = "9a000000-0000-4000-8000-000000000001";
// The address of a photo of company A's folder.
QString fotoPgListasTaller(const char *nombre) {
    // The path is the company's id, then "/r/", then the name: "a" ends in "/r/a.jpg" under the
    // folder of kEmpresaA. The name is read as Latin-1, so plain letters are expected.
    return QStringLiteral("https://p.supabase.co/storage/v1/object/public/reparaciones/") +
           qs(kEmpresaA) + QStringLiteral("/r/") + QLatin1String(nombre) + QStringLiteral(".jpg");
}

// A SQL literal of a text, or NULL.
QString literalPgListasTaller(const QString &t, bool nulo) {
    // NULL has to go out without quotes; quoted, it would be the four-letter text.
    if (nulo) return QStringLiteral("NULL");
    // replace edits in place and t is const, so the escaping works on a copy.
    QString e = t;
    e.replace('\'', QStringLiteral("''"));
    // The E prefix makes PostgreSQL read backslash-n as a line break, so a note of several lines
    // travels as one line of SQL. A quote was already doubled above: it's becomes E'it''s'.
    return QStringLiteral("E'") + e.replace('\n', QStringLiteral("\\n")) + QStringLiteral("'");
}

}  // namespace

// Qt Test calls initTestCase before the first case and cleanupTestCase after the last, so the
// server member outlives every data row in between.
class TestPgListasTaller : public QObject {
    Q_OBJECT

    ServidorPg servidor_;
    qx::sqlite::Esquema esquema_;

private Q_SLOTS:
    void initTestCase() {
        const Json filas = filasEmpresas();
        QXTEST_PG_COMPROBAR_ARRANQUE(arrancar(servidor_, BDPgListasTaller, false, esquema_, filas));
    }
    void cleanupTestCase() { servidor_.detener(); }

    // Qt Test runs igualEnAmbos once for each row. The first two columns are the stored state, the
    // next three the arguments of the call, and the last two what must remain.
    void igualEnAmbos_data() {
        QTest::addColumn<QString>("notas");   // "~": none
        QTest::addColumn<QString>("fotos");   // JSON
        QTest::addColumn<QString>("nota");    // "~": none
        QTest::addColumn<QString>("anadir");  // JSON or "~"
        QTest::addColumn<QString>("quitar");  // "~": none
        QTest::addColumn<QString>("notasFinal");
        QTest::addColumn<QString>("fotosFinal");
        // Notes that were NULL become the new note alone, with no blank line before it.
        QTest::newRow("primera nota") << "~"
                                      << "[]"
                                      << "--- A ---\nuno"
                                      << "~"
                                      << "~"
                                      << "--- A ---\nuno"
                                      << "[]";
        // A later note goes after the stored one with an empty line between them: "uno", two line
        // breaks, then "--- B ---".
        QTest::newRow("nota tras otra") << "--- A ---\nuno"
                                        << "[]"
                                        << "--- B ---\ndos"
                                        << "~"
                                        << "~"
                                        << "--- A ---\nuno\n\n--- B ---\ndos"
                                        << "[]";
        // Empty text counts as no notes, like the NULL of the first row, so "x" gets no separator
        // either.
        QTest::newRow("notas vacías") << ""
                                      << "[]"
                                      << "x"
                                      << "~"
                                      << "~"
                                      << "x"
                                      << "[]";
        // An empty note is really sent, unlike "~", and must leave "n" as it was, without trailing
        // line breaks.
        QTest::newRow("sin nota") << "n"
                                  << "[\"a\"]"
                                  << ""
                                  << "~"
                                  << "~"
                                  << "n"
                                  << "[\"a\"]";
        // New photos go behind the stored ones in the order given, and notes that were NULL stay
        // NULL instead of turning into empty text.
        QTest::newRow("añadir fotos") << "~"
                                      << "[\"a\"]"
                                      << "~"
                                      << "[\"b\",\"c\"]"
                                      << "~"
                                      << "~"
                                      << "[\"a\",\"b\",\"c\"]";
        // Removing takes out every occurrence: a, b, a without a leaves only b.
        QTest::newRow("quitar repetida") << "~"
                                         << "[\"a\",\"b\",\"a\"]"
                                         << "~"
                                         << "~"
                                         << "a"
                                         << "~"
                                         << "[\"b\"]";
        // One call may do both: b goes, a keeps its place and c comes last.
        QTest::newRow("quitar y añadir") << "~"
                                         << "[\"a\",\"b\"]"
                                         << "~"
                                         << "[\"c\"]"
                                         << "b"
                                         << "~"
                                         << "[\"a\",\"c\"]";
    }
    void igualEnAmbos() {
        QFETCH(QString, notas);
        QFETCH(QString, fotos);
        QFETCH(QString, nota);
        QFETCH(QString, anadir);
        QFETCH(QString, quitar);
        QFETCH(QString, notasFinal);
        QFETCH(QString, fotosFinal);
        // The rows name the photos "a", "b", "c": each stands for a file of the company's
        // folder, as the hosted database takes only those.
        for (QString *t : {&fotos, &anadir, &fotosFinal})
            for (const char *f : {"a", "b", "c"})
                t->replace(QStringLiteral("\"%1\"").arg(QLatin1String(f)),
                           QLatin1Char('"') + fotoPgListasTaller(f) + QLatin1Char('"'));
        // The loop above finds the names by their JSON quotes. quitar is a bare name without
        // quotes, so it is expanded here, and "~" must stay as it is because it is compared again
        // below.
        if (quitar != QLatin1String("~"))
            quitar = fotoPgListasTaller(quitar.toLatin1().constData());
        const bool sinNotas = notas == QLatin1String("~");
        // Emptying the table first leaves exactly one row, which is why the SELECT further down
        // needs no WHERE.
        auto r = servidor_.ejecutar(
            BDPgListasTaller,
            QStringLiteral("DELETE FROM reparaciones; INSERT INTO reparaciones (id, empresa_id, "
                           "notas, fotos) VALUES ('%1', '%2', %3, '%4'::jsonb);")
                .arg(qs(RPPgListasTaller), qs(kEmpresaA), literalPgListasTaller(notas, sinNotas),
                     fotos));
        QVERIFY2(r.ok, qPrintable(r.describir()));
        // Runs as an account of company A. Arguments not given are passed as explicit NULL here,
        // while the embedded call below leaves their keys out; both must mean no change.
        r = servidor_.ejecutar(
            BDPgListasTaller,
            QStringLiteral("SELECT public.editar_listas_taller(p_empresa_id => '%1', p_tabla => "
                           "'reparaciones', p_id => '%2', p_nota => %3, p_fotos_anadir => %4, "
                           "p_foto_quitar => %5);")
                .arg(qs(kEmpresaA), qs(RPPgListasTaller),
                     literalPgListasTaller(nota, nota == QLatin1String("~")),
                     anadir == QLatin1String("~") ? QStringLiteral("NULL")
                                                  : "'" + anadir + "'::jsonb",
                     literalPgListasTaller(quitar, quitar == QLatin1String("~"))),
            Sesion::cuenta(qs(kCuentaA)));
        QVERIFY2(r.ok, qPrintable(r.describir()));
        // coalesce prints NULL as "~", the mark notasFinal uses, so it cannot be confused with
        // empty notes.
        r = servidor_.ejecutar(BDPgListasTaller,
                               QStringLiteral("SELECT coalesce(notas, '~'), fotos::text FROM "
                                              "reparaciones;"));
        QVERIFY2(r.ok, qPrintable(r.describir()));
        // The lists are compared as parsed JSON because the text of a jsonb value has its own
        // spacing, such as a space after each comma.
        const Json fotosEsperadas = Json::parse(fotosFinal.toStdString());
        const QString pg = r.salida.trimmed();
        // The two columns come separated by "|". Cutting at the last one keeps any "|" inside the
        // notes, as the photo addresses contain none: "~|[]" splits into "~" and "[]".
        const int corte = pg.lastIndexOf('|');
        QCOMPARE(pg.left(corte), notasFinal);
        QCOMPARE(Json::parse(pg.mid(corte + 1).toStdString()), fotosEsperadas);

        // A new backend for each case holds a single record, so at(0) below can only be the one
        // edited.
        qx::SqliteBackend sqlite(qxtest::opcionesEnMemoria());
        sqlite.insertar("empresas", Json{{"id", kEmpresaA}, {"nombre", "Alfa"}}, false);
        Json fila{{"id", RPPgListasTaller}, {"empresa_id", kEmpresaA}};
        fila["notas"] = sinNotas ? Json(nullptr) : Json(notas.toStdString());
        fila["fotos"] = Json::parse(fotos.toStdString());
        sqlite.insertar("reparaciones", fila, false);
        Json p{
            {"p_empresa_id", kEmpresaA}, {"p_tabla", "reparaciones"}, {"p_id", RPPgListasTaller}};
        // Only "~" leaves the key out; an empty note is still sent, which the row "sin nota"
        // depends on.
        if (nota != QLatin1String("~")) p["p_nota"] = nota.toStdString();
        if (anadir != QLatin1String("~")) p["p_fotos_anadir"] = Json::parse(anadir.toStdString());
        if (quitar != QLatin1String("~")) p["p_foto_quitar"] = quitar.toStdString();
        const Json respuesta = qxtest::esperar(sqlite.rpc("editar_listas_taller", p));
        const Json guardada = sqlite.seleccionar(qx::Query("reparaciones")).at(0);
        const Json n = guardada.at("notas");
        // A null holds no string to read, so it is turned into "~" before get is reached.
        QCOMPARE(n.is_null() ? QStringLiteral("~") : QString::fromStdString(n.get<std::string>()),
                 notasFinal);
        QCOMPARE(guardada.at("fotos"), fotosEsperadas);
        // The answer of the call must carry the final photos too, not just the stored row.
        QCOMPARE(respuesta.at("fotos"), fotosEsperadas);
    }

    // Another company's record: refused by the hosted database, answered with nothing by
    // the embedded one; an unknown table is refused by both with 22023.
    void rechazos() {
        // The account and the record belong to A but the call names B, so the refusal has to come
        // from the company. 42501 is PostgreSQL's insufficient_privilege.
        auto r = servidor_.ejecutar(BDPgListasTaller,
                                    qs("SELECT public.editar_listas_taller(p_empresa_id => '" +
                                       kEmpresaB + "', p_tabla => 'reparaciones', p_id => '" +
                                       RPPgListasTaller + "', p_nota => 'x');"),
                                    Sesion::cuenta(qs(kCuentaA)));
        QVERIFY(!r.ok);
        QCOMPARE(r.codigo, QStringLiteral("42501"));
        // The company is now the account's own, which leaves the table name as the reason for the
        // refusal.
        r = servidor_.ejecutar(BDPgListasTaller,
                               qs("SELECT public.editar_listas_taller(p_empresa_id => '" +
                                  kEmpresaA + "', p_tabla => 'documentos', p_id => '" +
                                  RPPgListasTaller + "', p_nota => 'x');"),
                               Sesion::cuenta(qs(kCuentaA)));
        QCOMPARE(r.codigo, QStringLiteral("22023"));
        // Both companies exist here, so an empty answer is not due to B being absent.
        qx::SqliteBackend sqlite(qxtest::opcionesEnMemoria());
        sqlite.insertar("empresas", Json{{"id", kEmpresaA}}, false);
        sqlite.insertar("empresas", Json{{"id", kEmpresaB}}, false);
        sqlite.insertar("reparaciones", Json{{"id", RPPgListasTaller}, {"empresa_id", kEmpresaA}},
                        false);
        const Json nada =
            qxtest::esperar(sqlite.rpc("editar_listas_taller", Json{{"p_empresa_id", kEmpresaB},
                                                                    {"p_tabla", "reparaciones"},
                                                                    {"p_id", RPPgListasTaller},
                                                                    {"p_nota", "x"}}));
        QVERIFY(nada.is_null() || nada.empty());
        // An empty answer alone would not show that nothing was written; the note must still be
        // null.
        QVERIFY(sqlite.seleccionar(qx::Query("reparaciones")).at(0).at("notas").is_null());
        // Stays empty if nothing is thrown, and the comparison below then fails.
        QString codigo;
        try {
            qxtest::esperar(sqlite.rpc("editar_listas_taller", Json{{"p_empresa_id", kEmpresaA},
                                                                    {"p_tabla", "documentos"},
                                                                    {"p_id", RPPgListasTaller}}));
        } catch (const qx::BackendError &e) {
            codigo = QString::fromStdString(e.code());
        }
        QCOMPARE(codigo, QStringLiteral("22023"));
    }
};

// Supplies main with an application object but no GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestPgListasTaller)
#include "test_pg_listas_taller.moc"
