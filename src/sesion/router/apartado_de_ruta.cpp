/*
 * Maps a path to the restricted part of the program it lies under, and from that tells whether a
 * company is offered it. The query is cut off first, then the path is compared with a fixed table
 * of prefixes. A path outside the table has no part and counts as offered to everyone.
 */
#include "sesion/router/apartado_de_ruta.h"

#include "sesion/router/rutas.h"

#include <array>
#include <utility>

namespace qx {

std::optional<Apartado> apartadoDeRuta(const QString &ubicacion) {
    using namespace rutas;
    // The size is written out: an entry too many does not build, while one too few leaves an empty
    // prefix, which cannot win because its length 0 is not above `largo`.
    static const std::array<std::pair<QLatin1StringView, Apartado>, 19> partes{{
        {kVentas, Apartado::ventaMostrador},
        {kVentasTpv, Apartado::ventaMostrador},
        {kVentasTickets, Apartado::ticketsTpv},
        {kVentasCierres, Apartado::cierresCaja},
        {kComandero, Apartado::comandas},
        {kInformesCierres, Apartado::cierresCaja},
        {kInformesTickets, Apartado::ticketsTpv},
        {kAlbaranes, Apartado::albaranes},
        {kProformas, Apartado::proformas},
        {kInformesTecnicos, Apartado::informesTecnicos},
        {kGestionPresupuestosCapitulados, Apartado::presupuestosCapitulados},
        {kInformesPresupuestosCapitulados, Apartado::presupuestosCapitulados},
        {kTaller, Apartado::partesReparacion},
        {kGestionReparaciones, Apartado::partesReparacion},
        {kGestionPedidosCitas, Apartado::partesReparacion},
        {kSeguimiento, Apartado::partesReparacion},
        {kControlHorario, Apartado::controlHorario},
        {kConsultar, Apartado::consultaDocumentos},
        {kNuevo, Apartado::nuevoDocumento},
    }};
    const QString ruta = rutaSinQuery(ubicacion);
    std::optional<Apartado> r;
    qsizetype largo = 0;
    for (const auto &[prefijo, apartado] : partes) {
        // Equality is tested first, so a path that starts with the prefix is longer than it here
        // and at() stays in range.
        const bool dentro = ruta == prefijo || (ruta.startsWith(prefijo) &&
                                                ruta.at(prefijo.size()) == QLatin1Char('/'));
        // The longest match wins whatever the order of the table; a repeated prefix keeps its
        // first entry.
        if (dentro && prefijo.size() > largo) {
            r = apartado;
            largo = prefijo.size();
        }
    }
    return r;
}

bool rutaOfrecida(const TenantConfig &config, const QString &ruta) {
    const std::optional<Apartado> a = apartadoDeRuta(ruta);
    return !a || ofrece(config, *a);
}

}  // namespace qx
