/*
 * Builds a page with a top bar and, below it, a centred notice and a button. The title comes from
 * a lookup by the screen's type name and goes into the bar. The arrow in the bar and the button in
 * the body run the same `volver` callback, which is the page's only behaviour; the page does not
 * navigate by itself.
 */
#include "features/placeholders/provisional_screen.h"

#include "shared/widgets/barra_superior.h"
#include "shared/widgets/qx_theme.h"

#include "core/platform/fuentes.h"
#include "shared/widgets/iconos.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

// The lookup is by exact type name in a table built on the first call and then reused. A new
// screen needs its own entry here to get a readable title.
QString ProvisionalScreen::tituloDe(const QString &pantalla) {
    static const QHash<QString, QString> titulos{
        {QStringLiteral("SeguimientoReparacionScreen"),
         QStringLiteral("Seguimiento de reparación")},
        {QStringLiteral("LoginScreen"), QStringLiteral("Iniciar sesión")},
        {QStringLiteral("SeleccionUsuarioScreen"), QStringLiteral("Selección de usuario")},
        {QStringLiteral("HomeScreen"), QStringLiteral("Inicio")},
        {QStringLiteral("VentasScreen"), QStringLiteral("Ventas")},
        {QStringLiteral("TpvScreen"), QStringLiteral("TPV")},
        {QStringLiteral("TicketsScreen"), QStringLiteral("Tickets")},
        {QStringLiteral("CierresScreen"), QStringLiteral("Cierres de caja")},
        {QStringLiteral("ListaDocumentosScreen"), QStringLiteral("Documentos")},
        {QStringLiteral("ComanderoScreen"), QStringLiteral("Comandero")},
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
        {QStringLiteral("ListaPresupuestosCapituladosScreen"),
         QStringLiteral("Presupuestos por capítulos")},
        {QStringLiteral("EditorPresupuestoCapituladoScreen"),
         QStringLiteral("Presupuesto por capítulos")},
        {QStringLiteral("ControlHorarioScreen"), QStringLiteral("Control horario")},
        {QStringLiteral("InformesHorarioScreen"), QStringLiteral("Informes de horario")},
        {QStringLiteral("InformesScreen"), QStringLiteral("Facturación e informes")},
        {QStringLiteral("InformesFacturasScreen"), QStringLiteral("Informe de facturas")},
    };
    // The second argument is the fallback: an unlisted name is returned as it came, so the bar
    // always gets some text for a non-empty name.
    return titulos.value(pantalla, pantalla);
}

ProvisionalScreen::ProvisionalScreen(const PaginaRuta &pagina, std::function<void()> volver,
                                     QWidget *parent)
    : QWidget(parent), pagina_(pagina), titulo_(tituloDe(pagina.pantalla)) {
    // The object name is the type name and the "titulo" property the translated text, both
    // readable through a plain QWidget pointer.
    setObjectName(pagina.pantalla);
    setProperty("titulo", titulo_);
    const QXTheme &tema = QXTheme::de(this);
    auto *raiz = new QVBoxLayout(this);
    // No margins on the outer layout, so the bar reaches the edges of the page; the body layout
    // brings its own margin of 24.
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    auto *barra = new BarraSuperior(this);
    // The bar gets an empty callback here because the arrow is connected further down, together
    // with the button in the body.
    BarraBtn *atras = barra->volver({}, QStringLiteral("volver"), QStringLiteral("Volver"));
    barra->titulo(titulo_, QStringLiteral("tituloPantalla"));
    barra->colocar(raiz, false);

    auto *cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(24, 24, 24, 24);
    cuerpo->setSpacing(16);
    // Paired with the stretch after the button, it centres the notice and the button in the body's
    // height.
    cuerpo->addStretch();
    // kAviso is a plain char string with an accented letter, so it is decoded explicitly as UTF-8.
    auto *aviso = new QLabel(QString::fromUtf8(kAviso), this);
    aviso->setObjectName(QStringLiteral("avisoNoDisponible"));
    aviso->setFont(tema.fuente(EstiloTexto::BodyLarge));
    aviso->setAlignment(Qt::AlignCenter);
    aviso->setWordWrap(true);
    cuerpo->addWidget(aviso);
    auto *boton = new QPushButton(QStringLiteral("Volver"), this);
    boton->setObjectName(QStringLiteral("botonVolver"));
    boton->setCursor(Qt::PointingHandCursor);
    boton->setMinimumWidth(160);
    cuerpo->addWidget(boton, 0, Qt::AlignHCenter);
    cuerpo->addStretch();
    // The stretch factor of 1 gives the body all the height the bar leaves.
    raiz->addLayout(cuerpo, 1);
    boton_ = boton;

    // The callback is moved into the lambda, and each connection below then stores its own copy.
    // An empty `volver` is allowed: the clicks do nothing, where calling an empty std::function
    // would throw.
    auto accion = [volver = std::move(volver)] {
        if (volver) volver();
    };
    // With `this` as context, both connections end when the page is destroyed.
    connect(atras, &QAbstractButton::clicked, this, accion);
    connect(boton, &QPushButton::clicked, this, accion);
}

}  // namespace qx
