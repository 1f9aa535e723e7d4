#pragma once
// The path table: which screen each path shows, with which arguments, and which pages
// stand below it. Routes are tried in table order; the first whose pattern matches the
// whole path wins. A child route matches its parent's path + "/" + its own pattern and
// stacks its page above the parent's. ":name" segments are path parameters.

#include <QLatin1StringView>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QWidget;

// The paths of the table, each declared once: the table is built from these and every
// navigation names one, so a misspelt path does not build. A path with a parameter is
// its fixed part joined to the value by con(): con(kDocumento, id) is "/documento/<id>".
namespace qx::rutas {

inline constexpr QLatin1StringView kInicio{"/"};
inline constexpr QLatin1StringView kLogin{"/login"};
inline constexpr QLatin1StringView kRegistroEmpresa{"/registro-empresa"};
inline constexpr QLatin1StringView kSeleccionUsuario{"/seleccion-usuario"};
inline constexpr QLatin1StringView kSeguimiento{"/r"};  // + "/<id>": a repair's public page
inline constexpr QLatin1StringView kVentas{"/ventas"};
inline constexpr QLatin1StringView kVentasTpv{"/ventas/tpv"};
inline constexpr QLatin1StringView kVentasTickets{"/ventas/tickets"};
inline constexpr QLatin1StringView kVentasCierres{"/ventas/cierres"};
inline constexpr QLatin1StringView kVentasFacturas{"/ventas/facturas"};
inline constexpr QLatin1StringView kComandero{"/ventas/comandero"};
inline constexpr QLatin1StringView kFacturas{"/documentos/facturas"};
inline constexpr QLatin1StringView kAlbaranes{"/documentos/albaranes"};
inline constexpr QLatin1StringView kPresupuestos{"/documentos/presupuestos"};
inline constexpr QLatin1StringView kProformas{"/documentos/proformas"};
inline constexpr QLatin1StringView kInformesTecnicos{"/documentos/informes-tecnicos"};
inline constexpr QLatin1StringView kClientes{"/clientes"};
inline constexpr QLatin1StringView kClientesLista{"/clientes/lista"};
inline constexpr QLatin1StringView kClientesNuevo{"/clientes/nuevo"};
inline constexpr QLatin1StringView kClientesFicha{"/clientes/ficha"};  // + "/<id>"
inline constexpr QLatin1StringView kProductos{"/productos"};
inline constexpr QLatin1StringView kProductosCatalogo{"/productos/catalogo"};
inline constexpr QLatin1StringView kProductosFamilias{"/productos/familias"};
inline constexpr QLatin1StringView kProductosEditorRapido{"/productos/editor-rapido"};
inline constexpr QLatin1StringView kProductosStock{"/productos/stock"};
inline constexpr QLatin1StringView kDocumento{"/documento"};             // + "/<id>"
inline constexpr QLatin1StringView kDocumentoNuevo{"/documento/nuevo"};  // + "/<tipo>"
inline constexpr QLatin1StringView kOpciones{"/opciones"};
inline constexpr QLatin1StringView kOpcionesNegocio{"/opciones/negocio"};
inline constexpr QLatin1StringView kOpcionesModulos{"/opciones/modulos"};
inline constexpr QLatin1StringView kOpcionesUsuarios{"/opciones/usuarios"};
inline constexpr QLatin1StringView kOpcionesImportador{"/opciones/importador"};
inline constexpr QLatin1StringView kOpcionesImpresora{"/opciones/impresora"};
inline constexpr QLatin1StringView kOpcionesSeries{"/opciones/series"};
inline constexpr QLatin1StringView kOpcionesDispositivos{"/opciones/dispositivos"};
inline constexpr QLatin1StringView kOpcionesDiseno{"/opciones/diseno"};
inline constexpr QLatin1StringView kOpcionesDeclaracionResponsable{
    "/opciones/declaracion-responsable"};
inline constexpr QLatin1StringView kNuevo{"/nuevo"};
inline constexpr QLatin1StringView kConsultar{"/consultar"};
inline constexpr QLatin1StringView kTaller{"/taller"};
inline constexpr QLatin1StringView kGestion{"/gestion"};
inline constexpr QLatin1StringView kGestionStock{"/gestion/stock"};
inline constexpr QLatin1StringView kGestionReparaciones{"/gestion/reparaciones"};
inline constexpr QLatin1StringView kGestionPedidosCitas{"/gestion/pedidos-citas"};
inline constexpr QLatin1StringView kGestionPresupuestosCapitulados{
    "/gestion/presupuestos-capitulados"};  // + "/<id>": one budget
inline constexpr QLatin1StringView kInformesPresupuestosCapitulados{
    "/informes/presupuestos-capitulados"};
inline constexpr QLatin1StringView kControlHorario{"/control-horario"};
inline constexpr QLatin1StringView kControlHorarioInformes{"/control-horario/informes"};
inline constexpr QLatin1StringView kInformes{"/informes"};
inline constexpr QLatin1StringView kInformesCierres{"/informes/cierres"};
inline constexpr QLatin1StringView kInformesTickets{"/informes/tickets"};
inline constexpr QLatin1StringView kInformesFacturas{"/informes/facturas"};

// `ruta` + "/" + `valor`.
inline QString con(QLatin1StringView ruta, const QString &valor) {
    return QString(ruta) + QLatin1Char('/') + valor;
}

}  // namespace qx::rutas

namespace qx {

// One route: its pattern (absolute for top-level routes, one or more segments for
// children), the screen it builds and that screen's fixed arguments.
struct Ruta {
    QString patron;
    QString pantalla;             // the screen's type name, e.g. "TicketsScreen"
    QMap<QString, QString> args;  // fixed arguments, e.g. {"volver", "/ventas"}
    std::vector<Ruta> hijas;
};

// One page of a matched path: the screen to build and everything it is built from.
struct PaginaRuta {
    QString pantalla;
    QString ruta;                   // the path of this page (its own level)
    QMap<QString, QString> args;    // fixed arguments of the route
    QMap<QString, QString> params;  // path parameters
    QMap<QString, QString> query;   // query parameters of the whole location
    // Where the page will be shown (the router's stack), or none. A page built as its
    // child is styled once; one built apart is styled again, with all it holds, when the
    // stack takes it. The counter, rebuilt on every opening, is built in place. Pages that
    // measure their widgets while being built (sign-in, lists, tracking) come out a few
    // pixels different in place, and are still built apart.
    QWidget *padre = nullptr;
};

// A matched location: its pages, bottom first (the last is the one shown).
struct Coincidencia {
    QString ubicacion;  // the path without its query
    std::vector<PaginaRuta> paginas;
};

// The program's table.
const std::vector<Ruta> &tablaRutas();

// The places one starts from, with nothing behind them: home, the sign-in, the employee
// selection, the company registration and a repair's public page (with or without query).
bool esPuntoDePartida(const QString &ubicacion);

// Splits "path?query" into the path and its query parameters.
QString rutaSinQuery(const QString &ubicacion);
QMap<QString, QString> parametrosQuery(const QString &ubicacion);

// Matches `ubicacion` (with or without query) against `tabla`; none when no route does.
std::optional<Coincidencia> coincidir(const QString &ubicacion,
                                      const std::vector<Ruta> &tabla = tablaRutas());

}  // namespace qx
