// The VeriFactu RPCs of the embedded backend, with the same contracts as the hosted
// engine's (backend/supabase/migrations):
//   obtener_huella_anterior(p_empresa_id)  the latest record of the company's chain
//   get_verifactu_certs(p_empresa_id)      the company's client certificate and key
// Each runs inside the RPC's immediate transaction.
//
// The chain itself grows by triggers on documentos and tickets, as in the hosted
// engine: writing a fingerprint into a row writes the row's link in the same
// statement, and a second record after the same fingerprint fails on the unique key
// verifactu_cadena (empresa_id, huella_anterior), undoing the row's write with it.
// Once a row has its fingerprint it is a tax record: other triggers refuse deleting it
// and changing what the record covers (55000), as the hosted engine's do.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_db.h"
#include "core/backend/sqlite/sqlite_rpc.h"
#include "core/backend/sqlite/sqlite_rpc_parametros.h"

namespace qx::sqlite {

namespace {

Json textoONulo(const Json &fila, const char *clave) {
    auto it = fila.find(clave);
    return it == fila.end() ? Json() : *it;
}

// The latest fingerprinted record of the company: the last link of its chain, or, for
// a company whose records predate the chain table, its latest fingerprinted invoice or
// ticket. Null when the company has none.
Json ultimoRegistro(SqliteBackend &b, const std::string &empresaId) {
    Query cadena("verifactu_cadena", "huella, num_serie, fecha_expedicion, nif_emisor");
    cadena.eq("empresa_id", empresaId).orderBy("orden", false).limitTo(1);
    const Json enlaces = b.seleccionar(cadena);
    if (!enlaces.empty()) return enlaces.at(0);

    Json mejor;
    std::string mejorMomento;
    for (const char *tabla : {"documentos", "tickets"}) {
        const bool esDoc = std::string(tabla) == "documentos";
        Query q(tabla, esDoc ? "verifactu_huella, numero, fecha, verifactu_fecha_hora_gen"
                             : "verifactu_huella, numero, fecha_hora, verifactu_fecha_hora_gen");
        // neq '' also leaves out the rows without fingerprint (null compares as unknown)
        q.eq("empresa_id", empresaId)
            .neq("verifactu_huella", "")
            .orderBy("verifactu_fecha_hora_gen", false)
            .limitTo(1);
        const Json filas = b.seleccionar(q);
        if (filas.empty()) continue;
        const Json &f = filas.at(0);
        const Json gen = textoONulo(f, "verifactu_fecha_hora_gen");
        const std::string momento = gen.is_string() ? gen.get<std::string>() : std::string();
        if (!mejor.is_null() && momento <= mejorMomento) continue;
        mejorMomento = momento;
        mejor = Json::object();
        mejor["huella"] = textoONulo(f, "verifactu_huella");
        mejor["num_serie"] = textoONulo(f, "numero");
        mejor["fecha_expedicion"] = textoONulo(f, esDoc ? "fecha" : "fecha_hora");
        mejor["nif_emisor"] = Json();
    }
    return mejor;
}

Json obtenerHuellaAnterior(SqliteBackend &b, const Json &params, const std::string &) {
    const Json ultimo = ultimoRegistro(b, Parametros(params).uuid("p_empresa_id"));
    Json filas = Json::array();
    if (!ultimo.is_null()) filas.push_back(ultimo);
    return filas;
}

// The link of a row that has just received its fingerprint; the same link again adds
// nothing. Dropped and made again at every start, so a changed definition replaces an
// older file's.
std::string disparadorCadena(const std::string &tabla, const std::string &columnaFecha,
                             bool alActualizar) {
    const std::string nombre = "_qx_vf_cadena_" + tabla + (alActualizar ? "_upd" : "_ins");
    const std::string anterior = "coalesce(NEW.verifactu_huella_anterior, '')";
    std::string cuando = "NEW.verifactu_huella IS NOT NULL AND NEW.verifactu_huella <> ''";
    if (alActualizar) cuando += " AND NEW.verifactu_huella IS NOT OLD.verifactu_huella";
    return "DROP TRIGGER IF EXISTS \"" + nombre +
           "\";\n"
           "CREATE TRIGGER \"" +
           nombre + "\" AFTER " + (alActualizar ? "UPDATE OF verifactu_huella" : "INSERT") +
           " ON \"" + tabla + "\" WHEN " + cuando +
           " BEGIN INSERT INTO verifactu_cadena (id, empresa_id, orden, huella, huella_anterior, "
           "num_serie,"
           " fecha_expedicion, nif_emisor, tipo_factura, created_at)"
           " SELECT lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' ||"
           " substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (abs(random()) % "
           "4), 1) ||"
           " substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6))),"
           " NEW.empresa_id,"
           " (SELECT coalesce(max(c.orden), 0) + 1 FROM verifactu_cadena c WHERE c.empresa_id = "
           "NEW.empresa_id),"
           " NEW.verifactu_huella, " +
           anterior + ", NEW.numero, NEW." + columnaFecha +
           ","
           " (SELECT trim(k.cif) FROM config k WHERE k.empresa_id = NEW.empresa_id LIMIT 1),"
           " NEW.verifactu_tipo_factura, strftime('%Y-%m-%dT%H:%M:%fZ','now')"
           " WHERE NOT EXISTS (SELECT 1 FROM verifactu_cadena c WHERE c.empresa_id = NEW.empresa_id"
           " AND c.huella_anterior = " +
           anterior + " AND c.huella = NEW.verifactu_huella); END;\n";
}

// The columns of a fingerprinted row that its record covers, as in the hosted engine's
// trigger (backend/supabase/migrations/0007_registros_fiscales.sql).
const std::vector<std::string> &columnasProtegidas(const std::string &tabla) {
    static const std::vector<std::string> registro = {
        "verifactu_huella",          "verifactu_huella_anterior", "verifactu_es_primera",
        "verifactu_fecha_hora_gen",  "verifactu_huso_horario",    "verifactu_tipo_factura",
        "verifactu_es_rectificativa"};
    auto con = [](std::vector<std::string> propias) {
        propias.insert(propias.end(), registro.begin(), registro.end());
        return propias;
    };
    static const std::vector<std::string> documentos =
        con({"id", "empresa_id", "tipo", "numero", "fecha", "subtotal", "total_iva", "total",
             "lineas"});
    static const std::vector<std::string> tickets =
        con({"id", "empresa_id", "numero", "fecha_hora", "total", "lineas"});
    return tabla == "documentos" ? documentos : tickets;
}

// A fingerprinted row is a tax record: it is not deleted, and the values its record
// covers do not change. RAISE answers "55000|text", which lanzarError turns into the
// code and message PostgreSQL's trigger gives.
std::string disparadoresRegistroFiscal(const Tabla &t) {
    const std::string &tabla = t.nombre;
    const std::string conHuella = "OLD.verifactu_huella IS NOT NULL AND OLD.verifactu_huella <> ''";
    std::string cambia;
    for (const auto &c : columnasProtegidas(tabla)) {
        if (!t.columna(c)) continue;
        cambia += (cambia.empty() ? "" : " OR ") + std::string("NEW.") + citar(c) + " IS NOT OLD." +
                  citar(c);
    }
    if (cambia.empty()) cambia = "0";  // a partial schema (tests) without those columns
    const std::string borrar = "_qx_vf_registro_" + tabla + "_del";
    const std::string cambiar = "_qx_vf_registro_" + tabla + "_upd";
    return "DROP TRIGGER IF EXISTS \"" + borrar +
           "\";\n"
           "CREATE TRIGGER \"" +
           borrar + "\" BEFORE DELETE ON \"" + tabla + "\" WHEN " + conHuella +
           " BEGIN SELECT RAISE(ABORT, '55000|No se puede borrar un registro con huella "
           "VeriFactu'); END;\n"
           "DROP TRIGGER IF EXISTS \"" +
           cambiar +
           "\";\n"
           "CREATE TRIGGER \"" +
           cambiar + "\" BEFORE UPDATE ON \"" + tabla + "\" WHEN " + conHuella + " AND (" + cambia +
           ") BEGIN SELECT RAISE(ABORT, '55000|No se pueden cambiar los datos de un registro con "
           "huella"
           " VeriFactu'); END;\n";
}

void instalarCadena(BaseDatos &db, const Esquema &esquema) {
    BaseDatos::Transaccion tx(db);
    for (bool alActualizar : {false, true}) {
        db.ejecutar(disparadorCadena("documentos", "fecha", alActualizar));
        db.ejecutar(disparadorCadena("tickets", "fecha_hora", alActualizar));
    }
    db.ejecutar(disparadoresRegistroFiscal(*esquema.tabla("documentos")));
    db.ejecutar(disparadoresRegistroFiscal(*esquema.tabla("tickets")));
    tx.confirmar();
}

Json getVerifactuCerts(SqliteBackend &b, const Json &params, const std::string &) {
    Query q("verifactu_certificados", "cert_pem, key_pem");
    q.eq("empresa_id", Parametros(params).uuid("p_empresa_id")).limitTo(1);
    return b.seleccionar(q);
}

}  // namespace

void registrarRpcsVerifactu(SqliteBackend &backend) {
    backend.registrarRpc("obtener_huella_anterior", obtenerHuellaAnterior);
    // A database made from a partial schema (tests) may lack the tables of the chain.
    const auto &e = backend.esquema();
    if (e.tabla("verifactu_cadena") && e.tabla("documentos") && e.tabla("tickets") &&
        e.tabla("config"))
        instalarCadena(backend.baseDatos(), e);
    backend.registrarRpc("get_verifactu_certs", getVerifactuCerts);
}

}  // namespace qx::sqlite
