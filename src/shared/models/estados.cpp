/*
 * Maps the state enumerations to their stored texts and back through one constant table per
 * enumeration, so both directions agree. texto() and desdeTexto() pick the table by type and leave
 * the search to two shared templates; leerEstado() builds on desdeTexto() to read a JSON key and
 * raises an error for an unknown text.
 */
#include "shared/models/estados.h"

#include "core/util/json_lectura.h"

#include <array>
#include <utility>

namespace qx {

namespace {

// N is written out in each table: a row too many does not compile, while a row too few leaves a
// last pair with an empty text.
template <typename Estado, std::size_t N>
using Textos = std::array<std::pair<Estado, std::string_view>, N>;

constexpr Textos<EstadoTicket, 3> kTicket{{
    {EstadoTicket::cobrado, "cobrado"},
    {EstadoTicket::rectificado, "rectificado"},
    {EstadoTicket::anulado, "anulado"},
}};

constexpr Textos<EstadoCobro, 4> kCobro{{
    {EstadoCobro::pendiente, "pendiente"},
    {EstadoCobro::parcial, "parcial"},
    {EstadoCobro::cobrado, "cobrado"},
    {EstadoCobro::devuelta, "devuelta"},
}};

constexpr Textos<EstadoEnvio, 6> kEnvio{{
    {EstadoEnvio::noAplica, "no_aplica"},
    {EstadoEnvio::pendiente, "pendiente"},
    {EstadoEnvio::enviando, "enviando"},
    {EstadoEnvio::reintentando, "reintentando"},
    {EstadoEnvio::aceptada, "aceptada"},
    {EstadoEnvio::rechazada, "rechazada"},
}};

template <typename Estado, std::size_t N>
std::string_view textoDe(const Textos<Estado, N> &textos, Estado estado) {
    for (const auto &[e, t] : textos)
        if (e == estado) return t;
    // Only a value cast from outside the enumeration gets here.
    return {};
}

// The table passed in decides the result, since one text can name states of two enumerations:
// "pendiente" is in both kCobro and kEnvio.
template <typename Estado, std::size_t N>
std::optional<Estado> estadoDe(const Textos<Estado, N> &textos, std::string_view texto) {
    for (const auto &[e, t] : textos)
        if (t == texto) return e;
    return std::nullopt;
}

}  // namespace

std::string_view texto(EstadoTicket estado) { return textoDe(kTicket, estado); }
std::string_view texto(EstadoCobro estado) { return textoDe(kCobro, estado); }
std::string_view texto(EstadoEnvio estado) { return textoDe(kEnvio, estado); }

template <> std::optional<EstadoTicket> desdeTexto<EstadoTicket>(std::string_view texto) {
    return estadoDe(kTicket, texto);
}
template <> std::optional<EstadoCobro> desdeTexto<EstadoCobro>(std::string_view texto) {
    return estadoDe(kCobro, texto);
}
template <> std::optional<EstadoEnvio> desdeTexto<EstadoEnvio>(std::string_view texto) {
    return estadoDe(kEnvio, texto);
}

template <typename Estado>
std::optional<Estado> leerEstado(const Json &map, std::string_view clave) {
    const std::optional<std::string> t = leerTexto(map, clave);
    if (!t) return std::nullopt;
    // An unknown text must not come back as none, or the overload with porDefecto would silently
    // replace it with the default.
    if (auto estado = desdeTexto<Estado>(*t)) return estado;
    const std::string nombre(clave);
    throw ErrorTipo(nombre, "Estado desconocido en '" + nombre + "'");
}

// The template's body is not in the header, so each enumeration needs its instantiation here for
// other callers to link.
template std::optional<EstadoTicket> leerEstado<EstadoTicket>(const Json &, std::string_view);
template std::optional<EstadoCobro> leerEstado<EstadoCobro>(const Json &, std::string_view);
template std::optional<EstadoEnvio> leerEstado<EstadoEnvio>(const Json &, std::string_view);

}  // namespace qx
