/*
 * Builds a plain centred page from a route: a title looked up from the screen's type name, and
 * under it one line with the route and the values it carries. Everything is computed once in the
 * constructor from `pagina`, of which a copy is kept for the accessor; nothing is updated
 * afterwards.
 */
#include "features/placeholders/pantalla_provisional.h"

#include "shared/widgets/qx_theme.h"

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace qx {

// The table is built on the first call and shared by all later ones. Keys must match the type name
// exactly, capitals included, and not all of them end in "Screen": "SeriesCobro" is one that does
// not.
QString PantallaProvisional::tituloDe(const QString &pantalla) {
    static const QHash<QString, QString> titulos{
        {QStringLiteral("SeguimientoReparacionScreen"), QStringLiteral("Seguimiento de reparación")},
        {QStringLiteral("LoginScreen"), QStringLiteral("Iniciar sesión")},
        {QStringLiteral("SeleccionUsuarioScreen"), QStringLiteral("Selección de usuario")},
        {QStringLiteral("HomeScreen"), QStringLiteral("Inicio")},
        {QStringLiteral("VentasScreen"), QStringLiteral("Ventas")},
        {QStringLiteral("TpvScreen"), QStringLiteral("TPV")},
        {QStringLiteral("TicketsScreen"), QStringLiteral("Tickets")},
        {QStringLiteral("CierresScreen"), QStringLiteral("Cierres de caja")},
        {QStringLiteral("ListaDocumentosScreen"), QStringLiteral("Documentos")},
        {QStringLiteral("ComanderoScreen"), QStringLiteral("Comandero")},
        {QStringLiteral("ClientesScreen"), QStringLiteral("Clientes")},
        {QStringLiteral("ListaClientesScreen"), QStringLiteral("Clientes y proveedores")},
        {QStringLiteral("FichaClienteScreen"), QStringLiteral("Ficha de cliente")},
        {QStringLiteral("GestionScreen"), QStringLiteral("Productos y clientes")},
        {QStringLiteral("CatalogoScreen"), QStringLiteral("Catálogo")},
        {QStringLiteral("FamiliasScreen"), QStringLiteral("Familias")},
        {QStringLiteral("EditorRapidoScreen"), QStringLiteral("Editor rápido")},
        {QStringLiteral("StockScreen"), QStringLiteral("Stock")},
        {QStringLiteral("EditorDocumentoScreen"), QStringLiteral("Documento")},
        {QStringLiteral("OpcionesScreen"), QStringLiteral("Opciones")},
        {QStringLiteral("MiNegocioScreen"), QStringLiteral("Mi negocio")},
        {QStringLiteral("ModulosScreen"), QStringLiteral("Módulos")},
        {QStringLiteral("UsuariosScreen"), QStringLiteral("Usuarios")},
        {QStringLiteral("ImportadorScreen"), QStringLiteral("Importador")},
        {QStringLiteral("ImpresoraScreen"), QStringLiteral("Impresoras")},
        {QStringLiteral("SeriesCobro"), QStringLiteral("Series")},
        {QStringLiteral("DispositivosScreen"), QStringLiteral("Dispositivos")},
        {QStringLiteral("DisenoFacturasScreen"), QStringLiteral("Diseño de facturas")},
        {QStringLiteral("DeclaracionResponsableScreen"), QStringLiteral("Declaración responsable")},
        {QStringLiteral("NuevoDocumentoScreen"), QStringLiteral("Nuevo documento")},
        {QStringLiteral("ConsultarScreen"), QStringLiteral("Consultar")},
        {QStringLiteral("TallerScreen"), QStringLiteral("Taller")},
        {QStringLiteral("ListaReparacionesScreen"), QStringLiteral("Reparaciones")},
        {QStringLiteral("ListaPedidosCitasScreen"), QStringLiteral("Pedidos y citas")},
        {QStringLiteral("ListaPresupuestosCapituladosScreen"), QStringLiteral("Presupuestos por capítulos")},
        {QStringLiteral("EditorPresupuestoCapituladoScreen"), QStringLiteral("Presupuesto por capítulos")},
        {QStringLiteral("ControlHorarioScreen"), QStringLiteral("Control horario")},
        {QStringLiteral("InformesHorarioScreen"), QStringLiteral("Informes de horario")},
        {QStringLiteral("InformesScreen"), QStringLiteral("Facturación e informes")},
        {QStringLiteral("InformesFacturasScreen"), QStringLiteral("Informe de facturas")},
    };
    // A name that is not in the table comes back unchanged, so an unlisted "OtraScreen" is titled
    // "OtraScreen" and the title is not left blank.
    return titulos.value(pantalla, pantalla);
}

PantallaProvisional::PantallaProvisional(const PaginaRuta &pagina, QWidget *parent)
    : QWidget(parent), pagina_(pagina), titulo_(tituloDe(pagina.pantalla)) {
    // The object name keeps the raw type name while the property carries the translated title, so
    // code holding only a QWidget pointer can read both without knowing this class.
    setObjectName(pagina.pantalla);
    setProperty("titulo", titulo_);
    const QXTheme &tema = QXTheme::de(this);
    auto *col = new QVBoxLayout(this);
    // This stretch and the one at the end share the spare height, which keeps the two labels in
    // the middle.
    col->addStretch();
    auto *t = new QLabel(titulo_, this);
    t->setObjectName(QStringLiteral("tituloPantalla"));
    t->setFont(tema.fuente(EstiloTexto::TitleLarge));
    t->setAlignment(Qt::AlignCenter);
    col->addWidget(t);
    // The parts are gathered in a fixed order: path parameters, arguments, then query. The first
    // two are written "key: value" and the query "key=value", so the origin of a query value can
    // still be seen.
    QStringList detalles;
    for (auto it = pagina.params.cbegin(); it != pagina.params.cend(); ++it) detalles << it.key() + QStringLiteral(": ") + it.value();
    for (auto it = pagina.args.cbegin(); it != pagina.args.cend(); ++it) detalles << it.key() + QStringLiteral(": ") + it.value();
    for (auto it = pagina.query.cbegin(); it != pagina.query.cend(); ++it) detalles << it.key() + QStringLiteral("=") + it.value();
    // For a route "/x" with parameter id = 7 and query tab = 2 the text is "/x · id: 7 · tab=2".
    // With no values the route stands alone, without a trailing separator.
    auto *d = new QLabel(detalles.isEmpty() ? pagina.ruta : pagina.ruta + QStringLiteral(" · ") + detalles.join(QStringLiteral(" · ")), this);
    d->setObjectName(QStringLiteral("detallePantalla"));
    d->setFont(tema.fuente(EstiloTexto::BodyMedium));
    d->setAlignment(Qt::AlignCenter);
    col->addWidget(d);
    col->addStretch();
}

}  // namespace qx
