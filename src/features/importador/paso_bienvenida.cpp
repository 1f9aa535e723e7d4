/*
 * Draws the wizard's welcome page and runs its two side jobs: writing the template workbooks and
 * synchronising the counters. The constructor builds the page once; afterwards the button states
 * and the message box are what changes. The templates are written straight through on the calling
 * thread and end in a dialog or an error notice. The synchronisation is a coroutine that may
 * outlive the page, so it checks for the page before touching a member again. Neither job has to
 * run before the import starts: that button just calls the callback the owner gave.
 */
#include "features/importador/paso_bienvenida.h"

#include "core/platform/fuentes.h"
#include "core/platform/impresoras.h"
#include "core/util/texto.h"
#include "features/importador/pasos_importador.h"
#include "features/importador/piezas_importador.h"
#include "shared/importacion/plantillas_importacion.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace qx {

namespace {

// Gives back the label it was handed, so that a label can be made, centred and added to a layout
// in one expression.
QLabel *centrado(QLabel *l) {
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Builds one row of the import order: the number, the step's tile, then its title over its
// subtitle. The texts get the stretch, so the numbers and tiles of all rows stay aligned at the
// left.
QWidget *lineaOrden(int n, const InfoPaso &p, QWidget *parent) {
    const QXTheme &t = QXTheme::de(parent);
    auto *w = new QWidget(parent);
    auto *fila = new QHBoxLayout(w);
    fila->setContentsMargins(0, 4, 0, 4);
    fila->setSpacing(10);
    auto *num = new QLabel(QString::number(n), w);
    num->setObjectName(QStringLiteral("numeroOrden"));
    num->setFixedSize(22, 22);
    num->setAlignment(Qt::AlignCenter);
    num->setFont(fuenteTexto(11, 700));
    // The radius is half of the fixed 22 pixel side, which makes the badge a circle; change the
    // size and the radius together.
    num->setStyleSheet(QStringLiteral("QLabel#numeroOrden { color: %1; background: %2; "
                                      "border-radius: 11px; }")
                           .arg(t.colores().onSurface.name(),
                                conOpacidad(t.colores().onSurface, 0.1).name(QColor::HexArgb)));
    fila->addWidget(num);
    fila->addWidget(tileIcono(p.icono, p.color, 34, w));
    auto *textos = new QVBoxLayout;
    textos->setSpacing(0);
    textos->addWidget(textoImportador(p.titulo, 14, 700, t.colores().onSurface, w));
    textos->addWidget(textoImportador(p.subtitulo, 12, 400, t.colores().onSurfaceVariant, w));
    fila->addLayout(textos, 1);
    return w;
}

}  // namespace

// The callbacks are taken by value. `empresaId` and `sincronizar` move into members, so the body
// must test `sincronizar_` and not the parameter it was moved from. `comenzar` has no member: the
// start button's connection holds its own copy.
PasoBienvenida::PasoBienvenida(std::function<std::string()> empresaId,
                               AccionSincronizar sincronizar, std::function<void()> comenzar,
                               QWidget *parent)
    : QWidget(parent), empresaId_(std::move(empresaId)), sincronizar_(std::move(sincronizar)) {
    setObjectName(QStringLiteral("pasoBienvenida"));
    const QXTheme &t = QXTheme::de(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 16, 24, 24);
    col->setSpacing(14);
    col->addWidget(tileIcono(Icono::ArchivoSubida, t.colores().primary, 64, this), 0,
                   Qt::AlignHCenter);
    QLabel *titulo = centrado(new QLabel(QStringLiteral("Guía de importación de datos"), this));
    titulo->setFont(fuenteTitulo(24, 800));
    col->addWidget(titulo);
    col->addWidget(centrado(textoImportador(
        QStringLiteral("Te guiaremos paso a paso para importar todos tus datos históricos en el "
                       "orden correcto. Cada paso incluye una doble verificación antes de "
                       "confirmar."),
        14, 400, conOpacidad(t.colores().onSurface, 0.7), this)));
    col->addWidget(ordenImportacion());
    QFrame *nota = panelTintado(colores_importador::ambar, this, QStringLiteral("notaOpcional"));
    auto *filaNota = new QHBoxLayout;
    filaNota->addWidget(vistaIcono(Icono::Informacion, colores_importador::ambar, 18, nota), 0,
                        Qt::AlignTop);
    filaNota->addWidget(
        textoImportador(QStringLiteral("Cada paso es opcional — puedes omitir los que no "
                                       "necesites. Los datos ya importados no se perderán si "
                                       "cancelas a mitad."),
                        13, 500, QColor(0x92610A), nota),
        1);
    columnaDe(nota)->addLayout(filaNota);
    col->addWidget(nota);
    descargar_ = botonContorno(QStringLiteral("descargarPlantillas"),
                               QStringLiteral("Descargar plantillas (.xlsx)"), Icono::Descarga,
                               t.colores().primary, this);
    connect(descargar_, &QPushButton::clicked, this, [this] { descargarPlantillas(); });
    col->addWidget(descargar_);
    sincronizarBoton_ = botonContorno(QStringLiteral("sincronizarContadores"),
                                      QStringLiteral("Sincronizar contadores"), Icono::Historial,
                                      t.colores().primary, this);
    // Without a synchronisation action the button stays visible but disabled, and the tooltip
    // gives the reason.
    sincronizarBoton_->setEnabled(bool(sincronizar_));
    if (!sincronizar_)
        sincronizarBoton_->setToolTip(
            QStringLiteral("La sincronización de contadores aún no está disponible en esta "
                           "versión."));
    connect(sincronizarBoton_, &QPushButton::clicked, this, [this] { sincronizarContadores(); });
    col->addWidget(sincronizarBoton_);
    // An empty box that keeps the message's place between the synchronisation button and the start
    // button. `pintarMensaje` fills it later, without rebuilding the rest of the page.
    cajaMensaje_ = new QWidget(this);
    new QVBoxLayout(cajaMensaje_);
    cajaMensaje_->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(cajaMensaje_);
    QPushButton *empezar =
        botonRelleno(QStringLiteral("comenzarImportacion"), QStringLiteral("Comenzar importación"),
                     Icono::Chevron, t.colores().primary, this);
    // Called without a test, so the owner must pass a callback that is set: calling an empty
    // std::function throws.
    connect(empezar, &QPushButton::clicked, this, [comenzar] { comenzar(); });
    col->addWidget(empezar);
    col->addStretch(1);
}

// The numbers come from the position in `pasosImportacion()`: the first entry shows 1 because `n`
// is raised before use. Reordering that list renumbers the panel by itself.
QWidget *PasoBienvenida::ordenImportacion() {
    const QXTheme &t = QXTheme::de(this);
    QFrame *caja = panelTintado(t.colores().outline, this, QStringLiteral("ordenImportacion"));
    columnaDe(caja)->addWidget(textoImportador(QStringLiteral("Orden de importación"), 14, 700,
                                               t.colores().onSurface, caja));
    int n = 0;
    for (const InfoPaso &p : pasosImportacion())
        columnaDe(caja)->addWidget(lineaOrden(++n, p, caja));
    return caja;
}

void PasoBienvenida::descargarPlantillas() {
    if (generando_) return;
    generando_ = true;
    descargar_->setEnabled(false);
    descargar_->setText(QStringLiteral("Generando plantillas…"));
    QString carpeta;
    QStringList rutas;
    QString error;
    // A failure is kept as text instead of being reported here, so the button is restored below
    // before either outcome is shown.
    try {
        carpeta = carpetaPlantillas();
        rutas = escribirPlantillas(carpeta);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    generando_ = false;
    descargar_->setEnabled(true);
    descargar_->setText(QStringLiteral("Descargar plantillas (.xlsx)"));
    if (!error.isEmpty()) {
        mostrarError(this, QStringLiteral("Error generando plantillas: ") + error);
        return;
    }
    mostrarDialogoExito(carpeta, rutas);
}

// Opens the dialog that tells where the templates were written, with one line for each path in
// `rutas`. It is a child of the window, not of this step, so the two have separate lifetimes.
void PasoBienvenida::mostrarDialogoExito(const QString &carpeta, const QStringList &rutas) {
    const QXTheme &t = QXTheme::de(this);
    auto *d = new DialogRedondeado(window(), 18, true);
    d->setObjectName(QStringLiteral("dialogoPlantillas"));
    // No pointer to the dialog is kept, so it has to delete itself when it closes.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setMinimumWidth(460);
    auto *col = d->contenido();
    auto *cab = new QHBoxLayout;
    cab->addWidget(tileIcono(Icono::Marca, QColor(0x10B981), 36, d));
    QLabel *titulo = new QLabel(QStringLiteral("Plantillas listas"), d);
    titulo->setFont(fuenteTitulo(19, 700));
    cab->addWidget(titulo, 1);
    col->addLayout(cab);
    col->addWidget(textoImportador(
        rutas.size() == 1 ? QStringLiteral("Se ha generado 1 archivo en:")
                          : QStringLiteral("Se han generado %1 archivos en:").arg(rutas.size()),
        14, 400, t.colores().onSurface, d));
    auto *ruta = new QLabel(carpeta, d);
    ruta->setObjectName(QStringLiteral("rutaPlantillas"));
    ruta->setFont(fuente(familias::dmMono, 12));
    ruta->setWordWrap(true);
    ruta->setMinimumWidth(420);
    // Lets the user select the folder's path with the mouse and copy it.
    ruta->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ruta->setStyleSheet(QStringLiteral("QLabel#rutaPlantillas { background: %1; border-radius: "
                                       "8px; padding: 8px; }")
                            .arg(conOpacidad(t.colores().onSurface, 0.06).name(QColor::HexArgb)));
    col->addWidget(ruta);
    for (const QString &r : rutas) {
        auto *fila = new QHBoxLayout;
        fila->addWidget(vistaIcono(Icono::Resumen, colores_importador::verde, 16, d));
        // The folder is already shown above, so each line gives the bare name:
        // "/datos/clientes.xlsx" shows as "clientes.xlsx".
        QLabel *nombre =
            textoImportador(QFileInfo(r).fileName(), 13, 500, t.colores().onSurface, d);
        nombre->setWordWrap(false);
        fila->addWidget(nombre, 1);
        col->addLayout(fila);
    }
    col->addWidget(textoImportador(QStringLiteral("Las columnas marcadas con * son obligatorias."),
                                   12, 400, t.colores().onSurfaceVariant, d));
    QPushButton *cerrar =
        botonTextoImportador(QStringLiteral("cerrarDialogo"), QStringLiteral("Cerrar"),
                             Icono::Cerrar, t.colores().primary, d);
    connect(cerrar, &QPushButton::clicked, d, &QDialog::accept);
    QPushButton *abrir =
        botonRelleno(QStringLiteral("abrirCarpeta"), QStringLiteral("Abrir carpeta"),
                     Icono::Bandeja, t.colores().primary, d);
    // The dialog may still be open when the wizard has moved on and this step is gone; the guarded
    // pointer then reads null instead of dangling. The folder is captured as a copy for the same
    // reason.
    QPointer<QWidget> sobre(this);
    connect(abrir, &QPushButton::clicked, d, [d, carpeta, sobre] {
        d->accept();
        abrirCarpetaOAvisar(sobre, carpeta);
    });
    filaPie(col, nullptr, cerrar, abrir);
    d->abrir();
}

// Runs the synchronisation and shows its message. The button is disabled while it runs, and
// `sincronizando_` also stops a second call that does not come from the button.
QCoro::Task<void> PasoBienvenida::sincronizarContadores() {
    if (!sincronizar_ || sincronizando_) co_return;
    QPointer<PasoBienvenida> yo(this);
    sincronizando_ = true;
    sincronizarBoton_->setEnabled(false);
    sincronizarBoton_->setText(QStringLiteral("Sincronizando…"));
    // A local copy keeps the callable and what it captured alive while its task is suspended, even
    // if the step and `sincronizar_` are destroyed meanwhile.
    const AccionSincronizar accion = sincronizar_;
    QString mensaje;
    try {
        // The company's id is asked for at each run, not when the page is built. Being inside the
        // try, a failure to get it is told like one of the action itself.
        mensaje = co_await accion(empresaId_());
    } catch (const std::exception &e) {
        // The prefix keeps the text from beginning with "✓", so `pintarMensaje` paints it in
        // amber.
        mensaje = QStringLiteral("⚠ ") + QString::fromUtf8(e.what());
    }
    // The user may have left during the wait. This test must come before any member is used.
    if (!yo) co_return;
    sincronizando_ = false;
    sincronizarBoton_->setEnabled(true);
    sincronizarBoton_->setText(QStringLiteral("Sincronizar contadores"));
    mensajeSync_ = mensaje;
    pintarMensaje();
}

// Empties the box and paints the last message, so repeated synchronisations replace the text
// instead of piling up. With no message yet the box stays empty.
void PasoBienvenida::pintarMensaje() {
    auto *col = cajaMensaje_->layout();
    while (QLayoutItem *it = col->takeAt(0)) {
        // `takeAt` hands over the layout item but not its widget, so each is released on its own.
        if (it->widget()) it->widget()->deleteLater();
        delete it;
    }
    if (!mensajeSync_) return;
    // The first character decides the look: a text beginning with "✓" is green, and any other,
    // such as "⚠ …", is amber.
    const bool bien = mensajeSync_->startsWith(QStringLiteral("✓"));
    QFrame *caja = panelTintado(bien ? colores_importador::verde : colores_importador::ambar,
                                cajaMensaje_, QStringLiteral("mensajeSincronizacion"));
    columnaDe(caja)->addWidget(textoImportador(
        *mensajeSync_, 13, 500, bien ? colores_importador::verde : QColor(0x92610A), caja));
    col->addWidget(caja);
}

}  // namespace qx
