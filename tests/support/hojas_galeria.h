#pragma once
// The gallery's registry of the sheets and dialogs in which something is typed: each is
// opened as a person opens it, from a page of the router by taps on its buttons. The guard
// of typed work (test_guarda_cambios) leaves every one of them by each of its ways out,
// and the gallery fails on a dialog it photographs that holds a field to keep and is not
// registered here (support/contraste.h): a dialog is covered the day the gallery shows it.

#include <QString>
#include <QStringList>

#include <vector>

namespace qxtest {

struct HojaGaleria {
    QString nombre;  // the dialog's object name
    QString ruta;    // the page it is opened from (a parameter given by the test that opens it)
    // The taps that open it, in order: each the widgets to go through by object name down
    // to the one tapped ("factura_*": any name that begins so), looked for in the page and
    // then in the dialogs open over it. None when the page opens it by itself (a prompt it
    // shows on arrival); a dialog that nothing opens fails the guard test.
    std::vector<QStringList> toques;
    // What the page needs besides the data every row has (a workshop job, an admin's PIN…),
    // named for the test that opens it to prepare; empty when nothing.
    QString datos = {};
};

inline const std::vector<HojaGaleria> &hojasGaleria() {
    static const std::vector<HojaGaleria> hojas{
        {QStringLiteral("nuevaReparacionSheet"),
         QStringLiteral("/taller"),
         {{QStringLiteral("panelReparaciones"), QStringLiteral("botonNuevo")}}},
        {QStringLiteral("nuevoPedidoCitaSheet"),
         QStringLiteral("/taller"),
         {{QStringLiteral("panelPedidos"), QStringLiteral("botonNuevo")}}},
        {QStringLiteral("selectorClienteSheet"),
         QStringLiteral("/documento/nuevo/factura"),
         {{QStringLiteral("seleccionarCliente")}}},
        {QStringLiteral("DialogoProducto"),
         QStringLiteral("/productos/catalogo"),
         {{QStringLiteral("botonNuevoProducto")}}},
        {QStringLiteral("dialogNuevoClienteRapido"),
         QStringLiteral("/documento/nuevo/factura"),
         {{QStringLiteral("seleccionarCliente")}, {QStringLiteral("nuevoCliente")}}},
        {QStringLiteral("dialogoUsuario"),
         QStringLiteral("/opciones/usuarios"),
         {{QStringLiteral("botonNuevoUsuario")}}},
        {QStringLiteral("dialogoSerie"),
         QStringLiteral("/opciones/series"),
         {{QStringLiteral("botonAnadirSerie")}}},
        {QStringLiteral("dialogoEditarEquipo"),
         QStringLiteral("/opciones/dispositivos"),
         {{QStringLiteral("botonEditarDispositivo")}}},
        {QStringLiteral("DialogoFamilia"),
         QStringLiteral("/productos/familias"),
         {{QStringLiteral("botonNuevaFamilia")}}},
        // A budget of the company (its id given by the test) with a chapter added.
        {QStringLiteral("dialogoPartida"),
         QStringLiteral("/gestion/presupuestos-capitulados/:id"),
         {{QStringLiteral("anadirCapitulo")}, {QStringLiteral("anadirPartida")}}},
        {QStringLiteral("cobroModalSheet"),
         QStringLiteral("/documento/:id"),
         {{QStringLiteral("cambiarCobro")}}},
        {QStringLiteral("dialogoEstadoCobro"),
         QStringLiteral("/informes/facturas"),
         {{QStringLiteral("factura_*")}, {QStringLiteral("panelCobro")}}},
        {QStringLiteral("hojaCobro"),
         QStringLiteral("/documentos/facturas"),
         {{QStringLiteral("tarjeta_*"), QStringLiteral("zonaTarjeta")},
          {QStringLiteral("resumenCobro")},
          {QStringLiteral("estado_parcial")}}},
        {QStringLiteral("detalleTallerSheet"),
         QStringLiteral("/taller"),
         {{QStringLiteral("tarjetaTaller")}},
         QStringLiteral("reparacion")},
        {QStringLiteral("facturarTallerSheet"),
         QStringLiteral("/taller"),
         {{QStringLiteral("tarjetaTaller")}, {QStringLiteral("botonCobrar")}},
         QStringLiteral("reparacion")},
        // A budget (its id given by the test) with a chapter and an item to invoice.
        {QStringLiteral("dialogoFacturarPartes"),
         QStringLiteral("/gestion/presupuestos-capitulados/:id"),
         {{QStringLiteral("alternarFacturacion")},
          {QStringLiteral("checkPartida")},
          {QStringLiteral("crearFactura")}},
         QStringLiteral("presupuestoConPartidas")},
        // Opening the till: the administrator chosen and her PIN (1234) typed on the pad.
        {QStringLiteral("dialogoCaja"),
         QStringLiteral("/"),
         {{QStringLiteral("chipCaja")},
          {QStringLiteral("empleado_*")},
          {QStringLiteral("tecla_1")},
          {QStringLiteral("tecla_2")},
          {QStringLiteral("tecla_3")},
          {QStringLiteral("tecla_4")}},
         QStringLiteral("administradorConPin")},
        {QStringLiteral("dialogoEditarLinea"),
         QStringLiteral("/ventas/tpv"),
         {{QStringLiteral("producto_*")}, {QStringLiteral("editar")}},
         QStringLiteral("productoPrecioLibre")},
        {QStringLiteral("dialogoPedidos"),
         QStringLiteral("/ventas/tpv"),
         {{QStringLiteral("botonPedidos")},
          {QStringLiteral("botonNuevo")},
          {QStringLiteral("botonParaLlevar")}}},
        // Asked by the home page itself on a device the company has no row for.
        {QStringLiteral("dialogoRegistroDispositivo"),
         QStringLiteral("/"),
         {},
         QStringLiteral("equipoSinRegistrar")},
        {QStringLiteral("dialogoReposicion"),
         QStringLiteral("/productos/stock"),
         {{QStringLiteral("reponer")}},
         QStringLiteral("productoConStock")},
    };
    return hojas;
}

// Whether a dialog of that object name is registered.
inline bool hojaRegistrada(const QString &nombre) {
    for (const HojaGaleria &h : hojasGaleria())
        if (h.nombre == nombre) return true;
    return false;
}

}  // namespace qxtest
