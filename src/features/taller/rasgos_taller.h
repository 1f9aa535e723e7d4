/*
 * Lets one template serve both record types: code written against RasgosTaller<R> asks for the
 * same static names and gets the answer for repairs or for orders at compile time. The
 * specialisations hold no data of their own, and their methods work on the record passed in.
 * Search goes through coincide, which gathers pointers to the record's fields, and deletion is
 * forwarded to the confirming coroutine of that kind. A member added to one specialisation is
 * needed in the other as soon as shared code uses it.
 */
#pragma once
// What differs between the two kinds of workshop record on the screens that show both
// alike (the workshop panels and the full lists): texts, colours, icons, the live list,
// the searched fields, the cards and the deletion. One specialisation per kind.

#include "features/taller/taller_card.h"
#include "sesion/router/rutas.h"
#include "shared/repositories/reparaciones_en_vivo.h"

#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <vector>

class QWidget;

namespace qx::taller {

// Declared without a body on purpose of use: naming a member for a type with no specialisation
// stops at compile time.
template <typename R> struct RasgosTaller;

template <> struct RasgosTaller<Reparacion> {
    using Estado = EstadoReparacion;
    using Vivo = ReparacionesEnVivo;
    // A reference to the shared colour, so the two cannot drift apart.
    static inline const QColor &color = kColorReparaciones;
    static constexpr Icono iconoTipo = Icono::LlaveCirculo;
    static QString titulo() { return QStringLiteral("Reparaciones"); }
    static QString pista() { return QStringLiteral("Buscar cliente, dispositivo, nº serie…"); }
    // Ends in a colon and a space so that the error detail can be appended directly.
    static QString errorLista() { return QStringLiteral("Error cargando reparaciones: "); }
    static QString vaciaLista() {
        return QStringLiteral("No hay reparaciones todavía.\nCrea la primera desde el TPV.");
    }
    static QString vaciaPanel() { return QStringLiteral("No hay reparaciones todavía."); }
    static QString alDiaPanel() {
        return QStringLiteral("¡Todo al día!\nSin reparaciones activas.");
    }
    static QString activos() { return QStringLiteral("Activas"); }
    static QString todos() { return QStringLiteral("Todas"); }
    // Starts with a space so that it can follow a number, as in "3 activas".
    static QString sufijoActivos() { return QStringLiteral(" activas"); }
    static QString nuevo() { return QStringLiteral("Nueva reparación"); }
    static QString rutaLista() { return rutas::kGestionReparaciones; }
    static std::span<const Estado> estados() { return estadosReparacion(); }
    static bool activo(const Reparacion &r) { return r.activa(); }
    // The full list does not search the repair number; the workshop panel does.
    static bool coincide(const Reparacion &r, const QString &t, bool conNumero) {
        // A null pointer stands for a field that takes no part in the search. The number is null
        // when conNumero is false or when the repair has none.
        const std::string *n = conNumero && r.numeroReparacion ? &*r.numeroReparacion : nullptr;
        // Takes the optional by reference because it returns a pointer into it; a by-value
        // parameter would leave that pointer dangling. The pointers refer to the record's own
        // strings and are used within this call.
        const auto op = [](const std::optional<std::string> &v) { return v ? &*v : nullptr; };
        return contieneEnCampos(t, {n, &r.clienteNombre, &r.dispositivoTipo, op(r.marca),
                                    op(r.modelo), op(r.numeroSerie), op(r.descripcion)});
    }
    static TallerCard *tarjetaLista(const Reparacion &r, QWidget *padre);
    static TallerCard *tarjetaPanel(const Reparacion &r, QWidget *padre);
    // Not a coroutine itself: it moves its arguments on and returns the other function's task, so
    // the caller must await or detach that task.
    static QCoro::Task<void> eliminar(QPointer<QWidget> v, ContextoApp *app, Reparacion r,
                                      std::function<void()> hecho) {
        return eliminarReparacionConfirmada(std::move(v), app, std::move(r), std::move(hecho));
    }
};

template <> struct RasgosTaller<PedidoCita> {
    using Estado = EstadoPedidoCita;
    using Vivo = PedidosCitasEnVivo;
    static inline const QColor &color = kColorPedidos;
    static constexpr Icono iconoTipo = Icono::Calendario;
    static QString titulo() { return QStringLiteral("Pedidos / Citas"); }
    static QString pista() { return QStringLiteral("Buscar cliente, descripción, referencia…"); }
    static QString errorLista() { return QStringLiteral("Error cargando pedidos: "); }
    static QString vaciaLista() {
        return QStringLiteral("No hay pedidos/citas todavía.\nCrea el primero desde el TPV.");
    }
    static QString vaciaPanel() { return QStringLiteral("No hay pedidos/citas todavía."); }
    static QString alDiaPanel() { return QStringLiteral("¡Todo al día!\nSin pedidos activos."); }
    static QString activos() { return QStringLiteral("Activos"); }
    static QString todos() { return QStringLiteral("Todos"); }
    static QString sufijoActivos() { return QStringLiteral(" activos"); }
    static QString nuevo() { return QStringLiteral("Nuevo pedido"); }
    static QString rutaLista() { return rutas::kGestionPedidosCitas; }
    static std::span<const Estado> estados() { return estadosPedidoCita(); }
    static bool activo(const PedidoCita &p) { return p.activo(); }
    // The flag is unnamed because it changes nothing here: the order number is searched in both
    // cases. The parameter stays so that shared code can call both kinds alike.
    static bool coincide(const PedidoCita &p, const QString &t, bool) {
        const auto op = [](const std::optional<std::string> &v) { return v ? &*v : nullptr; };
        return contieneEnCampos(
            t, {&p.clienteNombre, &p.descripcion, op(p.referencia), op(p.numeroPedido)});
    }
    static TallerCard *tarjetaLista(const PedidoCita &p, QWidget *padre);
    static TallerCard *tarjetaPanel(const PedidoCita &p, QWidget *padre);
    static QCoro::Task<void> eliminar(QPointer<QWidget> v, ContextoApp *app, PedidoCita p,
                                      std::function<void()> hecho) {
        return eliminarPedidoCitaConfirmado(std::move(v), app, std::move(p), std::move(hecho));
    }
};

}  // namespace qx::taller
