/*
 * Opens the workshop lists in a tall sheet over another screen. The three public functions differ
 * only in the content they ask for; they share one opener, which creates the sheet and leaves its
 * deletion to Qt. The constructor then builds either a tab widget with both lists, under a header
 * made here, or a single list that fills the sheet. In both cases the size is worked out once,
 * from the parent's window, when the sheet is built.
 */
#include "features/taller/consultas_taller_sheet.h"

#include "features/taller/lista_pedidos_citas_screen.h"
#include "features/taller/lista_reparaciones_screen.h"
#include "features/taller/taller_card.h"
#include "shared/widgets/barra_superior.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

namespace {

// Used for the tabbed sheet alone; the single lists are added without it. The close button ends
// the dialog through reject().
QWidget *cabeceraConsultas(ConsultasTallerSheet *hoja) {
    auto *w = new QWidget(hoja);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(4, 0, 0, 0);
    h->addWidget(vistaIcono(Icono::Lupa, QXTheme::actual().colores().onSurface, 20, w));
    auto *t = new QLabel(QStringLiteral("Consultas"), w);
    t->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 800;"));
    h->addWidget(t, 1);
    auto *cerrar = new QToolButton(w);
    cerrar->setObjectName(QStringLiteral("cerrarSheet"));
    cerrar->setIcon(icono(Icono::Cerrar, QXTheme::actual().colores().onSurface, 20));
    cerrar->setAutoRaise(true);
    QObject::connect(cerrar, &QToolButton::clicked, hoja, &QDialog::reject);
    h->addWidget(cerrar);
    return w;
}

// The sheet deletes itself when it closes, so no caller gets the pointer back.
void abrirConsultas(QWidget *sobre, ContextoApp &app, ConsultasTallerSheet::Contenido c) {
    auto *hoja = new ConsultasTallerSheet(sobre, app, c);
    hoja->setAttribute(Qt::WA_DeleteOnClose);
    hoja->abrir();
}

}  // namespace

ConsultasTallerSheet::ConsultasTallerSheet(QWidget *padre, ContextoApp &app, Contenido que)
    : DialogRedondeado(padre, 20, true) {
    setObjectName(QStringLiteral("consultasTallerSheet"));
    ponerAsa();
    const qreal fraccion = que == Contenido::Ambas ? 0.92 : 0.9;
    // Without a parent a window of 1000 by 760 is assumed. With a parent window 1000 wide and 1000
    // high, both lists get min(740, 940) = 740 by 920 - 90 = 830; the height never goes below 360.
    const int alto = padre ? padre->window()->height() : 760;
    const int ancho = padre ? padre->window()->width() : 1000;
    // The sheet takes the size of its content: the list sets it.
    const QSize tamLista(std::min(740, ancho - 60), std::max(360, int(alto * fraccion) - 90));
    if (que == Contenido::Ambas) {
        contenido()->addWidget(cabeceraConsultas(this));
        auto *pestanas = new QTabWidget(this);
        pestanas->setObjectName(QStringLiteral("pestanasConsultas"));
        pestanas->setDocumentMode(true);
        pestanas->addTab(new ListaReparacionesScreen(app, false, pestanas),
                         QStringLiteral("Reparaciones"));
        pestanas->addTab(new ListaPedidosCitasScreen(app, false, pestanas),
                         QStringLiteral("Pedidos / Citas"));
        // Set on the tab widget, so the tab bar takes its height out of this size.
        pestanas->setMinimumSize(tamLista);
        contenido()->addWidget(pestanas, 1);
    } else if (que == Contenido::Reparaciones) {
        auto *l = new ListaReparacionesScreen(app, false, this);
        l->setMinimumSize(tamLista);
        contenido()->addWidget(l, 1);
    } else {
        auto *l = new ListaPedidosCitasScreen(app, false, this);
        l->setMinimumSize(tamLista);
        contenido()->addWidget(l, 1);
    }
}

void abrirListaReparaciones(QWidget *sobre, ContextoApp &app) {
    abrirConsultas(sobre, app, ConsultasTallerSheet::Contenido::Reparaciones);
}

void abrirListaPedidosCitas(QWidget *sobre, ContextoApp &app) {
    abrirConsultas(sobre, app, ConsultasTallerSheet::Contenido::PedidosCitas);
}

void mostrarConsultasTaller(QWidget *sobre, ContextoApp &app) {
    abrirConsultas(sobre, app, ConsultasTallerSheet::Contenido::Ambas);
}

}  // namespace qx
