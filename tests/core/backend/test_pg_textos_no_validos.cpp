// Input the engines must refuse with their own error, never a library's: texts that are
// not UTF-8, texts holding NUL and numbers out of their type's range, through every shape
// of call (row values of insert, update and upsert, the filters eq, neq, in, is and ilike,
// procedure arguments). Each case runs on a real PostgreSQL 15 as PostgREST would send
// it (a JSON body through json_populate_record or json_to_record, a filter's value as a
// text parameter), the bytes written as they are into the statement psql reads, and on
// the embedded engine through its Backend calls: both give the SQLSTATE recorded here.
// Broadcasts, which no database keeps, refuse what is not UTF-8 on the embedded engine.

#include "core/backend/pg/base_quexal.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QTemporaryFile>
#include <QTest>

using qx::Json;
using qx::Query;
using namespace qxtest::pg;

namespace {

const QString BDTextos = QStringLiteral("quexal");
const std::string TKTextos = "7a000000-0000-4000-8000-000000000001";  // a ticket of A

const Json &filasTextos() {
    static const Json filas = {
        {"empresas", {{{"id", kEmpresaA}, {"nombre", "Alfa"}}}},
        {"tickets", {{{"id", TKTextos}, {"empresa_id", kEmpresaA}, {"numero", "T-1"}}}},
    };
    return filas;
}

// A JSON value whose texts may hold any bytes: written as JSON text by hand, the bytes
// that are not ASCII left as they are (nlohmann writes no invalid UTF-8).
struct Valor {
    enum Tipo { Texto, Numero, ListaDeObjeto } tipo = Texto;
    QByteArray bytes;  // the text, or the number's digits

    QByteArray json() const {
        if (tipo == Numero) return bytes;
        QByteArray t = "\"";
        for (char c : bytes) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\')
                t += '\\', t += c;
            else if (u < 0x20)
                t += QByteArray("\\u00") + QByteArray::number(u, 16).rightJustified(2, '0');
            else
                t += c;
        }
        t += '"';
        return tipo == ListaDeObjeto ? "[{\"nombre\":" + t + "}]" : t;
    }
    // The same value for the embedded engine: its texts keep the bytes as they are.
    Json comoJson() const {
        if (tipo == Numero) return Json::parse(bytes.toStdString());
        const std::string s(bytes.constData(), size_t(bytes.size()));
        return tipo == ListaDeObjeto ? Json::array({Json{{"nombre", s}}}) : Json(s);
    }
    // A text parameter of a statement: E'...' with the bytes as they are (NUL escaped).
    QByteArray literal() const {
        QByteArray t = "E'";
        for (char c : bytes) {
            if (c == '\'' || c == '\\')
                t += c, t += c;
            else if (c == '\0')
                t += "\\000";
            else
                t += c;
        }
        return t + "'";
    }
};

QByteArray cita(const QByteArray &texto) {
    QByteArray t = texto;
    t.replace('\'', "''");
    return "'" + t + "'";
}

// The body of a row with the ticket's key and `columna` = `v`.
QByteArray cuerpoFila(const QByteArray &columna, const Valor &v) {
    return "{\"id\":\"" + QByteArray::fromStdString(TKTextos) + "\",\"empresa_id\":\"" +
           QByteArray::fromStdString(kEmpresaA) + "\",\"" + columna + "\":" + v.json() + "}";
}

// The statement PostgREST's call of shape `forma` runs on PostgreSQL.
QByteArray sentenciaPg(const QString &forma, const QByteArray &columna, const Valor &v) {
    const QByteArray fila =
        "json_populate_record(NULL::public.tickets, " + cita(cuerpoFila(columna, v)) + ")";
    if (forma == "insert") return "INSERT INTO public.tickets SELECT * FROM " + fila + ";";
    if (forma == "upsert")
        return "INSERT INTO public.tickets SELECT * FROM " + fila +
               " ON CONFLICT (id) DO UPDATE SET " + columna + " = excluded." + columna + ";";
    if (forma == "update")
        return "UPDATE public.tickets t SET " + columna + " = a." + columna + " FROM " + fila +
               " a WHERE t.id = a.id;";
    if (forma == "rpc")
        return "SELECT public.consumir_numero(p_empresa_id := a.p_empresa_id, p_tipo := "
               "a.p_tipo) FROM json_to_record(" +
               cita("{\"p_empresa_id\":\"" + QByteArray::fromStdString(kEmpresaA) +
                    "\",\"p_tipo\":" + v.json() + "}") +
               ") AS a(p_empresa_id uuid, p_tipo text);";
    const QByteArray p = v.tipo == Valor::Numero ? cita(v.bytes) : v.literal();
    const QByteArray donde = forma == "eq"      ? columna + " = " + p
                             : forma == "neq"   ? columna + " <> " + p
                             : forma == "in"    ? columna + " IN (" + p + ")"
                             : forma == "ilike" ? columna + " ILIKE " + p
                                                : columna + " IS NOT DISTINCT FROM " + p;
    return "SELECT id FROM public.tickets WHERE " + donde + ";";
}

// The same call on the embedded engine; its error's SQLSTATE, or "ok".
QString llamarEmbebido(qx::SqliteBackend &b, const QString &forma, const std::string &columna,
                       const Valor &v) {
    try {
        const Json valor = v.comoJson();
        Json fila{{"id", TKTextos}, {"empresa_id", kEmpresaA}};
        fila[columna] = valor;
        Query q("tickets");
        if (forma == "insert") {
            qxtest::esperar(b.insert("tickets", fila));
        } else if (forma == "upsert") {
            qxtest::esperar(b.upsert("tickets", fila));
        } else if (forma == "update") {
            qxtest::esperar(b.update(Query("tickets").eq("id", TKTextos), Json{{columna, valor}}));
        } else if (forma == "rpc") {
            qxtest::esperar(
                b.rpc("consumir_numero", Json{{"p_empresa_id", kEmpresaA}, {"p_tipo", valor}}));
        } else if (forma == "difusion") {
            auto canal = b.channel("caja");
            qxtest::esperar(canal->sendBroadcast("aviso", Json{{"texto", valor}}));
        } else {
            if (forma == "eq") q.eq(columna, valor);
            if (forma == "neq") q.neq(columna, valor);
            if (forma == "in") q.in(columna, Json::array({valor}));
            if (forma == "is") q.is(columna, valor);
            if (forma == "ilike") q.ilike(columna, valor.get<std::string>());
            qxtest::esperar(b.select(q));
        }
        return QStringLiteral("ok");
    } catch (const qx::BackendError &e) {
        return QString::fromStdString(e.code());
    } catch (const std::exception &e) {
        return QStringLiteral("excepción ajena: ") + QString::fromUtf8(e.what());
    }
}

}  // namespace

class TestPgTextosNoValidos : public QObject {
    Q_OBJECT

    ServidorPg servidor_;
    qx::sqlite::Esquema esquema_;
    Arranque arranque_;
    // Every call here fails: one embedded backend serves them all.
    std::unique_ptr<qx::SqliteBackend> embebido_;

private Q_SLOTS:
    void initTestCase() {
        arranque_ = arrancar(servidor_, BDTextos, false, esquema_, filasTextos());
        embebido_ = std::make_unique<qx::SqliteBackend>(qxtest::opcionesEnMemoria());
        for (const auto &[tabla, filas] : filasTextos().items())
            embebido_->insertar(tabla, filas, false);
    }
    void cleanupTestCase() {
        embebido_.reset();
        servidor_.detener();
    }

    void mismoErrorEnAmbosMotores_data() {
        QTest::addColumn<QString>("forma");
        QTest::addColumn<QByteArray>("columna");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("codigo");  // PostgreSQL 15's answer, "" for the embedded only
        const QByteArray noUtf8("ab\xff", 3), largoExcesivo("\xc0\xaf", 2),
            sustituto("\xed\xa0\x80", 3), cortado("caf\xc3", 4), nul("a\0b", 3);
        const struct {
            const char *nombre;
            QByteArray bytes;
        } malos[] = {{"byte FF", noUtf8},
                     {"forma larga", largoExcesivo},
                     {"sustituto", sustituto},
                     {"cortado", cortado}};
        // Row values: a JSON body.
        for (const char *forma : {"insert", "update", "upsert"}) {
            for (const auto &m : malos) {
                QTest::addRow("%s, texto, %s", forma, m.nombre)
                    << forma << QByteArray("observaciones") << int(Valor::Texto) << m.bytes
                    << "22021";
                QTest::addRow("%s, uuid, %s", forma, m.nombre)
                    << forma << QByteArray("factura_id") << int(Valor::Texto) << m.bytes << "22021";
            }
            QTest::addRow("%s, jsonb, no UTF-8", forma)
                << forma << QByteArray("lineas") << int(Valor::ListaDeObjeto) << noUtf8 << "22021";
            QTest::addRow("%s, fecha, no UTF-8", forma)
                << forma << QByteArray("fecha_hora") << int(Valor::Texto) << noUtf8 << "22021";
            QTest::addRow("%s, texto, NUL", forma)
                << forma << QByteArray("observaciones") << int(Valor::Texto) << nul << "22P05";
            QTest::addRow("%s, jsonb, NUL", forma)
                << forma << QByteArray("lineas") << int(Valor::ListaDeObjeto) << nul << "22P05";
            QTest::addRow("%s, entero, fuera de rango", forma)
                << forma << QByteArray("numero_correlativo") << int(Valor::Numero)
                << QByteArray("99999999999") << "22003";
            QTest::addRow("%s, entero, texto", forma)
                << forma << QByteArray("numero_correlativo") << int(Valor::Texto)
                << QByteArray("doce") << "22P02";
        }
        // Filters: a text parameter.
        for (const char *forma : {"eq", "neq", "in", "is", "ilike"}) {
            for (const auto &m : malos)
                QTest::addRow("%s, %s", forma, m.nombre) << forma << QByteArray("observaciones")
                                                         << int(Valor::Texto) << m.bytes << "22021";
            QTest::addRow("%s, NUL", forma)
                << forma << QByteArray("observaciones") << int(Valor::Texto) << nul << "22021";
        }
        for (const char *forma : {"eq", "neq", "in"}) {
            QTest::addRow("%s, uuid no UTF-8", forma)
                << forma << QByteArray("factura_id") << int(Valor::Texto) << noUtf8 << "22021";
            QTest::addRow("%s, entero fuera de rango", forma)
                << forma << QByteArray("numero_correlativo") << int(Valor::Texto)
                << QByteArray("99999999999") << "22003";
            QTest::addRow("%s, entero texto", forma)
                << forma << QByteArray("numero_correlativo") << int(Valor::Texto)
                << QByteArray("doce") << "22P02";
        }
        // A procedure's arguments: a JSON body.
        for (const auto &m : malos)
            QTest::addRow("rpc, %s", m.nombre)
                << "rpc" << QByteArray("p_tipo") << int(Valor::Texto) << m.bytes << "22021";
        QTest::addRow("rpc, NUL") << "rpc" << QByteArray("p_tipo") << int(Valor::Texto) << nul
                                  << "22P05";
    }
    void mismoErrorEnAmbosMotores() {
        QFETCH(QString, forma);
        QFETCH(QByteArray, columna);
        QFETCH(int, tipo);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, codigo);
        const Valor v{Valor::Tipo(tipo), bytes};

        QCOMPARE(llamarEmbebido(*embebido_, forma, columna.toStdString(), v), codigo);

        QXTEST_PG_COMPROBAR_ARRANQUE(arranque_);
        QTemporaryFile archivo;
        QVERIFY(archivo.open());
        archivo.write("\\set VERBOSITY verbose\n" + sentenciaPg(forma, columna, v) + "\n");
        archivo.close();
        const Resultado r = servidor_.ejecutarArchivo(BDTextos, archivo.fileName());
        QVERIFY2(!r.ok, qPrintable(r.describir()));
        QVERIFY2(r.codigo == codigo, qPrintable(r.describir()));
    }

    // Broadcasts reach no database: what is not UTF-8 is refused with the engine's error;
    // a NUL is valid JSON and goes.
    void difusiones_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("codigo");
        QTest::newRow("no UTF-8") << QByteArray("ab\xff", 3) << "22021";
        QTest::newRow("cortado") << QByteArray("caf\xc3", 4) << "22021";
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << "ok";
        QTest::newRow("válido") << QByteArray("café") << "ok";
    }
    void difusiones() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, codigo);
        qx::SqliteBackend b(qxtest::opcionesEnMemoria());
        QCOMPARE(llamarEmbebido(b, "difusion", "", Valor{Valor::Texto, bytes}), codigo);
    }
};

QTEST_GUILESS_MAIN(TestPgTextosNoValidos)
#include "test_pg_textos_no_validos.moc"
