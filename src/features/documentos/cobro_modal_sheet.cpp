/*
 * Runs the dialogs of the document editor: choosing a series, confirming a deletion, adding a line
 * and recording a collection. The first three are coroutines that open a dialog, wait for it to
 * close and return the answer, which is empty or false when the user backs out. The collection
 * sheet instead keeps its form in member fields and rebuilds its body from them after each choice
 * of state or method. Saving hands those fields to the editor and closes the sheet only if the
 * editor accepts them.
 */
#include "features/documentos/cobro_modal_sheet.h"

#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "shared/models/medio_pago.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qx {

namespace {

// Faint text of the look in force (see QXTheme::textoAtenuado).
QString estiloTenuePiezasDocumento(qreal opacidad) {
    // HexArgb writes the color as #AARRGGBB, so its transparency reaches the style sheet; the
    // default name() would drop it.
    return QStringLiteral("color: %1;")
        .arg(QXTheme::actual().textoAtenuado(opacidad).name(QColor::HexArgb));
}

const QColor kAcentoPiezasDocumento(0xE8, 0x53, 0x3A);
const QColor kRojo(0xD3, 0x2F, 0x2F);

QLabel *titulo(const QString &texto, QWidget *padre) {
    auto *l = new QLabel(texto, padre);
    QFont f = QXTheme::de(padre).fuente(EstiloTexto::TitleLarge);
    f.setBold(true);
    l->setFont(f);
    return l;
}

QDateTime primeraFecha() { return QDateTime(QDate(2020, 1, 1), QTime(0, 0)); }
// 31536000 seconds are 365 days of 86400 seconds, so the upper limit moves with the clock and is
// worked out again at each call.
QDateTime ultimaFecha() { return QDateTime::currentDateTime().addSecs(31536000); }

}  // namespace

// --- series and confirmation -----------------------------------------------------------

QCoro::Task<std::optional<SerieFact>> preguntarSerie(QWidget *padre,
                                                     std::vector<SerieFact> series) {
    // WA_DeleteOnClose destroys the dialog once it closes, so the coroutine holds it through a
    // QPointer and reads nothing from it afterwards.
    QPointer<DialogRedondeado> d = new DialogRedondeado(padre, 16);
    d->setObjectName(QStringLiteral("dialogoSelectorSerie"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    // The answer lives outside the dialog, shared with the button handlers, because it is read
    // after the dialog may be gone. It stays empty unless a series is pressed, and that is what
    // cancelling returns.
    auto elegida = std::make_shared<std::optional<SerieFact>>();
    d->contenido()->addWidget(titulo(QStringLiteral("¿Con qué serie?"), d));
    for (const SerieFact &s : series) {
        auto *b = new QPushButton(d);
        b->setObjectName(QStringLiteral("serie_") + QString::fromStdString(s.prefijo));
        b->setText(QString::fromStdString(s.prefijo) + QStringLiteral("   ") +
                   QString::fromStdString(s.nombre) + QStringLiteral("  ·  ") +
                   QString::fromStdString(s.ejemplo()));
        b->setMinimumHeight(52);
        b->setProperty("qxVariante", QStringLiteral("tenue"));
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px;"
                                        " border: 1px solid %1; border-radius: 10px; }")
                             .arg(QXTheme::actual().colores().outline.name()));
        // The series is captured by copy, one for each button. The answer must be stored before
        // accept(), since closing is what lets the waiting coroutine go on to read it.
        QObject::connect(b, &QPushButton::clicked, d, [d, elegida, s] {
            *elegida = s;
            d->accept();
        });
        d->contenido()->addWidget(b);
    }
    filaPie(d->contenido(), d, crearBoton(QStringLiteral("Cancelar"), TipoBoton::secundario, d));
    d->setMinimumWidth(380);
    d->abrir();
    co_await esperarCierre(QPointer<QDialog>(d.data()));
    co_return *elegida;
}

// Gives true only when the dialog ends as Accepted, which the delete button brings about; any
// other way of closing counts as a refusal. The texts come by value so that they live in the
// coroutine for as long as it is suspended.
QCoro::Task<bool> confirmarEliminacion(QWidget *padre, QString tituloTexto, QString texto) {
    QPointer<DialogRedondeado> d = new DialogRedondeado(padre, 16, true);
    d->setObjectName(QStringLiteral("dialogoEliminar"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->contenido()->addWidget(titulo(tituloTexto, d));
    auto *l = new QLabel(texto, d);
    l->setWordWrap(true);
    d->contenido()->addWidget(l);
    auto *no = crearBoton(QStringLiteral("Cancelar"), TipoBoton::secundario, d);
    auto *si = crearBoton(QStringLiteral("Eliminar"), kRojo, d);
    si->setObjectName(QStringLiteral("confirmarEliminar"));
    QObject::connect(si, &QPushButton::clicked, d, &QDialog::accept);
    filaPie(d->contenido(), d, no, si);
    d->setMinimumWidth(380);
    d->abrir();
    const int r = co_await esperarCierre(QPointer<QDialog>(d.data()));
    co_return r == QDialog::Accepted;
}

// --- product sheet ---------------------------------------------------------------------

QCoro::Task<std::optional<LineaEditable>> elegirLinea(QWidget *padre,
                                                      EditorDocumentoControlador &editor) {
    QPointer<DialogRedondeado> d = new DialogRedondeado(padre, 16, true);
    d->setObjectName(QStringLiteral("selectorProductoSheet"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    // Filled either by the manual button or by a product button, and left empty if the sheet is
    // dismissed. Like the series answer, it has to outlive the dialog.
    auto elegida = std::make_shared<std::optional<LineaEditable>>();
    auto *cab = new QHBoxLayout;
    cab->addWidget(titulo(QStringLiteral("Añadir línea"), d));
    cab->addStretch();
    auto *manual = new QPushButton(QStringLiteral("✎ Línea manual"), d);
    manual->setObjectName(QStringLiteral("lineaManual"));
    manual->setProperty("qxVariante", QStringLiteral("texto"));
    QObject::connect(manual, &QPushButton::clicked, d, [d, elegida] {
        *elegida = LineaEditable::manual();
        d->accept();
    });
    cab->addWidget(manual);
    d->contenido()->addLayout(cab);
    auto *scroll = crearDesplazamiento(nullptr, d, Desplazamiento::libre);
    auto *cuerpo = new QWidget(scroll);
    auto *lista = new QVBoxLayout(cuerpo);
    lista->addStretch();
    scroll->setWidget(cuerpo);
    d->contenido()->addWidget(scroll, 1);
    auto flujo = std::shared_ptr<Flujo<std::vector<Producto>>>(editor.streamProductos());
    // Redraws the whole list from the flow's current state. It does nothing when the dialog has
    // gone or there is no flow, and in that second case the manual line is still on offer.
    auto pintar = [d, lista, elegida, flujo] {
        if (!d || !flujo) return;
        vaciar(lista);
        // An error takes precedence over a value, so products are not listed while the state
        // carries an error. With neither of the two, the list is simply blank.
        const EstadoFlujo<std::vector<Producto>> e = flujo->estado.value();
        if (e.error) {
            lista->addWidget(
                new QLabel(QStringLiteral("Error: ") + QString::fromStdString(*e.error)));
        } else if (e.valor) {
            for (const Producto &p : *e.valor) {
                auto *b = new QPushButton(QString::fromStdString(p.nombre) + QStringLiteral("   ") +
                                          formatearEuros(p.precio));
                b->setStyleSheet(
                    QStringLiteral("QPushButton { text-align: left; padding: 10px; }"));
                // The product is copied into the handler because the state it comes from is local
                // to this repaint, while the button is pressed much later.
                QObject::connect(b, &QPushButton::clicked, d, [d, elegida, p] {
                    *elegida = LineaEditable::desdeProducto(p);
                    d->accept();
                });
                lista->addWidget(b);
            }
        }
        // Emptying the layout takes the stretch away too, so it goes back last to keep the rows
        // packed at the top.
        lista->addStretch();
    };
    // Values and errors lead to the same repaint, which reads the state again instead of using the
    // argument it receives.
    if (flujo)
        flujo->escuchar(
            d, [pintar](const auto &) { pintar(); }, [pintar](const std::string &) { pintar(); });
    // Shows what the flow already holds without waiting for its next change.
    pintar();
    // The list asks for 60 % of the window height less 80 pixels, but never under 220. A window
    // 1000 high gives 600 - 80 = 520; one 400 high would give 160 and gets 220; with no parent,
    // 600 is assumed and the result is 280.
    scroll->setMinimumSize(
        520, std::max(220, int((padre ? padre->window()->height() : 600) * 0.6) - 80));
    d->abrir();
    co_await esperarCierre(QPointer<QDialog>(d.data()));
    co_return *elegida;
}

// --- collection sheet ------------------------------------------------------------------

CobroModalSheet::CobroModalSheet(QWidget *padre, EditorDocumentoControlador &editor)
    : DialogRedondeado(padre, 20, true), editor_(editor) {
    // Copies the document's collection data into the form fields, which pintar() then draws. The
    // editor must already have a document, as it is dereferenced here, and must outlive the sheet,
    // which keeps a reference to it.
    setObjectName(QStringLiteral("cobroModalSheet"));
    const Documento &d = *editor.documento();
    // A returned collection has no chip among the three states offered, so the form opens it as
    // pending.
    estado_ = d.estadoCobro == EstadoCobro::devuelta ? EstadoCobro::pendiente : d.estadoCobro;
    const auto metodos = editor.metodosHabilitados();
    metodo_ = d.metodoCobro.value_or("efectivo");
    // The document may name a method that is not enabled now; it would have no chip to show as
    // selected, so the first enabled one takes its place.
    if (std::find(metodos.begin(), metodos.end(), metodo_) == metodos.end())
        metodo_ = metodos.front();
    fecha_ = d.fechaCobro.value_or(QDateTime::currentDateTime());
    // With a total of 121 and 50 already collected the field starts at 50; with nothing collected
    // it starts at 121.
    importe_ = formatearNumero(d.montoCobrado > 0 ? d.montoCobrado : d.total);
    contenido()->addWidget(titulo(QStringLiteral("Registrar cobro"), this));
    auto *linea = new QLabel(QString::fromStdString(d.numero) + QStringLiteral("  ·  Total: ") +
                                 formatearNumero(d.total) + QStringLiteral(" €"),
                             this);
    linea->setStyleSheet(estiloTenuePiezasDocumento(0.55));
    contenido()->addWidget(linea);
    auto *cuerpo = new QWidget(this);
    cuerpo_ = new QVBoxLayout(cuerpo);
    cuerpo_->setContentsMargins(0, 0, 0, 0);
    contenido()->addWidget(cuerpo);
    setFixedWidth(460);
    // The first drawing needs the fields set and cuerpo_ created, so it comes after both.
    pintar();
    // Its foot is laid out again with each choice: «Guardar» is looked for when pressed.
    GuardaCambios::deFormulario(this, QStringLiteral("guardarCobro"), QStringLiteral("el cobro"));
}

// Throws away the body and builds it again from the fields. The inputs write each change back to
// those fields, so what the user typed survives a redraw. While the state is pending, the amount,
// method and date are not drawn, but their fields keep their values and guardar() still passes
// them on.
void CobroModalSheet::pintar() {
    vaciar(cuerpo_);
    cuerpo_->addWidget(crearEtiqueta(QStringLiteral("Estado de cobro"), this, 12, 600,
                                     estiloTenuePiezasDocumento(0.6)));
    auto *estados = new QHBoxLayout;
    estados->setSpacing(8);
    for (EstadoCobro e : {EstadoCobro::pendiente, EstadoCobro::parcial, EstadoCobro::cobrado}) {
        auto *c = crearChip(documentos::etiquetaEstadoCobro(e), this,
                            QColor(documentos::colorEstadoCobro(e)), e == estado_);
        c->setObjectName(QStringLiteral("estado_") + QString::fromUtf8(texto(e).data()));
        connect(c, &QAbstractButton::clicked, this, [this, e] {
            estado_ = e;
            // Fully collected means the whole total, and the amount is read-only in that state.
            // Going back to partial does not restore an earlier figure: with a total of 121 and 50
            // typed, it shows 121, editable again.
            if (e == EstadoCobro::cobrado) importe_ = formatearNumero(editor_.documento()->total);
            // The redraw removes the very chip that is sending this signal, so it is left for the
            // next turn of the event loop, after the handler has returned.
            QTimer::singleShot(0, this, &CobroModalSheet::pintar);
        });
        estados->addWidget(c);
    }
    estados->addStretch();
    cuerpo_->addLayout(estados);
    if (estado_ != EstadoCobro::pendiente) {
        cuerpo_->addWidget(crearEtiqueta(QStringLiteral("Importe cobrado"), this, 12, 600,
                                         estiloTenuePiezasDocumento(0.6)));
        auto *imp = new QLineEdit(importe_, this);
        imp->setObjectName(QStringLiteral("importeCobro"));
        imp->setReadOnly(estado_ == EstadoCobro::cobrado);
        // Typing only updates the field and does not redraw, so the cursor and focus stay in
        // place.
        connect(imp, &QLineEdit::textEdited, this, [this](const QString &t) { importe_ = t; });
        cuerpo_->addWidget(imp);
        cuerpo_->addWidget(crearEtiqueta(QStringLiteral("Método de pago"), this, 12, 600,
                                         estiloTenuePiezasDocumento(0.6)));
        auto *metodos = new QHBoxLayout;
        for (const std::string &m : editor_.metodosHabilitados()) {
            auto *c =
                crearChip(MedioPago::etiquetaDe(m), this, kAcentoPiezasDocumento, m == metodo_);
            connect(c, &QAbstractButton::clicked, this, [this, m] {
                metodo_ = m;
                QTimer::singleShot(0, this, &CobroModalSheet::pintar);
            });
            metodos->addWidget(c);
        }
        metodos->addStretch();
        cuerpo_->addLayout(metodos);
        cuerpo_->addWidget(crearEtiqueta(QStringLiteral("Fecha de cobro"), this, 12, 600,
                                         estiloTenuePiezasDocumento(0.6)));
        auto *fecha = new QDateEdit(fecha_.date(), this);
        fecha->setCalendarPopup(true);
        fecha->setDisplayFormat(patronFecha(FormaFecha::Dia));
        fecha->setDateRange(primeraFecha().date(), ultimaFecha().date());
        // Changes the day and keeps the time: 5 May at 14:30 moved to 7 May stays at 14:30.
        connect(fecha, &QDateEdit::dateChanged, this,
                [this](const QDate &d) { fecha_ = QDateTime(d, fecha_.time()); });
        cuerpo_->addWidget(fecha);
    }
    auto *botones = new QHBoxLayout;
    botones->setSpacing(12);
    auto *cancelar = crearBoton(QStringLiteral("Cancelar"), TipoBoton::secundario, this);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    auto *guardarB = crearBoton(guardando_ ? QStringLiteral("…") : QStringLiteral("Guardar"),
                                TipoBoton::principal, this);
    // This name must match the one given to GuardaCambios in the constructor, which finds the
    // button by it after each redraw.
    guardarB->setObjectName(QStringLiteral("guardarCobro"));
    guardarB->setEnabled(!guardando_);
    connect(guardarB, &QPushButton::clicked, this, [this] { sinEsperar(guardar()); });
    botones->addWidget(cancelar, 1);
    botones->addWidget(guardarB, 1);
    cuerpo_->addSpacing(8);
    cuerpo_->addLayout(botones);
    // The width is fixed, but the height has to follow the fields that the pending state hides or
    // the others show.
    adjustSize();
}

// Saves once at a time: guardando_ turns away a second call, and the redraw that follows disables
// the button and shows "…" on it.
QCoro::Task<void> CobroModalSheet::guardar() {
    QPointer<CobroModalSheet> yo(this);
    if (guardando_) co_return;
    guardando_ = true;
    pintar();
    QString error;
    const bool ok = co_await editor_.registrarCobro(estado_, importe_, fecha_, metodo_, &error);
    // The sheet may have been destroyed while the editor was working, so no member is touched
    // until this check has passed.
    if (!yo) co_return;
    if (ok) {
        accept();
        co_return;
    }
    // Cleared before the redraw, because pintar() reads it to decide whether the button is
    // enabled. The form keeps its values, so the user can correct them and try again.
    guardando_ = false;
    pintar();
    mostrarError(this, error);
}

}  // namespace qx
