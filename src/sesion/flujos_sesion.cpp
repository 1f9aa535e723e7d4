/*
 * Feeds the generic stream holder for the active employees and for the till: each gets a stream
 * limited to one company and a function turning an emission into the value shown, both called when
 * a holder is watched, not at construction.
 */
#include "sesion/flujos_sesion.h"

namespace qx {

namespace {

StreamSpec specDe(const char *tabla, const std::string &empresaId) {
    StreamSpec s;
    s.table = tabla;
    s.primaryKey = {"id"};
    s.eqColumn = "empresa_id";
    s.eqValue = empresaId;
    return s;
}

}  // namespace

std::vector<QXUser> FlujosSesion::empleadosDesdeFilas(const Json &filas,
                                                      const std::string &empresaId) {
    std::vector<QXUser> lista;
    for (const auto &f : filas) {
        auto activo = f.find("activo");
        // A missing, null or non-boolean activo drops the row; the type is tested first because
        // get<bool>() throws on another type.
        if (activo == f.end() || !activo->is_boolean() || !activo->get<bool>()) continue;
        QXUser u = QXUser::fromRow(f);
        // Set after fromRow, so these values win over whatever the row gave.
        u.empresaId = empresaId;
        u.dni = std::nullopt;
        u.esProveedor = false;
        lista.push_back(std::move(u));
    }
    return lista;
}

FlujosSesion::FlujosSesion(Backend &backend, Sesion &sesion)
    : empleados(
          backend, sesion, [](const std::string &e) { return specDe("empleados", e); },
          &FlujosSesion::empleadosDesdeFilas, std::vector<QXUser>{}),
      caja(
          backend, sesion, [](const std::string &e) { return specDe("cajas", e); },
          [](const Json &filas, const std::string &) {
              // The emptiness test guards at(0), which throws when there is no row.
              return filas.is_array() && !filas.empty() ? CajaState::fromRow(filas.at(0))
                                                        : CajaState::cerrada();
          },
          CajaState::cerrada()) {}

}  // namespace qx
