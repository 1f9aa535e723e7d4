// The VeriFactu RPCs of the embedded backend, with the same contracts as the hosted
// engine's (backend/supabase/migrations):
//   obtener_huella_anterior(p_empresa_id)  the latest record of the company's chain
//   get_verifactu_certs(p_empresa_id)      the company's client certificate and key
//   guardar_verifactu_certs(p_empresa_id, p_cert_pem, p_key_pem)
//                                          stores them, the key encrypted
// Each runs inside the RPC's immediate transaction.
//
// The private key is kept encrypted (AES-256-GCM, bound to the company id) with the
// installation's key: 32 random bytes made the first time a certificate is stored and
// kept in the system's credential store (ClavesCarpetaDatos; the preferences file of the
// data folder, owner-only, only where no store answers), never in the database. It is
// decrypted only to answer get_verifactu_certs.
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
#include "core/platform/clock.h"
#include "core/util/aleatorio.h"
#include "core/util/cifrado_gcm.h"
#include "core/util/fechas.h"

#include <QString>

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
// nothing.
void disparadorCadena(Disparadores &out, const std::string &tabla, const std::string &columnaFecha,
                      bool alActualizar) {
    const std::string nombre = "_qx_vf_cadena_" + tabla + (alActualizar ? "_upd" : "_ins");
    const std::string anterior = "coalesce(NEW.verifactu_huella_anterior, '')";
    std::string cuando = "NEW.verifactu_huella IS NOT NULL AND NEW.verifactu_huella <> ''";
    if (alActualizar) cuando += " AND NEW.verifactu_huella IS NOT OLD.verifactu_huella";
    out[nombre] =
        "CREATE TRIGGER \"" + nombre + "\" AFTER " +
        (alActualizar ? "UPDATE OF verifactu_huella" : "INSERT") + " ON \"" + tabla + "\" WHEN " +
        cuando +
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
        anterior + " AND c.huella = NEW.verifactu_huella); END";
}

// The columns of a fingerprinted row that its record covers, as in the hosted engine's
// triggers (backend/supabase/migrations/0007_registros_fiscales.sql, extended by
// 0018_textos_registro_verifactu.sql and 0032_importes_registro_verifactu.sql).
const std::vector<std::string> &columnasProtegidas(const std::string &tabla) {
    static const std::vector<std::string> registro = {"verifactu_huella",
                                                      "verifactu_huella_anterior",
                                                      "verifactu_es_primera",
                                                      "verifactu_fecha_hora_gen",
                                                      "verifactu_huso_horario",
                                                      "verifactu_tipo_factura",
                                                      "verifactu_es_rectificativa",
                                                      "verifactu_fecha_expedicion",
                                                      "verifactu_num_serie_anterior",
                                                      "verifactu_fecha_expedicion_anterior",
                                                      "verifactu_cuota_total",
                                                      "verifactu_importe_total",
                                                      "verifactu_entorno"};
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
void disparadoresRegistroFiscal(Disparadores &out, const Tabla &t) {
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
    out[borrar] = "CREATE TRIGGER \"" + borrar + "\" BEFORE DELETE ON \"" + tabla + "\" WHEN " +
                  conHuella +
                  " BEGIN SELECT RAISE(ABORT, '55000|No se puede borrar un registro con huella "
                  "VeriFactu'); END";
    out[cambiar] = "CREATE TRIGGER \"" + cambiar + "\" BEFORE UPDATE ON \"" + tabla + "\" WHEN " +
                   conHuella + " AND (" + cambia +
                   ") BEGIN SELECT RAISE(ABORT, '55000|No se pueden cambiar los datos de un "
                   "registro con huella VeriFactu'); END";
}

// The chain's triggers as this version wants them.
Disparadores disparadoresCadena(const Esquema &esquema) {
    Disparadores deseados;
    for (bool alActualizar : {false, true}) {
        disparadorCadena(deseados, "documentos", "fecha", alActualizar);
        disparadorCadena(deseados, "tickets", "fecha_hora", alActualizar);
    }
    disparadoresRegistroFiscal(deseados, *esquema.tabla("documentos"));
    disparadoresRegistroFiscal(deseados, *esquema.tabla("tickets"));
    return deseados;
}

// The installation's key for the certificates' private keys; made (when `crear`) the
// first time one is stored. Throws when there is none, or it is not 32 bytes.
QByteArray claveInstalacion(SqliteBackend &b, bool crear) {
    if (b.opciones().carpetaDatos.empty())
        throw BackendError(codigos::lanzadoPorRpc,
                           "Esta instalación no tiene carpeta de datos para su clave");
    const std::optional<QByteArray> clave =
        b.clavesDatos().clave(QString::fromLatin1(claveCertificadosInstalacion), crear);
    if (!clave)
        throw BackendError(codigos::lanzadoPorRpc,
                           "Esta instalación no tiene la clave de sus certificados (se guarda en "
                           "el almacén de credenciales del sistema de este usuario)");
    if (clave->size() != ClavesCarpetaDatos::kBytesClave)
        throw BackendError(codigos::lanzadoPorRpc,
                           "La clave de los certificados de esta instalación no es válida");
    return *clave;
}

Json getVerifactuCerts(SqliteBackend &b, const Json &params, const std::string &) {
    const std::string empresa = Parametros(params).uuid("p_empresa_id");
    Query q("verifactu_certificados", "cert_pem, key_pem_cifrada");
    q.eq("empresa_id", empresa).limitTo(1);
    const Json filas = b.seleccionar(q);
    Json out = Json::array();
    for (const Json &f : filas) {
        Json fila = Json::object();
        fila["cert_pem"] = f.value("cert_pem", Json());
        const Json cifrada = f.value("key_pem_cifrada", Json());
        if (cifrada.is_string()) {
            try {
                fila["key_pem"] = descifrarAesGcm(claveInstalacion(b, false),
                                                  cifrada.get<std::string>(), empresa);
            } catch (const ErrorCifradoGcm &e) {
                throw BackendError(codigos::lanzadoPorRpc, e.what());
            }
        } else {
            fila["key_pem"] = Json();
        }
        out.push_back(std::move(fila));
    }
    return out;
}

Json guardarVerifactuCerts(SqliteBackend &b, const Json &params, const std::string &) {
    const Parametros p(params);
    const std::string empresa = p.uuid("p_empresa_id");
    const std::string cert = p.texto("p_cert_pem");
    const std::string clave = p.texto("p_key_pem");
    if (cert.empty() || clave.empty())
        throw BackendError(codigos::noNulo, "Faltan el certificado o su clave privada");
    Json fila = Json::object();
    fila["empresa_id"] = empresa;
    fila["cert_pem"] = cert;
    try {
        fila["key_pem_cifrada"] = cifrarAesGcm(claveInstalacion(b, true), clave, empresa);
    } catch (const ErrorCifradoGcm &e) {
        throw BackendError(codigos::lanzadoPorRpc, e.what());
    }
    fila["updated_at"] = fechaIsoUtc(Clock::actual().now());
    UpsertOptions o;
    o.onConflict = {"empresa_id"};
    b.upsertar("verifactu_certificados", fila, o);
    return Json();
}

// A database file from before the keys were encrypted keeps them in a column key_pem:
// each is encrypted into key_pem_cifrada and the clear text is removed.
void cifrarClavesEnClaro(SqliteBackend &b) {
    BaseDatos &db = b.baseDatos();
    bool conColumna = false;
    {
        Sentencia info = db.preparar("PRAGMA table_info(\"verifactu_certificados\")");
        while (info.paso())
            if (info.texto(1) == "key_pem") conColumna = true;
    }
    if (!conColumna) return;
    std::vector<std::pair<std::string, std::string>> enClaro;
    {
        Sentencia filas = db.preparar("SELECT empresa_id, key_pem FROM verifactu_certificados "
                                      "WHERE key_pem IS NOT NULL AND key_pem <> ''");
        while (filas.paso()) enClaro.emplace_back(filas.texto(0), filas.texto(1));
    }
    if (enClaro.empty()) return;
    const QByteArray clave = claveInstalacion(b, true);
    BaseDatos::Transaccion tx(db);
    for (const auto &[empresa, pem] : enClaro)
        db.ejecutar("UPDATE verifactu_certificados SET key_pem_cifrada = ?, key_pem = NULL "
                    "WHERE empresa_id = ?",
                    {cifrarAesGcm(clave, pem, empresa), empresa});
    tx.confirmar();
}

}  // namespace

namespace {

// A database made from a partial schema (tests) may lack the tables of the chain.
bool tieneTablasCadena(const Esquema &e) {
    return e.tabla("verifactu_cadena") && e.tabla("documentos") && e.tabla("tickets") &&
           e.tabla("config");
}

}  // namespace

// Makes the chain's triggers that are missing or differ from this version's; a start
// that finds them all as they should be writes nothing (no schema change, nothing for
// other devices sharing the file to reload).
void instalarCadena(BaseDatos &db, const Esquema &esquema) {
    if (!tieneTablasCadena(esquema)) return;
    BaseDatos::Transaccion tx(db);
    rehacerDisparadores(db, disparadoresCadena(esquema), disparadoresConPrefijo(db, "_qx_vf_"));
    tx.confirmar();
}

void registrarRpcsVerifactu(SqliteBackend &backend) {
    backend.registrarRpc("obtener_huella_anterior", obtenerHuellaAnterior);
    const auto &e = backend.esquema();
    if (e.tabla("verifactu_certificados")) cifrarClavesEnClaro(backend);
    backend.registrarRpc("get_verifactu_certs", getVerifactuCerts);
    backend.registrarRpc("guardar_verifactu_certs", guardarVerifactuCerts);
}

}  // namespace qx::sqlite
