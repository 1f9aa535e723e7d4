/*
 * Shows the current company's families as a column of rows and starts creating, editing and
 * deleting them. A live flow feeds pintar, which throws the column away and builds it again from
 * the flow's state when that state changes. Saving and deleting go to a FamiliaRepository and
 * leave the rows alone, so the list follows the flow and not the code that wrote. Dialogs and
 * coroutines may still be running when the screen is gone, so they hold a QPointer to it or
 * capture the application context and company id instead.
 */
#include "features/productos/familias_screen.h"

#include "features/productos/piezas_productos.h"
#include "shared/widgets/dialog_familia.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

using namespace productos;

FamiliasScreen::FamiliasScreen(ContextoApp &app, QWidget *parent) : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("FamiliasScreen"));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(barraProductos(app_, QStringLiteral("Familias"), this).barra);
    auto *scroll = crearDesplazamiento(nullptr, this, Desplazamiento::libre);
    scroll->setObjectName(QStringLiteral("listaFamilias"));
    auto *cuerpo = new QWidget(scroll);
    lista_ = new QVBoxLayout(cuerpo);
    // The floating button is at least 48 high and stands 20 above the bottom edge, so it covers 68
    // px; the 80 px margin lets the last row scroll clear of it.
    lista_->setContentsMargins(16, 16, 16, 80);
    lista_->setSpacing(8);
    scroll->setWidget(cuerpo);
    raiz->addWidget(scroll, 1);
    // A child of the screen that is in no layout, so it can lie over the list; resizeEvent gives
    // it its size and place.
    nueva_ = botonFlotante(QStringLiteral("Nueva familia"), icono(Icono::Mas, Qt::white),
                           QColor::fromRgba(0xFF7864C8), this);
    nueva_->setObjectName(QStringLiteral("botonNuevaFamilia"));
    connect(nueva_, &QPushButton::clicked, this, [this] { abrirNueva(); });
    familias_ = flujoFamilias(app_);
    // A notifier runs on later changes and not for the value already there, which is why pintar is
    // also called by hand below.
    sub_ = familias_->estado.addNotifier([this] { pintar(); });
    pintar();
}

// Members are destroyed in reverse order of declaration: sub_ stops listening before the flow it
// watches goes.
FamiliasScreen::~FamiliasScreen() = default;

// Tests the state in the order loading, error, empty, rows, and returns at the first that fits. It
// works on a copy of the state, so the families stay put while their rows are built.
void FamiliasScreen::pintar() {
    vaciarProductos(lista_);
    const auto e = familias_->estado.value();
    if (e.cargando) {
        lista_->addStretch();
        lista_->addWidget(new IndicadorCircular(28, this), 0, Qt::AlignCenter);
        lista_->addStretch();
        return;
    }
    if (e.error) {
        auto *l = new QLabel(QStringLiteral("Error: ") + QString::fromStdString(*e.error), this);
        l->setObjectName(QStringLiteral("errorLista"));
        lista_->addWidget(l, 1, Qt::AlignCenter);
        return;
    }
    if (!e.valor || e.valor->empty()) {
        lista_->addWidget(
            estadoVacio(icono(Icono::Categoria,
                              conOpacidad(QXTheme::de(this).colores().onSurface, 0.3), 48),
                        QStringLiteral("Sin familias todavía"),
                        QStringLiteral("Crea una familia para agrupar tus productos"), this),
            1);
        return;
    }
    for (const Familia &f : *e.valor) lista_->addWidget(fila(f));
    lista_->addStretch();
}

// The id selector keeps the border on the row itself: QLabel is also a QFrame, and a plain QFrame
// rule would frame the name too.
QWidget *FamiliasScreen::fila(const Familia &f) {
    const auto &c = QXTheme::de(this).colores();
    auto *w = new QFrame(this);
    w->setObjectName(QStringLiteral("familia_") + QString::fromStdString(f.id));
    w->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3;"
                                    " border-radius: 12px; }")
                         .arg(w->objectName(), c.surface.name(),
                              conOpacidad(c.onSurface, 0.12).name(QColor::HexArgb)));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(12, 10, 8, 10);
    h->setSpacing(12);
    auto *tile = new QWidget(w);
    tile->setFixedSize(40, 40);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;")
                            .arg(conOpacidad(f.colorValue(), 0.15).name(QColor::HexArgb)));
    // The family's colour, darkened or lightened until the drawing stands out of its tile.
    auto *ic = new FamiliaIcon(f.iconId, legibleSobre(f.colorValue(), c.surface, 3.0), 22, tile);
    // The tile has no layout, so the drawing is centred by hand: (40 - 22) / 2 = 9.
    ic->move(9, 9);
    h->addWidget(tile);
    auto *nombre = new QLabel(QString::fromStdString(f.nombre), w);
    nombre->setObjectName(QStringLiteral("nombre"));
    QFont fn = nombre->font();
    fn.setBold(true);
    nombre->setFont(fn);
    h->addWidget(nombre, 1);
    auto *editar = new QToolButton(w);
    editar->setObjectName(QStringLiteral("editar"));
    editar->setIcon(icono(Icono::Lapiz, conOpacidad(c.onSurface, 0.4), 18));
    editar->setAutoRaise(true);
    // The family is captured by value because the reference belongs to pintar's local copy, gone
    // long before a click.
    connect(editar, &QToolButton::clicked, this, [this, f] { abrirEditar(f); });
    auto *borrarB = new QToolButton(w);
    borrarB->setObjectName(QStringLiteral("borrar"));
    borrarB->setIcon(icono(Icono::Papelera, conOpacidad(c.error, 0.6), 18));
    borrarB->setAutoRaise(true);
    connect(borrarB, &QToolButton::clicked, this, [this, f] { borrar(f); });
    h->addWidget(editar);
    h->addWidget(borrarB);
    return w;
}

// The callback runs once the family is stored, when the screen may have been closed; then the
// message is skipped.
DialogFamilia *FamiliasScreen::abrirNueva() {
    QPointer<FamiliasScreen> yo(this);
    return productos::abrirFamiliaNueva(this, app_, [yo](const Familia &f) {
        if (yo)
            mostrarConfirmacion(
                yo, QStringLiteral("Familia \"%1\" creada").arg(QString::fromStdString(f.nombre)));
    });
}

// The company id is read as the dialog opens, so a change of company before saving does not send
// the edit elsewhere.
DialogFamilia *FamiliasScreen::abrirEditar(const Familia &f) {
    ContextoApp *app = &app_;
    const std::string empresa = app_.sesion.empresaId.value();
    auto *d =
        new DialogFamilia(this, f,
                          [app, empresa, f](QString nombre, std::uint32_t color,
                                            std::optional<std::string> icono) -> QCoro::Task<void> {
                              // "No icon" clears the stored icon.
                              const Familia nueva =
                                  f.copyWith(nombre.toStdString(), color,
                                             Opcional<std::string>::tal(std::move(icono)));
                              FamiliaRepository repo = app->repositorios.familias(empresa);
                              co_await repo.actualizar(nueva);
                          });
    // The dialog deletes itself on closing, so the returned pointer is good just until then.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->abrir();
    return d;
}

// Takes the family by value: the coroutine outlasts the click, and a repaint may delete the row
// that held it. Success shows no message; failure leaves the list as it was and shows the error.
QCoro::Task<void> FamiliasScreen::borrar(Familia f) {
    QPointer<FamiliasScreen> yo(this);
    const bool si = co_await confirmarBorrado(
        this, QStringLiteral("Borrar familia"),
        QStringLiteral("¿Seguro que quieres borrar \"%1\"? Los productos de esta familia quedarán "
                       "sin familia asignada.")
            .arg(QString::fromStdString(f.nombre)));
    // The screen can go while the question is open, so this check must come before app_ is read
    // again.
    if (!si || !yo) co_return;
    FamiliaRepository repo = app_.repositorios.familias(app_.sesion.empresaId.value());
    try {
        co_await repo.borrar(f.id);
    } catch (const std::exception &e) {
        if (yo) mostrarError(yo, QStringLiteral("Error al borrar: ") + QString::fromUtf8(e.what()));
    }
}

// Places the button 20 px from the right and bottom edges: in a 400 x 600 screen, a 150 x 48
// button goes to (230, 532). A null event skips the base handler and still places it.
void FamiliasScreen::resizeEvent(QResizeEvent *event) {
    if (event) QWidget::resizeEvent(event);
    nueva_->adjustSize();
    nueva_->move(width() - nueva_->width() - 20, height() - nueva_->height() - 20);
    nueva_->raise();
}

}  // namespace qx
