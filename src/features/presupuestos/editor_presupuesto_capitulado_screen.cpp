/*
 * Draws the editing screen of one presupuesto and passes what the user does to a controller that
 * holds the state. The screen is a stack of pages: loading, failure and, after the first
 * successful load, the editor. Controller signals drive it: a change of load state picks the page,
 * a change of content redraws the client row, chapter cards and bars, and a change of save state
 * fades the saving indicator. Edits travel the other way, from widgets to controller calls, and
 * come back as signals. Dialogs, navigation and notices reach the controller as callbacks, so it
 * needs no widget of its own.
 */
#include "features/presupuestos/editor_presupuesto_capitulado_screen.h"

#include "shared/printing/presupuesto_capitulado_pdf.h"

#include "core/util/dinero.h"
#include "core/util/tareas.h"
#include "features/clientes/selector_cliente_sheet.h"
#include "features/presupuestos/dialog_facturar_partes.h"
#include "features/presupuestos/dialog_partida.h"
#include "features/presupuestos/piezas_presupuesto.h"
#include "shared/widgets/aviso_impresion.h"
#include "shared/widgets/barra_superior.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextBlock>
#include <QVBoxLayout>

namespace qx {

using namespace presupuestos;
using Alcance = EditorPresupuestoControlador::Alcance;
using Carga = EditorPresupuestoControlador::Carga;

EditorPresupuestoCapituladoScreen::EditorPresupuestoCapituladoScreen(ContextoApp &app, QString id,
                                                                     QWidget *parent)
    : QWidget(parent), app_(app), id_(std::move(id)) {
    setObjectName(QStringLiteral("editorPresupuestoCapitulado"));
    // The controller is a child of the screen and is destroyed with it. entorno() runs here before
    // ctl_ is assigned, so it may use app_ and this but not ctl_.
    ctl_ = new EditorPresupuestoControlador(app_.repositorios, app_.sesion, id_.toStdString(),
                                            entorno(), &app_.router, this);
    pila_ = new QStackedLayout(this);
    auto *cargando = new QWidget(this);
    auto *cv = new QVBoxLayout(cargando);
    cv->addWidget(new IndicadorCircular(32, cargando), 0, Qt::AlignCenter);
    // The order of these two addWidget calls matters: alCambiarCarga selects loading as index 0
    // and failure as index 1. The editor is added later, behind them.
    pila_->addWidget(cargando);
    pila_->addWidget(construirFallo());
    connect(ctl_, &EditorPresupuestoControlador::cargaCambiada, this,
            &EditorPresupuestoCapituladoScreen::alCambiarCarga);
    connect(ctl_, &EditorPresupuestoControlador::cambiado, this,
            &EditorPresupuestoCapituladoScreen::alCambiar);
    connect(ctl_, &EditorPresupuestoControlador::guardadoCambiado, this,
            &EditorPresupuestoCapituladoScreen::pintarGuardado);
    // Comes last, so a signal sent while starting finds its slots connected and the pages and
    // textoFallo_ already built.
    ctl_->iniciar();
}

// Builds the callbacks through which the controller navigates, asks and notifies. They capture the
// router, the app and a guarded pointer to the screen, never this itself, because a call may come
// from a coroutine that resumes after the screen is gone.
EditorPresupuestoControlador::Entorno EditorPresupuestoCapituladoScreen::entorno() {
    EditorPresupuestoControlador::Entorno e;
    AppRouter *router = &app_.router;
    ContextoApp *app = &app_;
    // Becomes null when the screen is destroyed, so callbacks run after that pass or test a null
    // parent instead of a dangling one.
    QPointer<QWidget> yo(this);
    e.go = [router](const QString &r) { router->go(r); };
    e.push = [router](const QString &r) { router->push(r); };
    e.volver = [router](const QString &r) { router->volver(r); };
    auto elegirCliente = [yo, app]() -> QCoro::Task<std::optional<Cliente>> {
        // The caller awaits a task in either case, so a vanished screen answers with a finished
        // task holding no client. The inner lambda captures nothing, so its coroutine does not
        // depend on the temporary closure that dies with this statement.
        if (!yo) return []() -> QCoro::Task<std::optional<Cliente>> { co_return std::nullopt; }();
        return mostrarSelectorCliente(yo, *app);
    };
    e.elegirCliente = elegirCliente;
    e.dialogoPartida = [yo](std::optional<Partida> p) {
        return mostrarDialogoPartida(yo, std::move(p));
    };
    // The invoicing dialog also receives the client picker, so a client can be chosen from within
    // it by the same route the editor uses.
    e.dialogoFacturar = [yo, elegirCliente](std::vector<Partida> ps, std::optional<Cliente> c) {
        return mostrarDialogoFacturarPartes(yo, std::move(ps), std::move(c), elegirCliente);
    };
    e.confirmar = [yo](QString t, QString x, QString si) {
        return confirmar(yo, std::move(t), std::move(x), std::move(si));
    };
    e.elegirRutaBc3 = [yo](QString propuesto) { return elegirRutaBc3(yo, std::move(propuesto)); };
    e.avisar = [yo](QString texto, bool error) {
        if (!yo) return;
        if (error)
            mostrarError(yo, texto);
        else
            mostrarConfirmacion(yo, texto);
    };
    e.avisarArchivo = [yo](QString texto, QString ruta) {
        if (yo) avisarArchivoEscrito(yo, texto, ruta);
    };
    return e;
}

// Plain Escape leaves through the controller, like the back button. With a modifier, or for
// another key, the base class decides. The key arrives here only if the focused child did not
// accept it.
void EditorPresupuestoCapituladoScreen::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        sinEsperar(ctl_->volver());
        return;
    }
    QWidget::keyPressEvent(event);
}

// Finds the card drawn for a chapter id; null if that chapter had no card at the last redraw.
CapituloWidget *EditorPresupuestoCapituladoScreen::tarjeta(const std::string &capituloId) const {
    const auto it = tarjetas_.find(capituloId);
    return it == tarjetas_.end() ? nullptr : it->second;
}

// --- loading and failure ----------------------------------------------------------------

QWidget *EditorPresupuestoCapituladoScreen::construirFallo() {
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("falloPresupuesto"));
    auto *v = new QVBoxLayout(w);
    v->addStretch();
    auto *t = crearEtiqueta(QString(), 17, QFont::Bold, QColor(), w);
    t->setObjectName(QStringLiteral("tituloFallo"));
    t->setAlignment(Qt::AlignCenter);
    t->setWordWrap(true);
    // Kept because the page is built before the outcome is known; alCambiarCarga writes the
    // message that fits just before showing it.
    textoFallo_ = t;
    v->addWidget(t);
    auto *volver = new QPushButton(QStringLiteral("Volver a presupuestos"), w);
    volver->setObjectName(QStringLiteral("volverFallo"));
    connect(volver, &QPushButton::clicked, this, [this] { sinEsperar(ctl_->volver()); });
    v->addWidget(volver, 0, Qt::AlignCenter);
    v->addStretch();
    return w;
}

// Turns the load state into a page. The first three states return at once; lista falls out of the
// switch to fill the editor.
void EditorPresupuestoCapituladoScreen::alCambiarCarga() {
    switch (ctl_->carga()) {
    case Carga::cargando:
        pila_->setCurrentIndex(0);
        return;
    case Carga::noEncontrado:
        textoFallo_->setText(QStringLiteral("Este presupuesto no existe o se ha eliminado."));
        pila_->setCurrentIndex(1);
        return;
    case Carga::error:
        textoFallo_->setText(QStringLiteral("No se pudo abrir el presupuesto: ") +
                             ctl_->errorCarga());
        pila_->setCurrentIndex(1);
        return;
    case Carga::lista:
        break;
    }
    // The editor is built on the first successful load and reused on later ones, so a reload
    // refills the same widgets. Until then editor_ and the pointers set while building it are
    // unset, which is why the drawing methods test for it.
    if (!editor_) {
        editor_ = construirEditor();
        pila_->addWidget(editor_);
    }
    // setText does not emit textEdited, the signal connected to setTitulo, so filling the field is
    // not taken for an edit by the user.
    titulo_->setText(ctl_->titulo());
    // Unlike the title, this does emit the signal the notes listen to. The comparison in that
    // handler finds the controller's own text and writes nothing back.
    notas_->setPlainText(ctl_->notas());
    pila_->setCurrentWidget(editor_);
    alCambiar(Alcance::todo);
}

// --- the editor ---------------------------------------------------------------------------

QWidget *EditorPresupuestoCapituladoScreen::construirEditor() {
    auto *w = new QWidget(this);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(construirBarra(w));
    auto *div = new QFrame(w);
    div->setProperty("qxDivisor", true);
    div->setFixedHeight(1);
    v->addWidget(div);
    // The selection and totals bars are added to the outer layout below this area, so they stay in
    // view while the chapters scroll.
    scroll_ = crearDesplazamiento(nullptr, w, Desplazamiento::libre);
    scroll_->setObjectName(QStringLiteral("scrollPresupuesto"));
    scroll_->setWidget(construirCuerpo(scroll_));
    v->addWidget(scroll_, 1);
    v->addWidget(construirSeleccion(w));
    v->addWidget(construirTotales(w));
    return w;
}

QWidget *EditorPresupuestoCapituladoScreen::construirBarra(QWidget *padre) {
    // The back button asks first when marks are pending, then goes back through the router.
    auto *barra = new BarraSuperior(padre);
    QHBoxLayout *h = barra->fila();
    barra->volver([this] { sinEsperar(ctl_->volver()); }, QStringLiteral("atrasPresupuesto"));
    numero_ = crearEtiqueta(
        QString(), barra, 12, 700,
        QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 3px 8px;")
            .arg(rgba(tinta(QColor(kAcento), barra), 1), rgba(QColor(kAcento), 0.12)));
    numero_->setObjectName(QStringLiteral("numeroPresupuesto"));
    numero_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    h->addWidget(numero_, 0, Qt::AlignVCenter);
    titulo_ = new QLineEdit(barra);
    titulo_->setObjectName(QStringLiteral("tituloPresupuesto"));
    titulo_->setPlaceholderText(QStringLiteral("Título del presupuesto"));
    titulo_->setFrame(false);
    titulo_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none;"
                                          " font-size: 18px; font-weight: 700; }"));
    // textEdited fires for the user's changes and not for setText, so the controller hears typing
    // but not the filling done after a load.
    connect(titulo_, &QLineEdit::textEdited, ctl_, &EditorPresupuestoControlador::setTitulo);
    h->addWidget(titulo_, 1);
    h->addWidget(construirIndicador(barra));
    facturar_ = new QPushButton(barra);
    facturar_->setObjectName(QStringLiteral("alternarFacturacion"));
    connect(facturar_, &QPushButton::clicked, ctl_,
            &EditorPresupuestoControlador::alternarModoFacturacion);
    h->addWidget(facturar_);
    auto *pdf = new QPushButton(QStringLiteral("PDF"), barra);
    pdf->setObjectName(QStringLiteral("generarPdf"));
    pdf->setToolTip(QStringLiteral("Generar PDF"));
    pdf->setProperty("qxVariante", QStringLiteral("texto"));
    connect(pdf, &QPushButton::clicked, this, [this] { sinEsperar(generarPdf()); });
    h->addWidget(pdf);
    auto *bc3 = new QPushButton(QStringLiteral("BC3"), barra);
    bc3->setObjectName(QStringLiteral("exportarBc3"));
    bc3->setToolTip(QStringLiteral("Exportar BC3"));
    bc3->setProperty("qxVariante", QStringLiteral("texto"));
    connect(bc3, &QPushButton::clicked, this, [this] { sinEsperar(ctl_->exportarBc3()); });
    h->addWidget(bc3);
    return barra;
}

// Creates the PDF from copies taken before the wait, so edits made meanwhile do not reach the
// document being written. Without a loaded presupuesto or a sharing object it ends without a
// notice.
QCoro::Task<void> EditorPresupuestoCapituladoScreen::generarPdf() {
    const std::optional<PresupuestoCapitulado> p = ctl_->actual();
    // This copy of the shared pointer lives in the coroutine frame and keeps the object passed by
    // reference below alive until the wait is over.
    std::shared_ptr<Compartir> compartir = app_.impresion.compartir;
    if (!p || !compartir) co_return;
    // The user may leave while the PDF is being generated. After the co_await the code uses this
    // guarded pointer and no member of the screen.
    QPointer<EditorPresupuestoCapituladoScreen> yo(this);
    try {
        TenantConfig config = app_.sesion.tenantConfig.value();
        QString web = app_.ajustes.webPie;
        const QString ruta = co_await PresupuestoCapituladoPdf::generar(*p, std::move(config),
                                                                        std::move(web), *compartir);
        AvisoImpresion::avisarArchivo(yo, ruta);
    } catch (const std::exception &e) {
        qWarning().noquote() << "PDF del presupuesto:" << e.what();
        AvisoImpresion::avisarFallo(yo, e, QStringLiteral("Error al crear el PDF: "));
    }
}

QWidget *EditorPresupuestoCapituladoScreen::construirIndicador(QWidget *padre) {
    auto *caja = new QWidget(padre);
    auto *h = new QHBoxLayout(caja);
    h->setContentsMargins(0, 0, 0, 0);
    guardando_ = new QWidget(caja);
    guardando_->setObjectName(QStringLiteral("indicadorGuardando"));
    auto *g = new QHBoxLayout(guardando_);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(6);
    g->addWidget(new IndicadorCircular(14, guardando_));
    g->addWidget(crearEtiqueta(QStringLiteral("Guardando"), 12, QFont::DemiBold,
                               QXTheme::de(this).colores().onSurfaceVariant, guardando_));
    // Fading by opacity instead of hiding keeps the indicator's place in the bar, so the buttons
    // beside it do not shift at each save. It starts invisible.
    auto *efecto = new QGraphicsOpacityEffect(guardando_);
    efecto->setOpacity(0);
    // The widget takes ownership of the effect. pintarGuardado fetches it back with a static cast,
    // so another kind of effect here would break that cast.
    guardando_->setGraphicsEffect(efecto);
    h->addWidget(guardando_);
    noGuardado_ = new QPushButton(QStringLiteral("No guardado — reintentar"), caja);
    noGuardado_->setObjectName(QStringLiteral("reintentarGuardado"));
    noGuardado_->setProperty("qxVariante", QStringLiteral("texto"));
    noGuardado_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; }").arg(QColor(kRojo).name()));
    noGuardado_->hide();
    connect(noGuardado_, &QPushButton::clicked, ctl_,
            &EditorPresupuestoControlador::reintentarGuardado);
    h->addWidget(noGuardado_);
    return caja;
}

QWidget *EditorPresupuestoCapituladoScreen::construirCuerpo(QWidget *padre) {
    auto *w = new QWidget(padre);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(20, 16, 20, 20);
    v->setSpacing(12);
    // An empty slot that holds the client's place above the hint and the chapters; pintarCliente
    // puts a fresh row into it at each redraw.
    bloqueCliente_ = new QVBoxLayout;
    v->addLayout(bloqueCliente_);
    pista_ = crearEtiqueta(QStringLiteral("Añade el primer capítulo"), 14, QFont::Medium,
                           QXTheme::de(this).colores().onSurfaceVariant, w);
    pista_->setObjectName(QStringLiteral("pistaPrimerCapitulo"));
    pista_->setAlignment(Qt::AlignCenter);
    v->addWidget(pista_);
    // Holds nothing but chapter cards, so a position in this layout equals the chapter's index;
    // pintarCapitulos relies on that when inserting.
    capitulos_ = new QVBoxLayout;
    capitulos_->setSpacing(12);
    v->addLayout(capitulos_);
    auto *anadir = new QPushButton(QStringLiteral("+  Añadir capítulo"), w);
    anadir->setObjectName(QStringLiteral("anadirCapitulo"));
    connect(anadir, &QPushButton::clicked, ctl_, &EditorPresupuestoControlador::agregarCapitulo);
    v->addWidget(anadir, 0, Qt::AlignLeft);
    v->addWidget(construirNotas(w));
    v->addStretch(1);
    return w;
}

QWidget *EditorPresupuestoCapituladoScreen::construirNotas(QWidget *padre) {
    auto *w = new QWidget(padre);
    // With Maximum the block does not grow past its size hint, which leaves spare height to the
    // stretch at the end of the body.
    w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 8, 0, 0);
    v->setSpacing(4);
    auto *div = new QFrame(w);
    div->setProperty("qxDivisor", true);
    div->setFixedHeight(1);
    v->addWidget(div);
    v->addSpacing(6);
    v->addWidget(
        crearEtiqueta(QStringLiteral("Condiciones y notas"), 15, QFont::Bold, QColor(), w));
    v->addWidget(crearEtiqueta(QStringLiteral("Validez · condiciones de pago · observaciones"), 12,
                               QFont::Normal, QXTheme::de(this).colores().onSurfaceVariant, w));
    notas_ = new QPlainTextEdit(w);
    notas_->setObjectName(QStringLiteral("notasPresupuesto"));
    notas_->setPlaceholderText(QStringLiteral("Ej: Este presupuesto tiene validez de 30 días.\n"
                                              "Forma de pago: 50% a la firma, 50% a la entrega."));
    connect(notas_, &QPlainTextEdit::textChanged, this, [this] {
        ajustarNotas();
        // Writes back only when the text differs from the controller's. This keeps the filling
        // after a load from counting as an edit.
        if (notas_->toPlainText() != ctl_->notas()) ctl_->setNotas(notas_->toPlainText());
    });
    v->addWidget(notas_);
    // Sets the first height, since textChanged has not fired yet for an empty field.
    ajustarNotas();
    return w;
}

void EditorPresupuestoCapituladoScreen::ajustarNotas() {
    // Grows with its text up to five lines (two at least, for the hint).
    int lineas = 0;
    // Counts lines as wrapped on screen, not paragraphs: one paragraph wrapped into three lines
    // adds 3. A block without a layout, or whose layout has no lines yet, counts as 1.
    for (QTextBlock b = notas_->document()->begin(); b.isValid(); b = b.next())
        lineas += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    lineas = std::clamp(lineas, 2, 5);
    // With a line spacing of 18 px, three lines give 18 × 3 + 34 = 88 px. One line is raised to
    // two (70 px) and eight are cut to five (124 px), after which the field scrolls.
    notas_->setFixedHeight(notas_->fontMetrics().lineSpacing() * lineas + 34);
}

QWidget *EditorPresupuestoCapituladoScreen::construirSeleccion(QWidget *padre) {
    seleccion_ = new QFrame(padre);
    seleccion_->setObjectName(QStringLiteral("barraSeleccion"));
    const QColor naranja(kNaranja);
    // The selector names the frame, so the background and border do not spread to the label and
    // button inside it.
    seleccion_->setStyleSheet(QStringLiteral("QFrame#barraSeleccion { background: %1;"
                                             " border-top: 1px solid %2; }")
                                  .arg(rgba(naranja, 0.10), rgba(naranja, 0.5)));
    auto *h = new QHBoxLayout(seleccion_);
    h->setContentsMargins(20, 8, 20, 8);
    chip_ = crearEtiqueta(QString(), seleccion_, 12, 700,
                          // White on the orange deepened until it reads.
                          QStringLiteral("color: white; background: %1; border-radius: 10px; "
                                         "padding: 3px 10px;")
                              .arg(rellenoBajoBlanco(naranja).name()));
    chip_->setObjectName(QStringLiteral("chipSeleccion"));
    chip_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    h->addWidget(chip_, 0, Qt::AlignVCenter);
    totalSeleccion_ = crearEtiqueta(QString(), 14, QFont::Bold, QColor(), seleccion_);
    totalSeleccion_->setObjectName(QStringLiteral("totalSeleccion"));
    h->addWidget(totalSeleccion_, 1);
    crearFactura_ = new QPushButton(QStringLiteral("Crear factura"), seleccion_);
    crearFactura_->setObjectName(QStringLiteral("crearFactura"));
    rellenarBoton(crearFactura_, naranja);
    connect(crearFactura_, &QPushButton::clicked, this,
            [this] { sinEsperar(ctl_->crearFactura()); });
    h->addWidget(crearFactura_);
    // Starts hidden; pintarBarras shows it once invoicing mode is on and something is marked.
    seleccion_->hide();
    return seleccion_;
}

QWidget *EditorPresupuestoCapituladoScreen::construirTotales(QWidget *padre) {
    auto *barra = new QFrame(padre);
    barra->setObjectName(QStringLiteral("barraTotales"));
    barra->setStyleSheet(QStringLiteral("QFrame#barraTotales { border-top: 1px solid %1; }")
                             .arg(rgba(QXTheme::de(this).colores().outline, 1)));
    auto *h = new QHBoxLayout(barra);
    h->setContentsMargins(20, 10, 20, 12);
    h->addWidget(
        crearEtiqueta(QStringLiteral("Total sin IVA"), 15, QFont::DemiBold, QColor(), barra), 1);
    total_ = crearEtiqueta(QString(), 20, QFont::ExtraBold, tinta(QColor(kAcento), barra), barra);
    total_->setObjectName(QStringLiteral("totalPresupuesto"));
    total_->setProperty("qxSuma", QStringLiteral("total"));  // the chapters' sum
    h->addWidget(total_);
    return barra;
}

// --- drawing the state ------------------------------------------------------------------

void EditorPresupuestoCapituladoScreen::alCambiar(Alcance alcance) {
    // A change may be signalled before the editor exists or without a loaded presupuesto. The
    // painting methods below dereference both without testing again, so this check must stay ahead
    // of them.
    if (!editor_ || !ctl_->presupuesto()) return;
    // Runs before the scope is tested, so the save indicator is brought up to date for text
    // changes too.
    pintarGuardado();
    // Stops here for text changes, so typing does not rebuild the client row or refresh the cards
    // under the cursor.
    if (alcance == Alcance::textos) return;
    numero_->setText(QString::fromStdString(ctl_->presupuesto()->numeroStr()));
    pintarCliente();
    pintarCapitulos();
    pintarBarras();
}

// Replaces the whole client row at each redraw: a button to choose a client when there is no name,
// otherwise a card with the name and the buttons to change or remove it.
void EditorPresupuestoCapituladoScreen::pintarCliente() {
    if (filaCliente_) {
        // Deletion waits for the event loop because the redraw may have been started by a click on
        // a button of this very row, which must outlive its own signal. Hiding it at once avoids
        // showing two rows meanwhile.
        filaCliente_->hide();
        filaCliente_->deleteLater();
    }
    auto *fila = new QFrame(scroll_->widget());
    filaCliente_ = fila;
    auto *h = new QHBoxLayout(fila);
    const std::optional<QString> nombre = ctl_->nombreCliente();
    if (!nombre) {
        h->setContentsMargins(0, 0, 0, 0);
        auto *b = new QPushButton(QStringLiteral("Seleccionar cliente (opcional)"), fila);
        b->setObjectName(QStringLiteral("seleccionarCliente"));
        b->setProperty("qxVariante", QStringLiteral("texto"));
        connect(b, &QPushButton::clicked, this, [this] { sinEsperar(ctl_->elegirCliente()); });
        h->addWidget(b);
        h->addStretch();
    } else {
        fila->setProperty("qxCard", true);
        h->setContentsMargins(12, 8, 8, 8);
        h->addWidget(insigniaInicial(*nombre, fila));
        auto *n = crearEtiqueta(*nombre, 15, QFont::DemiBold, QColor(), fila);
        n->setObjectName(QStringLiteral("nombreCliente"));
        h->addWidget(n, 1);
        auto *cambiar = new QPushButton(QStringLiteral("Cambiar"), fila);
        cambiar->setObjectName(QStringLiteral("cambiarCliente"));
        cambiar->setProperty("qxVariante", QStringLiteral("texto"));
        connect(cambiar, &QPushButton::clicked, this,
                [this] { sinEsperar(ctl_->elegirCliente()); });
        h->addWidget(cambiar);
        auto *quitar =
            botonIcono(fila, QStringLiteral("quitarCliente"), QStringLiteral("Quitar cliente"), 28);
        quitar->setText(QStringLiteral("✕"));
        connect(quitar, &QPushButton::clicked, ctl_, &EditorPresupuestoControlador::quitarCliente);
        h->addWidget(quitar);
    }
    bloqueCliente_->addWidget(fila);
}

// Binds a card's actions to its chapter by a copy of the id, not by position or reference, so they
// still name the same chapter after others are added, removed or moved.
CapituloWidget::Acciones EditorPresupuestoCapituladoScreen::accionesDe(const std::string &id) {
    EditorPresupuestoControlador *c = ctl_;
    CapituloWidget::Acciones a;
    a.alternarExpandido = [c, id] { c->alternarExpandido(id); };
    a.titulo = [c, id](QString t) { c->tituloCapitulo(id, t); };
    a.borrar = [c, id] { sinEsperar(c->borrarCapitulo(id)); };
    // No item means a new one; editarPartida below opens the same dialog with the item to edit.
    a.nuevaPartida = [c, id] { sinEsperar(c->dialogoPartida(id, std::nullopt)); };
    a.editarPartida = [c, id](Partida p) { sinEsperar(c->dialogoPartida(id, std::move(p))); };
    a.borrarPartida = [c, id](std::string p) { c->borrarPartida(id, p); };
    a.alternarSeleccion = [c, id] { c->alternarCapitulo(id); };
    a.alternarPartida = [c](std::string p) { c->alternarPartida(p); };
    a.precios = [c, id](std::vector<Partida> ps) { c->preciosCapitulo(id, std::move(ps)); };
    return a;
}

// Matches the cards to the chapters by id, reusing those that exist so their widgets survive a
// redraw. With cards A, B, C and chapters C, A, card C goes to position 0 as number 1, A to
// position 1 as number 2, and B is discarded.
void EditorPresupuestoCapituladoScreen::pintarCapitulos() {
    const PresupuestoCapitulado &p = *ctl_->presupuesto();
    pista_->setVisible(p.capitulos.empty());
    std::map<std::string, CapituloWidget *> vivas;
    int n = 0;
    for (const Capitulo &c : p.capitulos) {
        CapituloWidget *t = tarjeta(c.id);
        if (!t) t = new CapituloWidget(accionesDe(c.id), scroll_->widget());
        // Taking the card out and inserting it again puts both new and moved cards in order. The
        // position is n before the increment below, hence 0-based, while the number shown starts
        // at 1.
        capitulos_->removeWidget(t);
        capitulos_->insertWidget(n, t);
        CapituloWidget::Vista vista;
        vista.capitulo = c;
        vista.numero = ++n;
        vista.expandido = ctl_->expandido(c.id);
        vista.facturacion = ctl_->modoFacturacion();
        vista.seleccion = ctl_->seleccion();
        t->mostrar(vista);
        vivas[c.id] = t;
        // A card still in use leaves the old map, so what remains there after the loop belongs to
        // chapters that no longer exist.
        tarjetas_.erase(c.id);
    }
    for (auto &[id, t] : tarjetas_) {
        capitulos_->removeWidget(t);
        // deleteLater acts when control returns to the event loop, and a card may be the source of
        // the action being handled. Until then it must not be seen over the others.
        t->hide();
        t->deleteLater();
    }
    tarjetas_ = std::move(vivas);
}

void EditorPresupuestoCapituladoScreen::pintarBarras() {
    const bool modo = ctl_->modoFacturacion();
    facturar_->setText(modo ? QStringLiteral("Cancelar") : QStringLiteral("Facturar"));
    facturar_->setToolTip(modo ? QStringLiteral("Salir modo facturación")
                               : QStringLiteral("Facturar partes"));
    rellenarBoton(facturar_, modo ? QColor(kNaranja) : QColor());
    const int n = ctl_->seleccionadas();
    // Both conditions are needed: invoicing mode with nothing marked shows no bar, and marks do
    // not show it outside the mode.
    seleccion_->setVisible(modo && n > 0);
    chip_->setText(textoPartidas(n));
    totalSeleccion_->setText(formatearNumero(ctl_->totalSeleccionado(), 2) +
                             QStringLiteral(" € sin IVA"));
    const bool ocupado = ctl_->facturando();
    crearFactura_->setEnabled(!ocupado);
    crearFactura_->setText(ocupado ? QStringLiteral("Creando factura…")
                                   : QStringLiteral("Crear factura"));
    // While the invoice is being created the body and the mode button are disabled, so neither
    // items nor marks can be changed from them. A later redraw with facturando() false enables
    // them again.
    scroll_->setEnabled(!ocupado);
    facturar_->setEnabled(!ocupado);
    total_->setText(textoImporte(ctl_->presupuesto()->totalSinIva()));
}

// Shows the save state: a failure brings up the retry button with the last error as its tooltip,
// and saving fades the indicator in, or out when it ends.
void EditorPresupuestoCapituladoScreen::pintarGuardado() {
    // The controller can report a save state before the editor, and with it the indicator, has
    // been built.
    if (!guardando_) return;
    using Estado = GuardadoPresupuesto::Estado;
    const Estado e = ctl_->estadoGuardado();
    noGuardado_->setVisible(e == Estado::fallido);
    noGuardado_->setToolTip(ctl_->guardado() ? ctl_->guardado()->ultimoError() : QString());
    auto *efecto = static_cast<QGraphicsOpacityEffect *>(guardando_->graphicsEffect());
    const qreal destino = e == Estado::guardando ? 1.0 : 0.0;
    // qFuzzyCompare does not work against 0, so both sides are shifted by 1: 0 and 0 compare as 1
    // and 1. Matching opacity is not enough to stop here: a fade towards 1 that has just begun
    // still reads 0, and if saving ends then it must be stopped or it would run on to 1.
    if (qFuzzyCompare(efecto->opacity() + 1, destino + 1) &&
        guardando_->findChildren<QPropertyAnimation *>().isEmpty())
        return;
    // Stops earlier fades so two do not write the same opacity. They are found because each is
    // created as a child of guardando_.
    for (auto *previa : guardando_->findChildren<QPropertyAnimation *>()) previa->stop();
    auto *anim = new QPropertyAnimation(efecto, "opacity", guardando_);
    anim->setDuration(300);
    // With no start value set, the animation begins at the current opacity: a fade-in interrupted
    // at 0.4 goes from 0.4 back to 0 without a jump.
    anim->setEndValue(destino);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace qx
