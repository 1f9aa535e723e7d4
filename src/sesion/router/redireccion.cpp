#include "sesion/router/redireccion.h"

#include <array>

namespace qx {

bool permitidoCamarero(const QString &u) {
    static const std::array<QLatin1String, 8> permitidas{QLatin1String("/"),
                                                         QLatin1String("/ventas/tpv"),
                                                         QLatin1String("/ventas/comandero"),
                                                         QLatin1String("/taller"),
                                                         QLatin1String("/gestion/reparaciones"),
                                                         QLatin1String("/gestion/pedidos-citas"),
                                                         QLatin1String("/control-horario"),
                                                         QLatin1String("/seleccion-usuario")};
    for (const auto &p : permitidas) {
        if (u == p) return true;
        // "/" + "/" would ask for "//"; the root entry only allows itself.
        if (p != QLatin1String("/") && u.startsWith(p + QLatin1Char('/'))) return true;
    }
    return false;
}

bool esRutaOpciones(const QString &u) {
    return u == QLatin1String("/opciones") || u.startsWith(QLatin1String("/opciones/"));
}

std::optional<QString> redirigir(const EstadoRedireccion &e, const QString &u) {
    const QString login = QStringLiteral("/login");
    const QString registro = QStringLiteral("/registro-empresa");
    const QString seleccion = QStringLiteral("/seleccion-usuario");
    if (e.suprimida) return std::nullopt;
    if (u.startsWith(QLatin1String("/r/"))) return std::nullopt;
    if (!e.loggedIn) {
        if (u != login && u != registro) return login;
        return std::nullopt;
    }
    if (e.sinEmpresa && u != registro) return registro;
    if (!e.dispositivoCargado) return std::nullopt;
    if (u == login) return seleccion;
    if (!e.rolEmpleado && u != seleccion) return seleccion;
    if (!e.rolEmpleado) return std::nullopt;
    const bool opciones = esRutaOpciones(u);
    switch (*e.rolEmpleado) {
    case UserRole::fichaje:
        if (!u.startsWith(QLatin1String("/control-horario")) && u != seleccion)
            return QStringLiteral("/control-horario");
        break;
    case UserRole::encargado:
        break;
    case UserRole::camarero:
        if (!opciones && !permitidoCamarero(u)) return QStringLiteral("/");
        break;
    case UserRole::admin:
        break;
    }
    // The options, whatever the role, only behind the administrator unlock; with it a
    // manager or a waiter who typed the administrator PIN may be there too.
    if (opciones && !e.opcionesDesbloqueadas) return QStringLiteral("/");
    return std::nullopt;
}

}  // namespace qx
