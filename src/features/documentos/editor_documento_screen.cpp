/*
 * Draws the screen on which a commercial document is viewed, created and edited, and passes what
 * the user does there to an EditorDocumentoControlador. The controller holds the state and the
 * widgets are a disposable picture of it: its cambiado signal throws the content away and builds
 * it again, while totalesCambiados only rewrites the amounts in the labels already there. Inputs
 * write to the controller by line index or through a pointer to one of its strings, so cards have
 * to be built in the order of its lines. Dialogs and other slow work run as coroutines that check
 * whether the screen still exists before touching it.
 */
#include "features/documentos/editor_documento_screen.h"

#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "features/clientes/selector_cliente_sheet.h"
#include "features/comun/texto_legible.h"
#include "features/documentos/cobro_modal_sheet.h"
#include "sesion/router/apartado_de_ruta.h"
#include "shared/models/etiquetas_documento.h"
#include "shared/models/medio_pago.h"
#include "shared/widgets/avatar_empleado.h"
#include "shared/widgets/aviso_impresion.h"
#include "shared/widgets/barra_superior.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

namespace {

// Faint text of the look in force (see QXTheme::textoAtenuado).
QString estiloTenue(qreal opacidad) {
    // HexArgb puts the alpha in the colour name (#AARRGGBB). The default form of name() leaves it
    // out, and the style sheet would then paint the text at full strength.
    return QStringLiteral("color: %1;")
        .arg(QXTheme::actual().textoAtenuado(opacidad).name(QColor::HexArgb));
}

using namespace documentos;

// kAcento colours the line numbers, the edit and save buttons and the payment method chips; kVerde
// belongs to the client block.
const QColor kAcento(0xE8, 0x53, 0x3A);
const QColor kVerde(0x1A, 0x91, 0x6E);

// Gives a colour as #AARRGGBB text for style sheets, with the opacity inside the name for the same
// reason as in estiloTenue.
QString rgba(const QColor &c, qreal a) { return conOpacidad(c, a).name(QColor::HexArgb); }

// Caption of a section followed by a thin line.
QWidget *seccion(const QString &texto, QWidget *p) {
    // The caption keeps its natural width and the line takes the rest of the row through its
    // stretch of 1.
    auto *w = new QWidget(p);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 14, 0, 4);
    h->addWidget(crearEtiqueta(texto, w, 12, 600, estiloTenue(0.55)));
    auto *linea = new QFrame(w);
    linea->setFrameShape(QFrame::HLine);
    linea->setStyleSheet(estiloTenue(0.15));
    h->addWidget(linea, 1);
    return w;
}

// The style is tied to the object name because QLabel is itself a QFrame: a plain QFrame rule
// would draw a border around each label inside the box. The name has to remain "caja" for the
// style to apply.
QFrame *caja(QWidget *p, const QColor &borde, qreal grosor = 1) {
    auto *f = new QFrame(p);
    f->setObjectName(QStringLiteral("caja"));
    // The first arg() call fills %1 with the thickness; the second fills %2 with the border and %3
    // with the background, although %3 stands first in the text.
    f->setStyleSheet(QStringLiteral("QFrame#caja { background: %3; border: %1px solid %2;"
                                    " border-radius: 12px; }")
                         .arg(grosor)
                         .arg(rgba(borde, 1), QXTheme::actual().colores().surface.name()));
    return f;
}

QString textoCantidad(double v) { return textoNumeroLinea(v); }

// A dashed box holding one button (the empty client and the first line).
QWidget *recuadro(QPushButton *boton, const QString &borde, QWidget *p) {
    // As in caja, the object name keeps the dashed border on this frame alone.
    auto *f = new QFrame(p);
    f->setObjectName(QStringLiteral("recuadro"));
    f->setStyleSheet(
        QStringLiteral("QFrame#recuadro { border: 2px dashed %1; border-radius: 12px; }")
            .arg(borde));
    auto *l = new QVBoxLayout(f);
    l->setContentsMargins(4, 4, 4, 4);
    // The button may arrive without a parent; from here on the frame owns it and deletes it with
    // itself.
    boton->setParent(f);
    boton->setMinimumHeight(44);
    l->addWidget(boton);
    return f;
}

}  // namespace

// Sets things up in a fixed order: the callbacks, then the controller that takes them, then the
// signal connections, a first drawing, the start of the controller, and last the leave guard,
// whose functions need the controller.
EditorDocumentoScreen::EditorDocumentoScreen(ContextoApp &app, std::optional<TipoDocumento> tipo,
                                             std::optional<std::string> id, Imprimir imprimir,
                                             QWidget *parent)
    : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("EditorDocumentoScreen"));
    // Denser fields than the program's default: a form of many small inputs.
    setStyleSheet(QStringLiteral(
        "QLineEdit, QPlainTextEdit, QComboBox, QDateEdit { padding: 5px 8px; font-size: 13px;"
        " border-radius: 8px; }"
        " QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QDateEdit:focus"
        " { padding: 4px 7px; }"));
    // The callbacks given to the controller hold this guarded pointer and not a bare this: one
    // that runs after the screen is gone then sees null and not a dangling address.
    QPointer<EditorDocumentoScreen> yo(this);
    EditorDocumentoControlador::Entorno e;
    // The router is captured as a plain pointer, so it must outlive the controller that keeps
    // these functions.
    AppRouter *router = &app.router;
    e.push = [router](const QString &r) { router->push(r); };
    e.volver = [router](const QString &r) { router->volver(r); };
    e.elegirSerie = [yo](std::vector<SerieFact> s) { return preguntarSerie(yo, std::move(s)); };
    e.confirmar = [yo](QString t, QString x) {
        return confirmarEliminacion(yo, std::move(t), std::move(x));
    };
    // With no printing function from the caller the entry stays as Entorno creates it. Wrapping an
    // empty std::function would hide that: the entry would look set and throw when called.
    if (imprimir) e.imprimir = [yo, imprimir](Documento d) { return imprimir(yo, std::move(d)); };
    // id and the set of callbacks are moved into the controller, so neither may be used below this
    // call.
    controlador_ = new EditorDocumentoControlador(app.repositorios, app.sesion, tipo, std::move(id),
                                                  std::move(e), this);
    raiz_ = new QVBoxLayout(this);
    raiz_->setContentsMargins(0, 0, 0, 0);
    raiz_->setSpacing(0);
    // cambiado rebuilds everything, which destroys the field being typed in along with its caret.
    // Changes that only affect sums come through totalesCambiados, which leaves the fields alone.
    connect(controlador_, &EditorDocumentoControlador::cambiado, this,
            &EditorDocumentoScreen::reconstruir);
    connect(controlador_, &EditorDocumentoControlador::totalesCambiados, this,
            &EditorDocumentoScreen::refrescarTotales);
    connect(controlador_, &EditorDocumentoControlador::aviso, this, &EditorDocumentoScreen::avisar);
    connect(controlador_, &EditorDocumentoControlador::pdfGuardado, this,
            [this](const QString &ruta) { AvisoImpresion::avisarArchivo(this, ruta); });
    // The screen is drawn once before the controller starts, so there is content from the first
    // moment. The signals are connected by then, so whatever iniciar() emits already reaches the
    // screen.
    reconstruir();
    controlador_->iniciar();
    // The guard asks this controller whether there are changes and how to save them on leaving.
    // Both functions hold a plain pointer, so the controller must exist for as long as the guard
    // can call them.
    EditorDocumentoControlador *c = controlador_;
    guarda_ = new GuardaCambios(
        this, [c] { return c->hayCambios(); }, [c] { return c->guardarAlSalir(); },
        QStringLiteral("el documento"));
}

// Leaving a new document, or an edit of a stored one, with something typed asks first.
void EditorDocumentoScreen::volverOCancelar() {
    // The guard decides if and when the continuation runs. The guarded pointer makes it do nothing
    // should the controller have been destroyed in between.
    QPointer<EditorDocumentoControlador> c = controlador_;
    guarda_->salir([c] {
        if (c) c->volverOCancelar();
    });
}

// Errors and ordinary notices take different routes; the duration in ms only counts for the
// notices and is ignored for an error.
void EditorDocumentoScreen::avisar(const QString &texto, EditorDocumentoControlador::TipoAviso tipo,
                                   int ms) {
    if (tipo == EditorDocumentoControlador::TipoAviso::error)
        mostrarError(this, texto);
    else
        mostrarAviso(this, texto, ms);
}

// Replaces the whole content with a new one read from the controller. It is often reached from a
// click on a widget inside the old content, so that content is hidden and deleted later: deleting
// it here would destroy the button while its own signal is still being delivered. No pointer to an
// inner widget may be relied on after this call without a check.
void EditorDocumentoScreen::reconstruir() {
    // The scroll position is read before the old content goes and put back at the end, so a
    // rebuild halfway down a long document does not jump to the top. On the first build there is
    // no scroll area and it is 0.
    const int desplazamiento = scroll_ ? scroll_->verticalScrollBar()->value() : 0;
    if (contenido_) {
        contenido_->hide();
        contenido_->deleteLater();
    }
    // The old labels go with the old content. The list has to start empty because celdasLinea
    // appends to it, and refrescarTotales takes entry i as line i.
    totalesLinea_.clear();
    contenido_ = new QWidget(this);
    auto *v = new QVBoxLayout(contenido_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    raiz_->addWidget(contenido_);
    // Widgets made after the screen is shown appear only when shown themselves.
    struct Mostrar {
        QWidget *w;
        // Being a destructor, this runs on each way out of the function, the early returns for
        // loading and failure included, and after the children have been added.
        ~Mostrar() { w->show(); }
    } mostrar{contenido_};
    auto &c = *controlador_;
    using Carga = EditorDocumentoControlador::Carga;
    // While loading there is only the spinner: no bar and no form, so nothing can be edited before
    // the document is there.
    if (c.carga() == Carga::cargando) {
        v->addStretch();
        auto *ind = new IndicadorCircular(32, contenido_);
        ind->setObjectName(QStringLiteral("cargandoDocumento"));
        v->addWidget(ind, 0, Qt::AlignCenter);
        v->addStretch();
        return;
    }
    // Both failures share one layout and differ in the text and in the retry button, which only a
    // load error gets.
    if (c.carga() == Carga::noEncontrado || c.carga() == Carga::error) {
        v->addStretch();
        const QString t = c.carga() == Carga::noEncontrado
                              ? QStringLiteral("Documento no encontrado")
                              : QStringLiteral("No se pudo abrir el documento: ") + c.errorCarga();
        auto *l = crearEtiqueta(t, contenido_, 16, 600);
        l->setObjectName(QStringLiteral("documentoNoDisponible"));
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        v->addWidget(l);
        auto *fila = new QHBoxLayout;
        fila->addStretch();
        auto *volver = new QPushButton(QStringLiteral("Volver"), contenido_);
        volver->setObjectName(QStringLiteral("volverDocumento"));
        // No form is on screen in this state, so this goes straight to the controller without the
        // question of the leave guard.
        connect(volver, &QPushButton::clicked, this, [this] { controlador_->volverOCancelar(); });
        fila->addWidget(volver);
        if (c.carga() == Carga::error) {
            auto *otra = new QPushButton(QStringLiteral("Reintentar"), contenido_);
            connect(otra, &QPushButton::clicked, this,
                    [this] { sinEsperar(controlador_->cargar()); });
            fila->addWidget(otra);
        }
        fila->addStretch();
        v->addLayout(fila);
        v->addStretch();
        return;
    }
    v->addWidget(construirBarra());
    auto *div = new QFrame(contenido_);
    div->setFrameShape(QFrame::HLine);
    div->setStyleSheet(estiloTenue(0.15));
    v->addWidget(div);
    // The form is built without a parent and setWidget() hands it over to the scroll area, which
    // then owns it.
    scroll_ = crearDesplazamiento(nullptr, contenido_, Desplazamiento::libre);
    scroll_->setWidget(construirFormulario());
    v->addWidget(scroll_, 1);
    // A further rebuild may delete this scroll area before the timer fires, so the pointer is
    // checked there.
    QPointer<QScrollArea> s = scroll_;
    // The range of the scroll bar is only known once the new form has been laid out. Setting the
    // value right now would clamp it to the range of an empty area, so it waits for the event
    // loop.
    QTimer::singleShot(0, this, [s, desplazamiento] {
        if (s) s->verticalScrollBar()->setValue(desplazamiento);
    });
}

// Builds the bar from the controller's state at this moment. Outside editing it can offer print,
// delete, convert and edit; while editing, cancel and save take their place. The bar has no
// refresh of its own, so a change in any of these conditions shows at the next reconstruir().
QWidget *EditorDocumentoScreen::construirBarra() {
    auto &c = *controlador_;
    const TipoDocumento tipo = c.tipo();
    const QColor color(colorTipo(tipo));
    // The back button leaves an edit first; otherwise it goes to the type's list.
    auto *barra = new BarraSuperior(contenido_);
    barra->setObjectName(QStringLiteral("barraEditor"));
    QHBoxLayout *h = barra->fila();
    barra->volver([this] { volverOCancelar(); }, QStringLiteral("atrasEditor"));
    const QString titulo =
        c.esNuevo() ? TipoDocumentoExt::tituloNuevo(tipo) : TipoDocumentoExt::etiqueta(tipo);
    QLabel *t = barra->titulo(titulo, QStringLiteral("tituloEditor"));
    h->setStretchFactor(t, 0);  // the badge follows the title
    auto *insignia = crearEtiqueta(insigniaTipo(tipo), barra, 11, 700,
                                   QStringLiteral("color: %1; background: %2; border-radius: 9px;"
                                                  " padding: 2px 8px;")
                                       .arg(color.name(), rgba(color, 0.1)));
    insignia->setObjectName(QStringLiteral("insigniaTipo"));
    h->addWidget(insignia);
    h->addStretch();
    // Printing and deleting need a document that is already stored and not being edited, so a new
    // one has neither button.
    if (!c.editando() && !c.esNuevo()) {
        barra->boton(Icono::Impresora, QStringLiteral("Imprimir"),
                     QStringLiteral("imprimirDocumento"),
                     [this] { sinEsperar(controlador_->imprimir()); });
        if (c.eliminable()) {
            // The bin in the look's error colour, in the bar's square.
            const QColor rojo = textoSobreSuperficie(QXTheme::de(this).colores().error);
            barra->boton([rojo](QPainter &p, const QRectF &r,
                                const QColor &) { pintarIcono(p, Icono::Papelera, r, rojo); },
                         QStringLiteral("Eliminar"), QStringLiteral("eliminarDocumento"),
                         [this] { sinEsperar(controlador_->eliminar()); });
        }
    }
    // Only into the kinds of document the company is offered: a bar without delivery notes
    // is not offered to turn a quote into one.
    std::vector<TipoDocumento> destinos;
    for (TipoDocumento d : c.conversiones())
        if (rutaOfrecida(app_.sesion.tenantConfig.value(), documentos::rutaLista(d)))
            destinos.push_back(d);
    // With no destination left after the filter, the button is omitted so that it does not open an
    // empty menu.
    if (!c.editando() && !destinos.empty()) {
        auto *conv = new QToolButton(barra);
        conv->setObjectName(QStringLiteral("convertirDocumento"));
        conv->setText(QStringLiteral("⇄ Convertir"));
        // The button has no action of its own: pressing it opens the menu at once.
        conv->setPopupMode(QToolButton::InstantPopup);
        conv->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; background: %2; border: none;"
                           " border-radius: 8px; padding: 6px 10px; font-weight: 600; }"
                           " QToolButton::menu-indicator { image: none; }")
                .arg(color.name(), rgba(color, 0.1)));
        auto *menu = new QMenu(conv);
        for (TipoDocumento destino : destinos) {
            QAction *a = menu->addAction(QStringLiteral("Convertir a ") +
                                         TipoDocumentoExt::etiqueta(destino));
            a->setObjectName(QStringLiteral("convertirA_") +
                             QString::fromStdString(TipoDocumentoExt::nombre(destino)));
            // destino is copied into the handler because the loop variable no longer exists when
            // the action is triggered.
            connect(a, &QAction::triggered, this,
                    [this, destino] { sinEsperar(controlador_->convertir(destino)); });
        }
        conv->setMenu(menu);
        h->addWidget(conv);
    }
    if (!c.editando()) {
        // A locked document can still be viewed, printed and converted from here; it only loses
        // the way into editing.
        if (!c.bloqueado()) {
            auto *editar = crearBoton(QStringLiteral("✎ Editar"), kAcento, barra);
            editar->setObjectName(QStringLiteral("editarDocumento"));
            connect(editar, &QPushButton::clicked, this,
                    [this] { controlador_->empezarEdicion(); });
            h->addWidget(editar);
        }
    } else {
        // Cancelling takes the same path as the back arrow, so both ask about unsaved changes.
        barra->botonTexto(QStringLiteral("Cancelar"), QStringLiteral("cancelarEdicion"),
                          [this] { volverOCancelar(); });
        // While a save is under way the button shows "…" and is disabled, so that a second click
        // cannot start another save. Both the text and the enabled state are fixed when the bar is
        // built.
        auto *guardar = crearBoton(c.guardando() ? QStringLiteral("…") : QStringLiteral("Guardar"),
                                   kAcento, barra);
        guardar->setObjectName(QStringLiteral("guardarDocumento"));
        guardar->setEnabled(!c.guardando() && c.valido());
        connect(guardar, &QPushButton::clicked, this,
                [this] { sinEsperar(controlador_->guardar()); });
        h->addWidget(guardar);
    }
    return barra;
}

namespace {

// The net and gross price inputs of one line.
class PrecioDobleField : public QWidget {
public:
    using AlCambiar = std::function<void(double neto, std::optional<double> bruto)>;
    // vinculo_ keeps net, gross and rate together, and typing in one field rewrites the other from
    // it. The rewriting uses setText(), which does not emit textEdited, so the two handlers cannot
    // set each other off.
    PrecioDobleField(const LineaEditable &l, AlCambiar alCambiar, QWidget *p)
        : QWidget(p), vinculo_(l.precio, l.iva, l.precioConIva), alCambiar_(std::move(alCambiar)) {
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(6);
        sinIva_ = fila(v, QStringLiteral("s/IVA"), vinculo_.textoNeto());
        conIva_ = fila(v, QStringLiteral("c/IVA"), vinculo_.textoBruto());
        sinIva_->setObjectName(QStringLiteral("precioSinIva"));
        conIva_->setObjectName(QStringLiteral("precioConIva"));
        // Only typed changes: moving the caret or a programmatic write is not an edit.
        connect(sinIva_, &QLineEdit::textEdited, this, [this](const QString &t) {
            // If the text cannot be taken as a price there is no value, and both the other field
            // and the line stay as they were. The gross goes out empty here because the user did
            // not type one.
            if (auto n = vinculo_.teclearNeto(t)) {
                conIva_->setText(vinculo_.textoBruto());
                alCambiar_(*n, std::nullopt);
            }
        });
        connect(conIva_, &QLineEdit::textEdited, this, [this](const QString &t) {
            // The gross goes out as typed beside the net worked out from it, since the net alone
            // may not lead back to it: 10 gross at 21% is a net of 8.264462..., which rounded to
            // 8.26 gives 9.9946.
            if (auto n = vinculo_.teclearBruto(t)) {
                sinIva_->setText(vinculo_.textoNeto());
                alCambiar_(*n, leerNumeroLinea(t));
            }
        });
    }
    // For a change of rate made outside this widget. Only the gross field is rewritten, the net
    // field keeps its text, and alCambiar_ is not called, so the caller must already have stored
    // the new rate.
    void cambiarIva(double iva, double neto) {
        vinculo_.cambiarIva(iva, neto);
        conIva_->setText(vinculo_.textoBruto());
    }

private:
    // Adds one row with caption, input and euro sign, and returns the input so the constructor can
    // connect it. The fixed caption width keeps the net and gross inputs aligned under each other.
    QLineEdit *fila(QVBoxLayout *v, const QString &leyenda, const QString &texto) {
        auto *h = new QHBoxLayout;
        auto *l = new QLabel(leyenda, this);
        l->setFixedWidth(38);
        l->setStyleSheet(QStringLiteral("font-size: 11px; ") + estiloTenue(0.55));
        auto *e = new QLineEdit(texto, this);
        e->setAlignment(Qt::AlignRight);
        e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        h->addWidget(l);
        h->addWidget(e, 1);
        h->addWidget(new QLabel(QStringLiteral("€"), this));
        v->addLayout(h);
        return e;
    }

    // Source of the texts in both fields. The constructor's body reads it when it creates the
    // rows, so it has to be set in the initialiser list.
    PrecioVinculado vinculo_;
    // Told of each accepted edit: the net always, the gross only when that was the field typed in.
    AlCambiar alCambiar_;
    QLineEdit *sinIva_ = nullptr;
    QLineEdit *conIva_ = nullptr;
};

// Takes over contenido, which is why callers can create it with no parent. The stretch at the end
// keeps the content at the top when a neighbouring cell is taller, as the price cell with its two
// rows is.
QWidget *celda(const QString &leyenda, QWidget *contenido, QWidget *p) {
    auto *w = new QWidget(p);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(5);
    v->addWidget(crearEtiqueta(leyenda, w, 10, 500, estiloTenue(0.55)));
    contenido->setParent(w);
    v->addWidget(contenido);
    v->addStretch();
    return w;
}

}  // namespace

// Puts the blocks together according to the type of document. A technical report has no lines or
// totals, and only an invoice has the payment blocks. Lines must come before totals, because
// construirTotales ends by filling the amounts of the line cards too.
QWidget *EditorDocumentoScreen::construirFormulario() {
    const TipoDocumento tipo = controlador_->tipo();
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("formularioDocumento"));
    auto *v = new QVBoxLayout(form);
    v->setContentsMargins(20, 8, 20, 24);
    v->setSpacing(6);

    construirDatosDocumento(form, v);
    // Client block.
    construirCliente(form, v);
    // Lines and totals.
    if (tipo != TipoDocumento::informeTecnico) {
        construirLineas(form, v);
        construirTotales(form, v);
    }
    // Texts of the type.
    construirTextos(form, v);
    if (tipo == TipoDocumento::factura) {
        construirFormaCobro(form, v);
        // A returned invoice still shows its payment method but not the state block, whose chips
        // have no option for that state.
        if (controlador_->estadoCobro() != EstadoCobro::devuelta) construirEstadoCobro(form, v);
    }
    v->addStretch();
    return form;
}

// Number and date of a stored document.
void EditorDocumentoScreen::construirDatosDocumento(QWidget *form, QVBoxLayout *v) {
    auto &c = *controlador_;
    // A new document has no number to show yet. documento() is checked as well because it is
    // dereferenced just below.
    if (!c.esNuevo() && c.documento()) {
        auto *info = new QHBoxLayout;
        info->addWidget(crearEtiqueta(QStringLiteral("Número:"), form, 13, 400, estiloTenue(0.55)));
        auto *num = crearEtiqueta(QString::fromStdString(c.documento()->numero), form, 13, 600);
        num->setObjectName(QStringLiteral("numeroDocumento"));
        info->addWidget(num);
        info->addSpacing(20);
        info->addWidget(crearEtiqueta(QStringLiteral("Fecha:"), form, 13, 400, estiloTenue(0.55)));
        info->addWidget(crearEtiqueta(formatearFecha(c.fechaDocumento()), form, 13, 600));
        info->addStretch();
        v->addLayout(info);
    }
}

// Shows the client as a card, a dashed button to pick one, or a plain notice. The client held by
// the controller comes first; without one, the name, tax number and address written in the
// document itself are used. The pick button therefore appears only when there is neither a client
// nor a document.
void EditorDocumentoScreen::construirCliente(QWidget *form, QVBoxLayout *v) {
    auto &c = *controlador_;
    const bool ed = c.editando();
    const QXTheme &tema = QXTheme::de(this);
    v->addWidget(seccion(QStringLiteral("Cliente"), form));
    QString nombre, nif, dir;
    bool hay = false;
    if (c.cliente()) {
        hay = true;
        nombre = QString::fromStdString(c.cliente()->nombreMostrar());
        nif = QString::fromStdString(c.cliente()->nif.value_or(""));
        dir = QString::fromStdString(c.cliente()->direccion.value_or(""));
    } else if (c.documento()) {
        hay = true;
        nombre = QString::fromStdString(c.documento()->clienteNombre);
        nif = QString::fromStdString(c.documento()->clienteNif.value_or(""));
        dir = QString::fromStdString(c.documento()->clienteDireccion.value_or(""));
    }
    if (hay) {
        auto *card = caja(form, tema.colores().outline);
        card->setObjectName(QStringLiteral("caja"));
        auto *h = new QHBoxLayout(card);
        h->addWidget(avatarInicial(nombre, kVerde, 40, card, false));
        auto *col = new QVBoxLayout;
        auto *n = crearEtiqueta(nombre, card, 14, 600);
        n->setObjectName(QStringLiteral("nombreCliente"));
        col->addWidget(n);
        // The tax number and address are optional; an empty one adds no label, so the card has no
        // blank row.
        if (!nif.isEmpty()) col->addWidget(crearEtiqueta(nif, card, 12, 400, estiloTenue(0.7)));
        if (!dir.isEmpty()) col->addWidget(crearEtiqueta(dir, card, 12, 400, estiloTenue(0.55)));
        h->addLayout(col, 1);
        if (ed) {
            auto *cambiar = new QPushButton(QStringLiteral("Cambiar"), card);
            cambiar->setObjectName(QStringLiteral("cambiarCliente"));
            cambiar->setProperty("qxVariante", QStringLiteral("texto"));
            connect(cambiar, &QPushButton::clicked, this,
                    &EditorDocumentoScreen::abrirBuscadorCliente);
            h->addWidget(cambiar);
        }
        v->addWidget(card);
    } else if (ed) {
        auto *sel = new QPushButton(QStringLiteral("Seleccionar cliente"));
        sel->setObjectName(QStringLiteral("seleccionarCliente"));
        sel->setProperty("qxVariante", QStringLiteral("texto"));
        sel->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;")
                               .arg(QXTheme::de(this).colores().secondaryTexto.name()));
        connect(sel, &QPushButton::clicked, this, &EditorDocumentoScreen::abrirBuscadorCliente);
        v->addWidget(recuadro(sel, rgba(kVerde, 0.5), form));
    } else {
        v->addWidget(crearEtiqueta(QStringLiteral("Sin cliente asignado"), form, 13, 400,
                                   estiloTenue(0.55)));
    }
}

// Draws one card per line and then a closing element: a notice when there are none to view, a
// dashed box to add the first, or a smaller button to add more. The two add buttons share an
// object name and a handler, and only one of them exists at a time.
void EditorDocumentoScreen::construirLineas(QWidget *form, QVBoxLayout *v) {
    auto &c = *controlador_;
    const bool ed = c.editando();
    const QXTheme &tema = QXTheme::de(this);
    v->addWidget(seccion(QStringLiteral("Líneas"), form));
    const auto &lineas = c.lineas();
    // Index order matters: each card appends its total label to totalesLinea_, so the position
    // there is the line's index.
    for (int i = 0; i < int(lineas.size()); ++i) {
        v->addWidget(tarjetaLinea(form, i));
        v->addSpacing(4);
    }
    if (lineas.empty() && !ed) {
        auto *sin = crearEtiqueta(QStringLiteral("Sin líneas"), form, 13, 400,
                                  estiloTenue(0.55) + QStringLiteral(" padding: 16px;"));
        sin->setAlignment(Qt::AlignCenter);
        v->addWidget(sin);
    } else if (lineas.empty() && ed) {
        auto *primera = new QPushButton(QStringLiteral("+  Pulsa para añadir la primera línea"));
        primera->setObjectName(QStringLiteral("anadirLinea"));
        primera->setProperty("qxVariante", QStringLiteral("tenue"));
        connect(primera, &QPushButton::clicked, this,
                &EditorDocumentoScreen::mostrarSelectorProducto);
        v->addWidget(recuadro(primera, rgba(tema.colores().outline, 1), form));
    } else if (ed) {
        auto *mas = new QPushButton(QStringLiteral("+  Añadir línea"), form);
        mas->setProperty("qxVariante", QStringLiteral("texto"));
        mas->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 10px; }")
                .arg(rgba(kAcento, 0.5)));
        mas->setObjectName(QStringLiteral("anadirLinea"));
        mas->setMinimumHeight(38);
        connect(mas, &QPushButton::clicked, this, &EditorDocumentoScreen::mostrarSelectorProducto);
        v->addWidget(mas);
    }
}

// One line's card: number, name, remove button, description, then its cells.
QFrame *EditorDocumentoScreen::tarjetaLinea(QWidget *form, int i) {
    const bool ed = controlador_->editando();
    const QXTheme &tema = QXTheme::de(this);
    // The reference points into the controller's list and is used only while the card is built.
    // The handlers capture the index i instead, which is right as long as the cards are rebuilt
    // whenever a line is added or removed.
    const LineaEditable &l = controlador_->lineas()[i];
    auto *card = caja(form, ed ? conOpacidad(tema.colores().primary, 0.28) : tema.colores().outline,
                      ed ? 1.5 : 1);
    card->setObjectName(QStringLiteral("caja"));
    auto *cv = new QVBoxLayout(card);
    cv->addLayout(cabeceraLinea(card, i));
    if (ed) {
        auto *det = new QPlainTextEdit(QString::fromStdString(l.descripcion.value_or("")), card);
        det->setPlaceholderText(QStringLiteral("Descripción / detalles adicionales..."));
        det->setFixedHeight(48);
        // Connected after the constructor has set the initial text, so building the card does not
        // write the description back.
        connect(det, &QPlainTextEdit::textChanged, this, [this, i, det] {
            const QString t = det->toPlainText();
            // A text of nothing but spaces or line breaks is stored as no description. Any other
            // text is stored as typed: trimmed() is only used for the test, so " a " keeps its
            // spaces.
            controlador_->setDescripcion(i, t.trimmed().isEmpty() ? std::nullopt
                                                                  : std::optional(t.toStdString()));
        });
        cv->addWidget(det);
    } else if (l.descripcion && !l.descripcion->empty()) {
        auto *d = crearEtiqueta(QString::fromStdString(*l.descripcion), card, 12, 400,
                                estiloTenue(0.6) + QStringLiteral(" margin-left: 30px;"));
        d->setWordWrap(true);
        cv->addWidget(d);
    }
    auto *sep = new QFrame(card);
    sep->setFrameShape(QFrame::HLine);
    sep->setStyleSheet(estiloTenue(0.15));
    cv->addWidget(sep);
    cv->addLayout(celdasLinea(card, i));
    return card;
}

QHBoxLayout *EditorDocumentoScreen::cabeceraLinea(QFrame *card, int i) {
    const LineaEditable &l = controlador_->lineas()[i];
    const bool ed = controlador_->editando();
    const QXTheme &tema = QXTheme::de(this);
    auto *cab = new QHBoxLayout;
    // Lines are counted from 0 in the controller and from 1 on the card: index 0 shows as 1.
    auto *num = crearEtiqueta(QString::number(i + 1), card, 12, 700,
                              QStringLiteral("color: %1; background: %2; border-radius: 6px;")
                                  .arg(kAcento.name(), rgba(kAcento, 0.1)));
    num->setFixedSize(24, 24);
    num->setAlignment(Qt::AlignCenter);
    cab->addWidget(num);
    // Only a line whose product is "manual" can be renamed. The others show their name as a label,
    // even while editing.
    if (ed && l.productoId == "manual") {
        auto *nombre = new QLineEdit(QString::fromStdString(l.nombre), card);
        nombre->setObjectName(QStringLiteral("nombreLinea"));
        nombre->setPlaceholderText(QStringLiteral("Nombre del producto / servicio"));
        nombre->setFrame(false);
        connect(nombre, &QLineEdit::textEdited, this,
                [this, i](const QString &t) { controlador_->setNombre(i, t.toStdString()); });
        cab->addWidget(nombre, 1);
    } else {
        cab->addWidget(crearEtiqueta(QString::fromStdString(l.nombre), card, 14, 600), 1);
    }
    if (ed) {
        QPushButton *quitar = crearTecla(QStringLiteral("✕"), TipoBoton::secundario, 28, card);
        quitar->setObjectName(QStringLiteral("quitarLinea"));
        quitar->setStyleSheet(
            QStringLiteral("color: %1;")
                .arg(legibleSobre(tema.colores().error, tema.colores().surfaceContainerHighest)
                         .name()));
        connect(quitar, &QPushButton::clicked, this, [this, i] { controlador_->quitarLinea(i); });
        cab->addWidget(quitar);
    }
    return cab;
}

// Quantity, price, VAT and total of one line.
QHBoxLayout *EditorDocumentoScreen::celdasLinea(QFrame *card, int i) {
    // The cells are created without a parent where possible, and celda() adopts them. Quantity can
    // be edited in any line while editing; price and VAT also need the line's precioEditable.
    const LineaEditable &l = controlador_->lineas()[i];
    const bool ed = controlador_->editando();
    auto *celdas = new QHBoxLayout;
    celdas->setSpacing(12);
    QWidget *cant;
    if (ed) {
        auto *e = new QLineEdit(textoCantidad(l.cantidad));
        e->setObjectName(QStringLiteral("cantidadLinea"));
        e->setAlignment(Qt::AlignCenter);
        // A quantity wider than its cell (20,85825) shows from its first digit, never
        // as a tail that reads as another number (0,85825).
        e->setCursorPosition(0);
        connect(e, &QLineEdit::textEdited, this, [this, i](const QString &t) {
            const auto leido = leerNumeroLinea(t);
            // When the text gives no number, the quantity the line already has is written again: a
            // line of 3 stays at 3 while the field holds something unreadable. The handler reads
            // it afresh from the controller, not from the moment of building.
            controlador_->setCantidad(i, leido.value_or(controlador_->lineas()[i].cantidad));
        });
        cant = e;
    } else {
        cant = crearEtiqueta(formatearCantidadNumero(l.cantidad), nullptr, 13, 500);
    }
    auto *cCant = celda(QStringLiteral("Cant."), cant, card);
    cCant->setFixedWidth(68);
    celdas->addWidget(cCant);
    PrecioDobleField *precio = nullptr;
    QWidget *precioW;
    // precio stays null when the price is only shown. The VAT cell below tests the same condition,
    // so its handler is connected only when the field exists.
    if (ed && l.precioEditable) {
        precio = new PrecioDobleField(
            l,
            [this, i](double n, std::optional<double> bruto) {
                controlador_->setPrecio(i, n, bruto);
            },
            nullptr);
        precioW = precio;
    } else {
        precioW = crearEtiqueta(formatearMoneda(l.precio), nullptr, 13, 500);
    }
    celdas->addWidget(celda(QStringLiteral("Precio"), precioW, card), 1);
    QWidget *ivaW;
    if (ed && l.precioEditable) {
        auto *combo = new QComboBox;
        combo->setObjectName(QStringLiteral("ivaLinea"));
        // Starts as "none selected". A line at 10 ends with sel = 2, the third entry; a line at 5
        // matches nothing and leaves the box blank, so it does not show a rate the line does not
        // have.
        int sel = -1;
        for (int r : {0, 4, 10, 21}) {
            combo->addItem(QString::number(r) + QStringLiteral("%"), r);
            if (double(r) == l.iva) sel = combo->count() - 1;
        }
        combo->setCurrentIndex(sel);
        // The price field can disappear on a rebuild, and setIva() in the handler may lead to one,
        // so the handler checks this pointer before using the field.
        QPointer<QWidget> pw = precio;
        // activated is emitted only when the user picks an entry, so the setCurrentIndex() above
        // does not count as a change of rate.
        connect(combo, &QComboBox::activated, this, [this, i, combo, precio, pw](int idx) {
            const double iva = combo->itemData(idx).toDouble();
            // The controller takes the new rate first, and the price is then read back from it, so
            // the gross shown starts from the net the line has after the change.
            controlador_->setIva(i, iva);
            if (pw) precio->cambiarIva(iva, controlador_->lineas()[i].precio);
        });
        ivaW = combo;
    } else {
        ivaW = crearEtiqueta(QString::number(int(l.iva)) + QStringLiteral("%"), nullptr, 13, 500);
    }
    auto *cIva = celda(QStringLiteral("IVA"), ivaW, card);
    cIva->setFixedWidth(90);
    celdas->addWidget(cIva);
    // Its amount is written with the totals (refrescarTotales), so the rows add up to TOTAL.
    auto *total = crearEtiqueta(QString(), nullptr, 14, 700);
    total->setObjectName(QStringLiteral("totalLinea"));
    total->setProperty("qxSuma", QStringLiteral("fila"));
    // Kept so that refrescarTotales can write the amount later without rebuilding the card.
    totalesLinea_ << total;
    celdas->addWidget(celda(QStringLiteral("Total"), total, card));
    return celdas;
}

// Creates the totals box with empty amounts, keeps the labels in members, and leaves the writing
// to refrescarTotales, so the amounts have one single place where they are formatted.
void EditorDocumentoScreen::construirTotales(QWidget *form, QVBoxLayout *v) {
    const QXTheme &tema = QXTheme::de(this);
    // Totals box.
    auto *tot = caja(form, tema.colores().outline);
    tot->setObjectName(QStringLiteral("caja"));
    auto *tv = new QVBoxLayout(tot);
    // Adds a caption and an amount on one row and returns the amount label for the caller to keep.
    // fuerte gives the larger, bolder look of the final TOTAL row.
    const auto filaTotal = [&](const QString &leyenda, bool fuerte) {
        auto *h = new QHBoxLayout;
        h->addWidget(crearEtiqueta(leyenda, tot, fuerte ? 14 : 13, fuerte ? 600 : 400,
                                   fuerte ? QString() : estiloTenue(0.7)));
        h->addStretch();
        auto *val = crearEtiqueta(QString(), tot, fuerte ? 18 : 13, fuerte ? 700 : 500);
        h->addWidget(val);
        tv->addLayout(h);
        return val;
    };
    totalBase_ = filaTotal(QStringLiteral("Base imponible"), false);
    totalIva_ = filaTotal(QStringLiteral("IVA"), false);
    gruposIva_ = crearEtiqueta(QString(), tot, 11, 400, estiloTenue(0.55));
    gruposIva_->setObjectName(QStringLiteral("gruposIva"));
    tv->addWidget(gruposIva_);
    auto *sep = new QFrame(tot);
    sep->setFrameShape(QFrame::HLine);
    tv->addWidget(sep);
    totalTotal_ = filaTotal(QStringLiteral("TOTAL"), true);
    totalTotal_->setObjectName(QStringLiteral("totalDocumento"));
    totalTotal_->setProperty("qxSuma", QStringLiteral("total"));
    v->addSpacing(6);
    v->addWidget(tot);
    // Fills these labels and also the line totals, which celdasLinea left empty. It must come
    // after the labels above are stored.
    refrescarTotales();
}

void EditorDocumentoScreen::construirTextos(QWidget *form, QVBoxLayout *v) {
    auto &c = *controlador_;
    const TipoDocumento tipo = c.tipo();
    const bool ed = c.editando();
    // Each text is tied to a string of the controller through destino: the field starts with its
    // value and writes each change straight back. That writing emits nothing from the controller,
    // so typing here causes no rebuild.
    const auto texto = [&](const QString &leyenda, const QString &pista, QString *destino, int alto,
                           const QString &nombre) {
        v->addWidget(seccion(leyenda, form));
        auto *e = new QPlainTextEdit(*destino, form);
        e->setObjectName(nombre);
        e->setPlaceholderText(pista);
        e->setFixedHeight(alto);
        e->setReadOnly(!ed);
        e->setEnabled(ed);
        // e and destino are captured by copy, because the parameters of this helper are gone when
        // the user types.
        connect(e, &QPlainTextEdit::textChanged, this,
                [e, destino] { *destino = e->toPlainText(); });
        v->addWidget(e);
    };
    // Each type gets its own fields: a technical report has diagnosis, equipment state and work
    // done before the notes, and a quote has conditions after them.
    if (tipo == TipoDocumento::informeTecnico) {
        texto(QStringLiteral("Diagnóstico"), QStringLiteral("Diagnóstico técnico del equipo..."),
              &c.diagnostico, 72, QStringLiteral("diagnostico"));
        texto(QStringLiteral("Estado del equipo"),
              QStringLiteral("Ej: Bueno / Regular / Malo / descripción libre"), &c.estadoEquipo, 48,
              QStringLiteral("estadoEquipo"));
        texto(QStringLiteral("Trabajo realizado"),
              QStringLiteral("Descripción detallada del trabajo efectuado..."), &c.trabajoRealizado,
              72, QStringLiteral("trabajoRealizado"));
    }
    texto(QStringLiteral("Observaciones"), QStringLiteral("Notas internas o para el cliente..."),
          &c.observaciones, 84, QStringLiteral("observaciones"));
    if (tipo == TipoDocumento::presupuesto)
        texto(QStringLiteral("Condiciones"), QStringLiteral("Validez, condiciones de pago..."),
              &c.condiciones, 84, QStringLiteral("condiciones"));
}

// Shows one chip per enabled payment method, with the current one marked. The chips stay enabled
// outside editing too, and the handler decides what a click does.
void EditorDocumentoScreen::construirFormaCobro(QWidget *form, QVBoxLayout *v) {
    auto &c = *controlador_;
    const bool ed = c.editando();
    v->addWidget(seccion(QStringLiteral("Forma de cobro"), form));
    auto *metodos = new QHBoxLayout;
    metodos->setSpacing(8);
    for (const std::string &m : c.metodosHabilitados()) {
        auto *chip = crearChip(MedioPago::etiquetaDe(m), form, kAcento, m == c.metodoCobro());
        chip->setObjectName(QStringLiteral("metodo_") + QString::fromStdString(m));
        chip->setEnabled(true);
        // ed is the mode in which the chip was built. Outside editing a click changes nothing in
        // the controller; the rebuild draws the chips again from metodoCobro(), so the mark
        // returns to the stored method.
        connect(chip, &QAbstractButton::clicked, this, [this, m, ed] {
            if (ed)
                controlador_->elegirMetodo(m);
            else
                reconstruir();
        });
        metodos->addWidget(chip);
    }
    metodos->addStretch();
    v->addLayout(metodos);
}

// Has two forms: a stored document being viewed gets a one-row summary, while a new one or one
// being edited gets the state chips and, once something has been collected, the amount and date
// fields.
void EditorDocumentoScreen::construirEstadoCobro(QWidget *form, QVBoxLayout *v) {
    auto &c = *controlador_;
    const bool ed = c.editando();
    v->addWidget(seccion(QStringLiteral("Estado de cobro"), form));
    const EstadoCobro e = c.estadoCobro();
    const QColor col(colorEstadoCobro(e));
    if (!c.esNuevo() && !ed) {
        auto *h = new QHBoxLayout;
        auto *badge = crearEtiqueta(
            etiquetaEstadoCobro(e), form, 12, 600,
            QStringLiteral("color: %1; background: %2; border-radius: 10px;"
                           " padding: 4px 10px;")
                .arg(legibleSobre(col, QXTheme::de(this).colores().surfaceContainerHighest).name(),
                     rgba(col, 0.1)));
        badge->setObjectName(QStringLiteral("estadoCobroResumen"));
        h->addWidget(badge);
        // A pending invoice has nothing collected yet, so the method and date are left out of its
        // summary.
        if (e != EstadoCobro::pendiente)
            h->addWidget(crearEtiqueta(MedioPago::etiquetaDe(c.metodoCobro()) +
                                           QStringLiteral("  ·  ") + formatearFecha(c.fechaCobro()),
                                       form, 12, 400, estiloTenue(0.55)));
        h->addStretch();
        // An invoice collected in full offers no change here. The document is also required
        // because abrirCambiarCobro does nothing without one.
        if (e != EstadoCobro::cobrado && c.documento()) {
            auto *cambiar = new QPushButton(QStringLiteral("✎ Cambiar cobro"), form);
            cambiar->setObjectName(QStringLiteral("cambiarCobro"));
            cambiar->setProperty("qxVariante", QStringLiteral("texto"));
            cambiar->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;")
                                       .arg(QXTheme::de(this).colores().primaryTexto.name()));
            connect(cambiar, &QPushButton::clicked, this,
                    &EditorDocumentoScreen::abrirCambiarCobro);
            h->addWidget(cambiar);
        }
        v->addLayout(h);
    } else {
        auto *h = new QHBoxLayout;
        h->setSpacing(8);
        for (EstadoCobro opcion :
             {EstadoCobro::pendiente, EstadoCobro::parcial, EstadoCobro::cobrado}) {
            auto *chip = crearChip(etiquetaEstadoCobro(opcion), form,
                                   QColor(colorEstadoCobro(opcion)), opcion == e);
            chip->setObjectName(QStringLiteral("estado_") +
                                QString::fromUtf8(qx::texto(opcion).data()));
            connect(chip, &QAbstractButton::clicked, this,
                    [this, opcion] { controlador_->elegirEstadoCobro(opcion); });
            h->addWidget(chip);
        }
        h->addStretch();
        v->addLayout(h);
        // The amount and date only make sense for a partial or full collection, so choosing
        // pending removes them at the next rebuild.
        if (e != EstadoCobro::pendiente) {
            v->addWidget(crearEtiqueta(QStringLiteral("Importe cobrado"), form, 12, 600));
            auto *imp = new QLineEdit(c.importeCobrado(), form);
            imp->setObjectName(QStringLiteral("importeCobrado"));
            // When the invoice is collected in full the amount cannot be typed; only a partial
            // collection lets the user enter it.
            imp->setReadOnly(e == EstadoCobro::cobrado);
            imp->setMaximumWidth(220);
            connect(imp, &QLineEdit::textEdited, this,
                    [this](const QString &t) { controlador_->setImporteCobrado(t); });
            v->addWidget(imp);
            v->addWidget(crearEtiqueta(QStringLiteral("Fecha de cobro"), form, 12, 600));
            auto *fecha = new QDateEdit(c.fechaCobro().date(), form);
            fecha->setObjectName(QStringLiteral("fechaCobro"));
            fecha->setCalendarPopup(true);
            fecha->setDisplayFormat(patronFecha(FormaFecha::Dia));
            // Accepts dates from the first day of 2020 up to a year ahead: 31536000 seconds are
            // 365 days of 86400. Since dateChanged is connected further down, an adjustment of the
            // date to this range does not reach the controller.
            fecha->setDateRange(QDate(2020, 1, 1),
                                QDateTime::currentDateTime().addSecs(31536000).date());
            fecha->setMaximumWidth(220);
            connect(fecha, &QDateEdit::dateChanged, this, [this](const QDate &d) {
                // The field only knows the day, so the time of the current value is kept: 3 May at
                // 10:30 changed to 5 May becomes 5 May at 10:30.
                controlador_->elegirFechaCobro(QDateTime(d, controlador_->fechaCobro().time()));
            });
            v->addWidget(fecha);
        }
    }
}

// Rewrites the amounts in place, so the field being typed in keeps its focus and caret. It runs on
// totalesCambiados and at the end of construirTotales.
void EditorDocumentoScreen::refrescarTotales() {
    auto &c = *controlador_;
    const TotalesEditor t = c.totales();
    // Stops at the shorter of the two lists, since the controller's lines may have changed before
    // the cards are rebuilt: with 2 labels and 3 amounts it writes entries 0 and 1 and leaves the
    // third for the rebuild.
    for (int i = 0; i < totalesLinea_.size() && i < int(t.importesConIva.size()); ++i)
        if (totalesLinea_[i]) totalesLinea_[i]->setText(formatearMoneda(t.importesConIva[i]));
    // The labels may not exist, as with a technical report, which has no totals box, so each one
    // is checked.
    if (totalBase_) totalBase_->setText(formatearMoneda(t.subtotal));
    if (totalIva_) totalIva_->setText(formatearMoneda(t.totalIva));
    if (totalTotal_) totalTotal_->setText(formatearMoneda(t.total));
    if (auto *g = qobject_cast<QLabel *>(gruposIva_.data())) {
        QStringList partes;
        // The breakdown appears only with two or more rates; with one it would repeat the IVA row
        // above it. For 100 at 21% and 50 at 10% there are two rows, with 21 and 5, that add up to
        // the 26 of that row. A whole rate is written without decimals and any other with two.
        if (t.grupos.size() > 1)
            for (const GrupoIva &gr : t.grupos)
                partes << QStringLiteral("IVA %1%: %2 sobre %3")
                              .arg(formatearNumero(gr.iva, gr.iva == std::floor(gr.iva) ? 0 : 2),
                                   formatearMoneda(gr.cuota), formatearMoneda(gr.base));
        g->setText(partes.join(QLatin1Char('\n')));
        // An empty breakdown is hidden so that the layout leaves no gap for it.
        g->setVisible(!partes.isEmpty());
    }
}

void EditorDocumentoScreen::mostrarSelectorProducto() {
    QPointer<EditorDocumentoScreen> yo(this);
    // The lambda captures nothing and gets the screen as a parameter: parameters live in the
    // coroutine's own frame, whereas captures belong to the lambda object, which is destroyed when
    // this function returns with the coroutine still waiting.
    auto tarea = [](QPointer<EditorDocumentoScreen> yo) -> QCoro::Task<void> {
        std::optional<LineaEditable> l = co_await elegirLinea(yo, yo->controlador());
        // By the time the selector finishes the screen may have been closed, or the user may have
        // chosen nothing; either way no line is added.
        if (yo && l) yo->controlador().anadirLinea(std::move(*l));
    };
    sinEsperar(tarea(yo));
}

void EditorDocumentoScreen::abrirBuscadorCliente() {
    // Same pattern as in mostrarSelectorProducto. The application context goes in as a pointer
    // because app_ is a member and could not be reached once the screen is gone.
    auto tarea = [](QPointer<EditorDocumentoScreen> yo, ContextoApp *app) -> QCoro::Task<void> {
        std::optional<Cliente> c = co_await mostrarSelectorCliente(yo, *app);
        // Both the screen and the answer are checked after the wait, so dismissing the selector
        // keeps the current client.
        if (yo && c) yo->controlador().elegirCliente(std::move(*c));
    };
    sinEsperar(tarea(QPointer<EditorDocumentoScreen>(this), &app_));
}

void EditorDocumentoScreen::abrirCambiarCobro() {
    // The collection sheet works on a stored document, so without one the call does nothing.
    if (!controlador_->documento()) return;
    auto *s = new CobroModalSheet(this, *controlador_);
    // Nobody keeps a pointer to the sheet: it deletes itself when closed, or with the screen as
    // its parent. It uses the same controller as the screen, not a copy of it.
    s->setAttribute(Qt::WA_DeleteOnClose);
    s->abrir();
}

}  // namespace qx
