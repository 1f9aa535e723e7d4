#pragma once
// The names of the screens the routes show, each declared once: the route table names
// the screen of each path with one of these, and the composition registers the factory
// of each under the same constant, so a misspelt name does not build. The composition
// checks at start-up that every screen of the table has its factory.

#include <QLatin1StringView>

namespace qx::pantallas {

inline constexpr QLatin1StringView kCatalogo{"CatalogoScreen"};
inline constexpr QLatin1StringView kCierres{"CierresScreen"};
inline constexpr QLatin1StringView kClientes{"ClientesScreen"};
inline constexpr QLatin1StringView kComandero{"ComanderoScreen"};
inline constexpr QLatin1StringView kConsultar{"ConsultarScreen"};
inline constexpr QLatin1StringView kControlHorario{"ControlHorarioScreen"};
inline constexpr QLatin1StringView kDeclaracionResponsable{"DeclaracionResponsableScreen"};
inline constexpr QLatin1StringView kDisenoFacturas{"DisenoFacturasScreen"};
inline constexpr QLatin1StringView kDispositivos{"DispositivosScreen"};
inline constexpr QLatin1StringView kEditorDocumento{"EditorDocumentoScreen"};
inline constexpr QLatin1StringView kEditorPresupuestoCapitulado{
    "EditorPresupuestoCapituladoScreen"};
inline constexpr QLatin1StringView kEditorRapido{"EditorRapidoScreen"};
inline constexpr QLatin1StringView kFamilias{"FamiliasScreen"};
inline constexpr QLatin1StringView kFichaCliente{"FichaClienteScreen"};
inline constexpr QLatin1StringView kGestion{"GestionScreen"};
inline constexpr QLatin1StringView kHome{"HomeScreen"};
inline constexpr QLatin1StringView kImportador{"ImportadorScreen"};
inline constexpr QLatin1StringView kImpresora{"ImpresoraScreen"};
inline constexpr QLatin1StringView kInformesFacturas{"InformesFacturasScreen"};
inline constexpr QLatin1StringView kInformesHorario{"InformesHorarioScreen"};
inline constexpr QLatin1StringView kInformes{"InformesScreen"};
inline constexpr QLatin1StringView kListaClientes{"ListaClientesScreen"};
inline constexpr QLatin1StringView kListaDocumentos{"ListaDocumentosScreen"};
inline constexpr QLatin1StringView kListaPedidosCitas{"ListaPedidosCitasScreen"};
inline constexpr QLatin1StringView kListaPresupuestosCapitulados{
    "ListaPresupuestosCapituladosScreen"};
inline constexpr QLatin1StringView kListaReparaciones{"ListaReparacionesScreen"};
inline constexpr QLatin1StringView kLogin{"LoginScreen"};
inline constexpr QLatin1StringView kMiNegocio{"MiNegocioScreen"};
inline constexpr QLatin1StringView kModulos{"ModulosScreen"};
inline constexpr QLatin1StringView kNuevoDocumento{"NuevoDocumentoScreen"};
inline constexpr QLatin1StringView kOpciones{"OpcionesScreen"};
inline constexpr QLatin1StringView kRegistroEmpresa{"RegistroEmpresaScreen"};
inline constexpr QLatin1StringView kSeguimientoReparacion{"SeguimientoReparacionScreen"};
inline constexpr QLatin1StringView kSeleccionUsuario{"SeleccionUsuarioScreen"};
inline constexpr QLatin1StringView kSeriesCobro{"SeriesCobro"};
inline constexpr QLatin1StringView kStock{"StockScreen"};
inline constexpr QLatin1StringView kTaller{"TallerScreen"};
inline constexpr QLatin1StringView kTickets{"TicketsScreen"};
inline constexpr QLatin1StringView kTpv{"TpvScreen"};
inline constexpr QLatin1StringView kUsuarios{"UsuariosScreen"};
inline constexpr QLatin1StringView kVentas{"VentasScreen"};

}  // namespace qx::pantallas
