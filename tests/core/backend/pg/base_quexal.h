#pragma once
// A database of the test server made as a Supabase project has it (the stand-in of
// supabase_minimo.sql, optionally storage_minimo.sql) with Quexal's migrations applied,
// plus the helpers the PostgreSQL tests share: rows written from JSON and RPCs called
// the way PostgREST calls them.

#include "core/backend/backend.h"
#include "core/backend/pg/servidor_pg.h"
#include "core/backend/sqlite/esquema.h"
#include "support/soporte.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

namespace qxtest::pg {

// The two companies the tests seed, and the first account of each.
inline const std::string kEmpresaA = "aaaaaaaa-0000-4000-8000-00000000000a";
inline const std::string kEmpresaB = "bbbbbbbb-0000-4000-8000-00000000000b";
inline const std::string kCuentaA = "0a000000-0000-4000-8000-0000000000a1";
inline const std::string kCuentaB = "0b000000-0000-4000-8000-0000000000b1";

inline QString qs(const std::string &s) { return QString::fromStdString(s); }

// The rows a database starts from: company A ("Alfa") with Ana's account, and company B
// ("Beta") with `conEmpresaB`; a test adds its own tables after them.
inline qx::Json filasEmpresas(bool conEmpresaB = false) {
    qx::Json empresas = {{{"id", kEmpresaA}, {"nombre", "Alfa"}}};
    if (conEmpresaB) empresas.push_back({{"id", kEmpresaB}, {"nombre", "Beta"}});
    return {{"empresas", empresas},
            {"empleados", {{{"id", kCuentaA}, {"empresa_id", kEmpresaA}, {"nombre", "Ana"}}}}};
}

inline QString archivoPrueba(const char *nombre) {
    return QStringLiteral(QUEXAL_SOURCE_DIR "/tests/core/backend/pg/") + QLatin1String(nombre);
}
// The runner that applies schema.sql and the migrations, as on a real project.
inline QString guionAplicar() {
    return QStringLiteral(QUEXAL_SOURCE_DIR "/backend/supabase/aplicar.sh");
}
inline QString carpetaMigraciones() {
    return QStringLiteral(QUEXAL_SOURCE_DIR "/backend/supabase/migrations");
}

// Creates database `bd` as a new Supabase project (with or without storage), runs
// `antes` on it, and applies the migrations; returns the error, or empty.
inline QString prepararBase(const ServidorPg &s, const QString &bd, bool conStorage,
                            const QString &antes = {}) {
    auto r = s.ejecutar(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE :\"bd\";"),
                        Sesion::propietario(), {{QStringLiteral("bd"), bd}});
    if (!r.ok) return QStringLiteral("CREATE DATABASE: ") + r.errores;
    QStringList archivos{archivoPrueba("supabase_minimo.sql")};
    if (conStorage) archivos << archivoPrueba("storage_minimo.sql");
    for (const QString &a : archivos) {
        r = s.ejecutarArchivo(bd, a);
        if (!r.ok) return a + QStringLiteral(": ") + r.errores;
    }
    if (!antes.isEmpty()) {
        r = s.ejecutar(bd, antes);
        if (!r.ok) return QStringLiteral("preparación: ") + r.errores;
    }
    r = s.ejecutarGuionShell(guionAplicar(), bd);
    if (!r.ok) return guionAplicar() + QStringLiteral(": ") + r.errores;
    return {};
}

// An identifier already checked against the schema, quoted for PostgreSQL.
inline QString identificador(const std::string &nombre) {
    return QLatin1Char('"') +
           QString::fromStdString(nombre).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// The statement that inserts `filas` (objects with the same keys) into `tabla`; the
// rows travel as the JSON value of psql variable `variable`, added to `vars`. The table
// and the columns must be the schema's. Empty (and `error` set) when they are not.
inline QString sqlInsertarFilas(const qx::sqlite::Esquema &esquema, const std::string &tabla,
                                const qx::Json &filas, const QString &variable, Variables &vars,
                                QString &error) {
    const qx::sqlite::Tabla *t = esquema.tabla(tabla);
    if (!t || !filas.is_array() || filas.empty() || !filas.front().is_object()) {
        error = QStringLiteral("tabla o filas no válidas: ") + QString::fromStdString(tabla);
        return {};
    }
    QStringList columnas;
    for (const auto &[clave, valor] : filas.front().items()) {
        if (!t->columna(clave)) {
            error = QStringLiteral("columna desconocida ") + QString::fromStdString(clave);
            return {};
        }
        columnas << identificador(clave);
    }
    vars.insert(variable, QString::fromStdString(filas.dump()));
    return QStringLiteral("INSERT INTO public.%1 (%2) SELECT %2 FROM "
                          "json_populate_recordset(NULL::public.%1, :'%3');\n")
        .arg(identificador(tabla), columnas.join(QStringLiteral(", ")), variable);
}

// Inserts `filas` into `tabla` as `sesion`.
inline Resultado insertarFilas(const ServidorPg &s, const QString &bd,
                               const qx::sqlite::Esquema &esquema, const std::string &tabla,
                               const qx::Json &filas, const Sesion &sesion) {
    Variables vars;
    QString error;
    const QString sql =
        sqlInsertarFilas(esquema, tabla, filas, QStringLiteral("filas"), vars, error);
    if (sql.isEmpty()) return {false, {}, QStringLiteral("prueba"), error, error};
    return s.ejecutar(bd, sql, sesion, vars);
}

// The JSON value that `sql` (one statement answering one JSON value) gives as the
// owner; throws with psql's error when it fails.
inline qx::Json consultarJson(const ServidorPg &s, const QString &bd, const QString &sql) {
    const Resultado r = s.ejecutar(bd, sql);
    if (!r.ok) throw std::runtime_error(r.describir().toStdString());
    return qx::Json::parse(r.valor().toStdString());
}

// What a test case does before its first test: starts the test server, prepares
// database `bd` (see prepararBase), loads the app's schema into `esquema` and inserts
// `filas` ({"tabla": [rows], ...}) as the owner. `omitir` says this machine has no
// PostgreSQL to run on (the case is skipped, with `error` as the reason); otherwise
// `error` is what failed, or empty.
struct Arranque {
    bool omitir = false;
    QString error;
};
inline Arranque arrancar(ServidorPg &s, const QString &bd, bool conStorage,
                         qx::sqlite::Esquema &esquema, const qx::Json &filas = qx::Json::object()) {
    const QString motivo = ServidorPg::motivoParaNoPoder();
    if (!motivo.isEmpty()) return {true, QStringLiteral("Sin PostgreSQL para probar: ") + motivo};
    QString error;
    if (!s.iniciar(error)) return {false, error};
    error = prepararBase(s, bd, conStorage);
    if (!error.isEmpty()) return {false, error};
    esquema = qx::sqlite::Esquema::desdeArchivo(qxtest::archivoEsquema().toStdString());
    for (const auto &[tabla, f] : filas.items()) {
        const auto r = insertarFilas(s, bd, esquema, tabla, f, Sesion::propietario());
        if (!r.ok) return {false, r.describir()};
    }
    return {};
}

// Skips the running test case, or fails it, as `arranque` says; usable only in a test slot.
#define QXTEST_PG_COMPROBAR_ARRANQUE(arranque)                                                     \
    do {                                                                                           \
        const auto &a_ = (arranque);                                                               \
        if (a_.omitir) QSKIP(qPrintable(a_.error));                                                \
        QVERIFY2(a_.error.isEmpty(), qPrintable(a_.error));                                        \
    } while (false)

// Calls a function of public as PostgREST does for POST /rpc/<nombre> with a JSON body:
// the body's keys name the arguments, each converted to the argument's type by
// json_to_record, and the answer comes back as JSON. A key that is not an argument of
// the function, or an unknown function, is PGRST202 as PostgREST answers.
class LlamadasRpc {
public:
    LlamadasRpc(const ServidorPg &s, QString bd) : s_(s), bd_(std::move(bd)) {}

    struct Respuesta {
        qx::Json valores = qx::Json::array();  // one per call, until the first error
        QString codigo;                        // that error, or empty
        QString mensaje;
    };

    // The statement of one call; its body travels as variable `variable`, added to
    // `vars`. Empty, with `codigo` set to PostgREST's PGRST202, for an unknown function
    // or argument.
    QString sentencia(const std::string &nombre, const qx::Json &cuerpo, const QString &variable,
                      Variables &vars, QString &codigo) {
        const auto &args = argumentos(nombre);
        if (args.empty()) {
            codigo = QStringLiteral("PGRST202");
            return {};
        }
        QStringList pasados, columnas;
        if (cuerpo.is_object()) {
            for (const auto &[clave, valor] : cuerpo.items()) {
                auto it = args.find(clave);
                if (it == args.end()) {
                    codigo = QStringLiteral("PGRST202");
                    return {};
                }
                pasados << QStringLiteral("%1 := a.%1").arg(identificador(clave));
                columnas << identificador(clave) + QLatin1Char(' ') + it->second;
            }
        }
        QString sql = QStringLiteral("SELECT to_json(public.%1(%2))")
                          .arg(identificador(nombre), pasados.join(QStringLiteral(", ")));
        if (!columnas.isEmpty()) {
            sql += QStringLiteral(" FROM json_to_record(:'%1'::json) AS a(%2)")
                       .arg(variable, columnas.join(QStringLiteral(", ")));
            vars.insert(variable, QString::fromStdString(cuerpo.dump()));
        }
        return sql + QStringLiteral(";\n");
    }

    // `veces` calls one after the other in one session, each its own transaction.
    Respuesta llamar(const std::string &nombre, const qx::Json &cuerpo, const Sesion &sesion,
                     int veces = 1) {
        Respuesta out;
        Variables vars;
        const QString sql = sentencia(nombre, cuerpo, QStringLiteral("cuerpo"), vars, out.codigo);
        if (sql.isEmpty()) {
            out.mensaje = QStringLiteral("función o argumento desconocido");
            return out;
        }
        const auto r = s_.ejecutar(bd_, sql.repeated(veces), sesion, vars);
        // Each call answers one line; a null answer is an empty line.
        QStringList lineas = r.salida.split(QLatin1Char('\n'));
        if (!lineas.isEmpty() && lineas.back().isEmpty()) lineas.removeLast();
        for (const QString &l : lineas)
            out.valores.push_back(l.isEmpty() ? qx::Json(nullptr)
                                              : qx::Json::parse(l.toStdString()));
        out.codigo = r.codigo;
        out.mensaje = r.mensaje;
        return out;
    }

private:
    // Argument name -> type, as the catalogue has them.
    const std::map<std::string, QString> &argumentos(const std::string &nombre) {
        auto it = cache_.find(nombre);
        if (it != cache_.end()) return it->second;
        auto &args = cache_[nombre];
        const auto r = s_.ejecutar(
            bd_,
            QStringLiteral("SELECT a.nombre, format_type(a.tipo, NULL) FROM pg_proc p"
                           " JOIN pg_namespace n ON n.oid = p.pronamespace,"
                           " unnest(p.proargnames, p.proargtypes::oid[]) AS a(nombre, tipo)"
                           " WHERE n.nspname = 'public' AND p.proname = :'fn';"),
            Sesion::propietario(), {{QStringLiteral("fn"), QString::fromStdString(nombre)}});
        for (const QString &l : r.lineas()) {
            const auto partes = l.split(QLatin1Char('|'));
            if (partes.size() == 2) args[partes[0].toStdString()] = partes[1];
        }
        return args;
    }

    const ServidorPg &s_;
    QString bd_;
    std::map<std::string, std::map<std::string, QString>> cache_;
};

// What a test case of the procedures on both engines holds: the test server, the app's
// schema, and the RPC caller on its database, from iniciar() (checked in initTestCase with
// QXTEST_PG_COMPROBAR_ARRANQUE) to detener() (in cleanupTestCase).
class PruebaConLlamadas {
protected:
    Arranque iniciar(const QString &bd, bool conStorage, const qx::Json &filas) {
        Arranque a = arrancar(servidor_, bd, conStorage, esquema_, filas);
        if (!a.omitir && a.error.isEmpty()) rpc_ = std::make_unique<LlamadasRpc>(servidor_, bd);
        return a;
    }
    void detener() {
        rpc_.reset();
        servidor_.detener();
    }

    ServidorPg servidor_;
    qx::sqlite::Esquema esquema_;
    std::unique_ptr<LlamadasRpc> rpc_;
};

// The id of row `i` of a parity test's data: ids out of insertion order, so that a list
// ordered by id instead of by the order the procedure promises would show.
inline std::string idDesordenado(int i) {
    char b[40];
    std::snprintf(b, sizeof b, "%08x-0000-4000-8000-%012x", 0x10000000 + (i * 7919) % 4096, i);
    return b;
}

}  // namespace qxtest::pg
