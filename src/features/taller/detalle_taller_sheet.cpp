/*
 * Shows one workshop record, a repair or an order, in a sheet where its state, budget, notes and
 * photos can be changed. The constructor sets exactly one of r_ and p_, and the methods branch on
 * r_. Both keep the values the sheet was opened with; what has been saved since is in proceso_.
 * Edits go from the fields through edicion() and hayCambios() to guardarInterno(), which charging,
 * WhatsApp and the work sheet run first. The sheet's coroutines hold a QPointer to it and test
 * that before touching it again, since it may be closed while they wait.
 */
#include "features/taller/detalle_taller_sheet.h"

#include "core/platform/escritorio.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/importe_tecleado.h"
#include "core/util/tareas.h"
#include "features/clientes/piezas_clientes.h"
#include "features/comun/texto_legible.h"
#include "features/informes/dialog_detalle_ticket.h"
#include "features/taller/facturar_taller_sheet.h"
#include "features/taller/nueva_reparacion_sheet.h"
#include "features/taller/taller_card.h"
#include "sesion/router/rutas.h"
#include "shared/services/local_config_service.h"
#include "shared/widgets/aviso_impresion.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/miniatura_foto.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QCoro/QCoroSignal>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

namespace {

// These colours are written as 0xAARRGGBB; the leading FF makes them fully opaque.
const QColor kVerdeFacturado = QColor::fromRgba(0xFF10B981);
const QColor kVerdeWhatsApp = QColor::fromRgba(0xFF25D366);
const QColor kAmbarTicket = QColor::fromRgba(0xFFF59E0B);
const QColor kVerdeCobrar = QColor::fromRgba(0xFF0D9488);

// A missing value becomes an empty string, which the info rows take as "leave this row out" and
// the text fields as blank.
QString opcionalDetalle(const std::optional<std::string> &v) {
    return v ? QString::fromStdString(*v) : QString();
}

// A label in a column 110 wide and its value in bold.
QWidget *filaInfoDetalle(const QString &etiqueta, const QString &valor, QWidget *padre) {
    auto *w = new QWidget(padre);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    auto *e = new QLabel(etiqueta, w);
    e->setFixedWidth(110);
    e->setStyleSheet(QStringLiteral("font-size: 12px; ") + taller::estiloTenueTaller(0.55));
    auto *v = new QLabel(valor, w);
    v->setStyleSheet(QStringLiteral("font-weight: 700;"));
    v->setWordWrap(true);
    h->addWidget(e);
    // The value takes all the width the fixed label column leaves, and wraps there when it is
    // long.
    h->addWidget(v, 1);
    return w;
}

// A thin rule across.
QFrame *divisorDetalle(QWidget *padre) {
    auto *f = new QFrame(padre);
    f->setFixedHeight(1);
    f->setStyleSheet(
        QStringLiteral("background: %1; border: none;")
            .arg(conOpacidad(QXTheme::actual().colores().outline, 0.7).name(QColor::HexArgb)));
    return f;
}

// The border is tied to the object name on purpose. QLabel is itself a QFrame, so a rule without
// the selector would also draw a border around the labels inside the card.
QFrame *tarjetaMarcoDetalle(QWidget *padre) {
    auto *f = new QFrame(padre);
    f->setObjectName(QStringLiteral("tarjetaDetalle"));
    f->setStyleSheet(
        QStringLiteral("#tarjetaDetalle { border: 1px solid %1; border-radius: 12px; }")
            .arg(conOpacidad(QXTheme::actual().colores().outline, 0.8).name(QColor::HexArgb)));
    return f;
}

// Draws the coloured dot used as a state's icon: a circle 9 wide centred in a 12 by 12 pixmap,
// with 1.5 free on each side. The transparent fill comes first because a new QPixmap starts with
// undefined contents.
QPixmap puntoDetalle(const QColor &c) {
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(c);
    pintor.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    return p;
}

}  // namespace

// Opens the sheet on a repair. The record is moved into r_, so from here on it must be read
// through r_ and not through the emptied parameter. proceso_ has to exist before construir(),
// because the notes and the save button are painted from its saved values.
DetalleTallerSheet::DetalleTallerSheet(QWidget *padre, ContextoApp &app, Reparacion r)
    : DialogRedondeado(padre, 20, true), app_(app), r_(std::move(r)) {
    colorTipo_ = taller::kColorReparaciones;
    // The state is kept as a plain int so that repairs and orders can share the menu, the chip and
    // the selector. It is turned back into the right enum wherever its text, colour or key is
    // needed.
    estado_ = int(r_->estado);
    fotos_ = r_->fotos;
    proceso_ = std::make_shared<ProcesoDetalleTaller>(
        app_.repositorios.taller(app_.sesion.empresaId.value()), true, r_->id,
        ValoresTaller::de(*r_));
    construir();
}

// The same set-up for an order or appointment: p_ is filled instead of r_, and the false passed to
// the process tells it that the record is not a repair.
DetalleTallerSheet::DetalleTallerSheet(QWidget *padre, ContextoApp &app, PedidoCita p)
    : DialogRedondeado(padre, 20, true), app_(app), p_(std::move(p)) {
    colorTipo_ = taller::kColorPedidos;
    estado_ = int(p_->estado);
    fotos_ = p_->fotos;
    proceso_ = std::make_shared<ProcesoDetalleTaller>(
        app_.repositorios.taller(app_.sesion.empresaId.value()), false, p_->id,
        ValoresTaller::de(*p_));
    construir();
}

DetalleTallerSheet::~DetalleTallerSheet() = default;

// A missing number and an empty one both show as a dash. The dash also travels to the places that
// use numero() for their texts, such as the message and the invoice line.
QString DetalleTallerSheet::numero() const {
    const std::optional<std::string> &n = r_ ? r_->numeroReparacion : p_->numeroPedido;
    return n && !n->empty() ? QString::fromStdString(*n) : QStringLiteral("—");
}
std::string DetalleTallerSheet::id() const { return r_ ? r_->id : p_->id; }
// Read from the record as it was opened, like the other getters here that choose between r_ and
// p_; a save made by this sheet does not change their answers.
std::optional<std::string> DetalleTallerSheet::telefono() const {
    return r_ ? r_->clienteTelefono : p_->clienteTelefono;
}
std::optional<std::string> DetalleTallerSheet::facturaId() const {
    return r_ ? r_->facturaId : p_->facturaId;
}
std::optional<std::string> DetalleTallerSheet::ticketId() const {
    return r_ ? r_->ticketId : p_->ticketId;
}
// The number of states bounds both the menu and elegirEstado(), so an index below it is what the
// casts in textoEstado() and colorEstado() rely on.
int DetalleTallerSheet::numEstados() const {
    return int(r_ ? estadosReparacion().size() : estadosPedidoCita().size());
}
// The index is cast straight to the enum, so the enum values must run from 0 without gaps, in step
// with the list counted by numEstados().
QString DetalleTallerSheet::textoEstado(int i) const {
    return QString::fromUtf8(r_ ? infoEstado(EstadoReparacion(i)).label
                                : infoEstado(EstadoPedidoCita(i)).label);
}
QColor DetalleTallerSheet::colorEstado(int i) const {
    return QColor::fromRgba(r_ ? infoEstado(EstadoReparacion(i)).color
                               : infoEstado(EstadoPedidoCita(i)).color);
}

// Builds the sheet from top to bottom and then paints it. The order matters: cabecera() creates
// the state chip, and cuerpo() creates the selector, the fields, the photo grid and the save
// button that the painting calls below use without checking them.
void DetalleTallerSheet::construir() {
    setObjectName(QStringLiteral("detalleTallerSheet"));
    ponerAsa();
    contenido()->addWidget(cabecera());
    contenido()->addWidget(divisorDetalle(this));
    contenido()->addWidget(cuerpo(), 1);
    contenido()->addWidget(barraAcciones());
    pintarEstado();
    pintarNotas();
    pintarFotos();
    // Run last of the four, since it compares the finished fields with the saved values; on a
    // freshly opened record it decides whether the save button shows at all.
    actualizarBoton();
    // A save under way keeps going on its own; what was typed since is asked about.
    new GuardaCambios(
        this, [this] { return guardando_ || hayCambios(); }, [this] { return guardarInterno(); },
        r_ ? QStringLiteral("la reparación") : QStringLiteral("este registro"));
}

QWidget *DetalleTallerSheet::cabecera() {
    auto *w = new QWidget(this);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 8, 0, 8);
    h->setSpacing(10);
    h->addWidget(taller::azulejoTaller(r_ ? Icono::Llave : Icono::Evento, colorTipo_, 40, w));
    auto *n = new QLabel(numero(), w);
    n->setObjectName(QStringLiteral("numeroDetalle"));
    n->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 800; color: %1;")
                         .arg(textoSobreSuperficie(colorTipo_).name()));
    h->addWidget(n);
    chipEstado_ = new QLabel(w);
    chipEstado_->setObjectName(QStringLiteral("chipEstadoDetalle"));
    h->addWidget(chipEstado_);
    h->addStretch();
    // The entry date comes from the opened record, as it cannot be edited in this sheet.
    const QDateTime entrada = r_ ? r_->fechaEntrada : p_->fechaEntrada;
    auto *f = new QLabel(formatearCamposFecha(entrada, FormaFecha::Dia), w);
    f->setStyleSheet(QStringLiteral("font-size: 12px; ") + taller::estiloTenueTaller(0.55));
    h->addWidget(f);
    const QColor error = QXTheme::actual().colores().error;
    auto *guardar = new QPushButton(icono(Icono::Guardar, error, 18), QStringLiteral("Guardar"), w);
    guardar->setObjectName(QStringLiteral("guardarDetalle"));
    guardar->setProperty("qxVariante", QStringLiteral("texto"));
    guardar->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 700; }")
                               .arg(textoSobreSuperficie(error).name()));
    // This button saves and closes the sheet, while the one at the foot of the body saves and
    // leaves it open. The coroutine is started without waiting, as a click handler cannot await
    // it.
    connect(guardar, &QPushButton::clicked, this, [this] { sinEsperar(guardarYCerrar()); });
    h->addWidget(guardar);
    auto *cerrar = new QPushButton(icono(Icono::Cerrar, QXTheme::actual().colores().onSurface, 18),
                                   QStringLiteral("Cerrar"), w);
    cerrar->setObjectName(QStringLiteral("cerrarDetalle"));
    cerrar->setProperty("qxVariante", QStringLiteral("tenue"));
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
    h->addWidget(cerrar);
    return w;
}

// Builds the read-only card at the top of the body. An order has its own short list of rows and
// returns early; everything after that branch reads r_ and is meant for repairs.
QWidget *DetalleTallerSheet::tarjetaInfo(QWidget *padre) {
    QFrame *f = tarjetaMarcoDetalle(padre);
    auto *v = new QVBoxLayout(f);
    const QString cliente = QString::fromStdString(r_ ? r_->clienteNombre : p_->clienteNombre);
    const QString tel = opcionalDetalle(telefono());
    if (p_) {
        v->addWidget(filaInfoDetalle(QStringLiteral("Cliente"), cliente, f));
        if (!tel.isEmpty()) v->addWidget(filaInfoDetalle(QStringLiteral("Teléfono"), tel, f));
        if (p_->dependienteNombre)
            v->addWidget(filaInfoDetalle(QStringLiteral("Atendido por"),
                                         QString::fromStdString(*p_->dependienteNombre), f));
        return f;
    }
    // Puts two label and value pairs side by side. A pair with an empty value is left out and the
    // other one then takes the whole row: with a phone but no model, the phone row spans the card.
    const auto par = [&](const QString &e1, const QString &v1, const QString &e2,
                         const QString &v2) {
        auto *h = new QHBoxLayout;
        if (!v1.isEmpty()) h->addWidget(filaInfoDetalle(e1, v1, f), 1);
        if (!v2.isEmpty()) h->addWidget(filaInfoDetalle(e2, v2, f), 1);
        v->addLayout(h);
    };
    par(QStringLiteral("Cliente"), cliente, QStringLiteral("Marca"), opcionalDetalle(r_->marca));
    par(QStringLiteral("Teléfono"), tel, QStringLiteral("Modelo"), opcionalDetalle(r_->modelo));
    // An optional that holds an empty text is treated like a missing one, so no row appears with a
    // label and nothing beside it. The fault description below follows the same rule.
    if (r_->numeroSerie && !r_->numeroSerie->empty())
        v->addWidget(filaInfoDetalle(QStringLiteral("Nº serie / IMEI"),
                                     QString::fromStdString(*r_->numeroSerie), f));
    if (r_->descripcion && !r_->descripcion->empty()) {
        v->addWidget(divisorDetalle(f));
        auto *t = new QLabel(QStringLiteral("Descripción de la avería"), f);
        t->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 700; ") +
                         taller::estiloTenueTaller(0.6));
        v->addWidget(t);
        auto *d = new QLabel(QString::fromStdString(*r_->descripcion), f);
        d->setWordWrap(true);
        v->addWidget(d);
    }
    return f;
}

// Adds the fields that belong to orders: the editable description, the reference and appointment
// card, the calendar button and the internal notes. It reads p_ without checking it, so it may
// only be called for an order. The widgets go into the layout v with padre as parent, and padre is
// returned unchanged.
QWidget *DetalleTallerSheet::bloquePedido(QWidget *padre, QVBoxLayout *v) {
    v->addWidget(
        taller::seccionLabel(QStringLiteral("Descripción del pedido"), Icono::Nota, padre));
    descripcion_ = taller::areaSheetTaller(QStringLiteral("¿Qué necesita el cliente?"), 3, padre,
                                           QStringLiteral("descripcionPedido"));
    // The text is set before the signal is connected. Otherwise textChanged would call
    // actualizarBoton() while the budget field and the save button have not been built yet.
    descripcion_->setPlainText(QString::fromStdString(p_->descripcion));
    connect(descripcion_, &QPlainTextEdit::textChanged, this, [this] { actualizarBoton(); });
    v->addWidget(descripcion_);
    const bool hayRef = p_->referencia && !p_->referencia->empty();
    // The framed card is made when it has at least one row to hold, so an order with neither
    // reference nor appointment shows no empty frame.
    if (hayRef || p_->fechaCita) {
        QFrame *f = tarjetaMarcoDetalle(padre);
        auto *c = new QVBoxLayout(f);
        if (hayRef)
            c->addWidget(filaInfoDetalle(QStringLiteral("Referencia"),
                                         QString::fromStdString(*p_->referencia), f));
        if (p_->fechaCita)
            c->addWidget(filaInfoDetalle(QStringLiteral("Cita prevista"),
                                         formatearCamposFecha(*p_->fechaCita, FormaFecha::DiaHora),
                                         f));
        v->addWidget(f);
    }
    // An order without an appointment has nothing to put in a calendar, so it gets no button.
    if (p_->fechaCita) {
        auto *cal = new QPushButton(icono(Icono::Calendario, taller::kColorPedidos, 18),
                                    QStringLiteral("Añadir al calendario"), padre);
        cal->setObjectName(QStringLiteral("botonCalendario"));
        cal->setMinimumHeight(40);
        cal->setStyleSheet(QStringLiteral("QPushButton { color: %2; border: 1.5px solid %1;"
                                          " border-radius: 10px; font-weight: 700;"
                                          " background: transparent; margin: 1px; }")
                               .arg(taller::kColorPedidos.name(),
                                    textoSobreSuperficie(taller::kColorPedidos).name()));
        connect(cal, &QPushButton::clicked, this, [this] { anadirAlCalendario(); });
        v->addWidget(cal);
    }
    v->addWidget(taller::seccionLabel(QStringLiteral("Notas internas"), Icono::NotaLapiz, padre));
    notasPedido_ =
        taller::areaSheetTaller(QStringLiteral("Notas para el equipo (no se envían al cliente)…"),
                                4, padre, QStringLiteral("notasPedido"));
    notasPedido_->setPlainText(opcionalDetalle(p_->notas));
    // Connected after the stored notes are in place, for the same reason as the description above.
    connect(notasPedido_, &QPlainTextEdit::textChanged, this, [this] { actualizarBoton(); });
    v->addWidget(notasPedido_);
    return padre;
}

// Builds the budget card, which repairs and orders share: the amount field, the badge of a charged
// record and the line for amounts that cannot be read.
QWidget *DetalleTallerSheet::tarjetaPresupuesto(QWidget *padre) {
    QFrame *f = tarjetaMarcoDetalle(padre);
    auto *v = new QVBoxLayout(f);
    auto *t = new QLabel(QStringLiteral("Presupuesto / importe"), f);
    t->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 700; ") +
                     taller::estiloTenueTaller(0.6));
    v->addWidget(t);
    auto *h = new QHBoxLayout;
    presupuesto_ = new QLineEdit(f);
    presupuesto_->setObjectName(QStringLiteral("presupuestoDetalle"));
    presupuesto_->setPlaceholderText(QStringLiteral("0,00"));
    presupuesto_->setFrame(false);
    presupuesto_->setStyleSheet(
        QStringLiteral("font-size: 24px; font-weight: 800; background: transparent;"));
    const std::optional<double> p = r_ ? r_->presupuesto : p_->presupuesto;
    // The dots that group thousands are taken out, so the field holds a number that is easy to
    // edit: 1.234,50 is shown as 1234,50. A record without a budget leaves the field empty, and
    // the placeholder shows.
    if (p) presupuesto_->setText(formatearNumero(*p, 2).remove(QLatin1Char('.')));
    // Connected once the first value is set, because the save button that actualizarBoton()
    // changes is built later, in cuerpo().
    connect(presupuesto_, &QLineEdit::textChanged, this, [this] { actualizarBoton(); });
    h->addWidget(presupuesto_, 1);
    auto *euro = new QLabel(QStringLiteral("€"), f);
    euro->setStyleSheet(QStringLiteral("font-size: 20px; ") + taller::estiloTenueTaller(0.6));
    h->addWidget(euro);
    // A record counts as charged when it has an invoice or a ticket. The invoice wins when both
    // are present, as it does in barraAcciones() and abrirFacturar().
    if (facturaId() || ticketId()) {
        auto *fact = new QLabel(facturaId() ? QStringLiteral("✓ Facturado")
                                            : QStringLiteral("✓ Cobrado con ticket"),
                                f);
        fact->setObjectName(QStringLiteral("insigniaFacturado"));
        fact->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 8px;"
                                           " padding: 3px 10px; font-weight: 700;")
                                .arg(kVerdeFacturado.name()));
        h->addWidget(fact);
    }
    v->addLayout(h);
    // Left without text here; actualizarBoton() fills it and shows it while the typed amount
    // cannot be read.
    errorPresupuesto_ = crearEtiquetaError(f, QStringLiteral("errorPresupuesto"), 11);
    v->addWidget(errorPresupuesto_);
    auto *c = new QLabel(QStringLiteral("Precio final IVA incluido (21 %)"), f);
    c->setStyleSheet(QStringLiteral("font-size: 11px; ") + taller::estiloTenueTaller(0.5));
    v->addWidget(c);
    return f;
}

// Builds the row with the tracking link menu on the left and the state selector on the right.
// Picking a state here changes the screen and not the stored record, which waits for a save.
QWidget *DetalleTallerSheet::filaSeguimientoEstado(QWidget *padre) {
    auto *w = new QWidget(padre);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 4, 0, 4);
    auto *seg = new QPushButton(icono(Icono::Ubicacion, colorTipo_, 18),
                                QStringLiteral("Seguimiento online  ▾"), w);
    seg->setObjectName(QStringLiteral("menuSeguimiento"));
    seg->setProperty("qxVariante", QStringLiteral("texto"));
    seg->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 700; }"
                                      " QPushButton::menu-indicator { image: none; width: 0; }")
                           .arg(textoSobreFondo(colorTipo_).name()));
    // setMenu() does not take ownership of a menu, so the button is given as its parent to have
    // both deleted together.
    auto *menu = new QMenu(seg);
    QAction *copiar =
        menu->addAction(icono(Icono::Copiar, colorTipo_, 16), QStringLiteral("Copiar enlace"));
    copiar->setData(QStringLiteral("copiar"));
    QAction *abrir = menu->addAction(icono(Icono::Ordenador, colorTipo_, 16),
                                     QStringLiteral("Abrir en navegador"));
    abrir->setData(QStringLiteral("abrir"));
    connect(copiar, &QAction::triggered, this, [this] { copiarEnlace(); });
    connect(abrir, &QAction::triggered, this, [this] { abrirEnlace(); });
    // With no tracking address the two actions stay visible but disabled, and the reason is added
    // as a third entry that cannot be clicked, and as the tooltip.
    if (enlaceSeguimiento(app_.ajustes.webApp, id()).isEmpty()) {
        // No address to send anybody to: the menu says where it is set instead.
        copiar->setEnabled(false);
        abrir->setEnabled(false);
        QAction *falta = menu->addAction(QString::fromUtf8(kSinEnlaceSeguimiento));
        falta->setObjectName(QStringLiteral("sinEnlaceSeguimiento"));
        falta->setEnabled(false);
        seg->setToolTip(QString::fromUtf8(kSinEnlaceSeguimiento));
    }
    seg->setMenu(menu);
    h->addWidget(seg);
    h->addStretch();
    selectorEstado_ = new QPushButton(w);
    selectorEstado_->setObjectName(QStringLiteral("selectorEstado"));
    auto *estados = new QMenu(selectorEstado_);
    // The state menu is filled again each time it opens, so the tick and the bold font follow the
    // current estado_. clear() deletes the actions of the previous opening, which belong to the
    // menu, along with their connections.
    connect(estados, &QMenu::aboutToShow, this, [this, estados] {
        estados->clear();
        for (int i = 0; i < numEstados(); ++i) {
            QAction *a = estados->addAction(QIcon(puntoDetalle(colorEstado(i))), textoEstado(i));
            a->setCheckable(true);
            a->setChecked(i == estado_);
            if (i == estado_) {
                QFont f = a->font();
                f.setBold(true);
                a->setFont(f);
            }
            // The index is captured by value; the loop variable is gone by the time an entry is
            // clicked.
            connect(a, &QAction::triggered, this, [this, i] { elegirEstado(i); });
        }
    });
    selectorEstado_->setMenu(estados);
    h->addWidget(selectorEstado_);
    return w;
}

// Builds the scrolling middle of the sheet. A repair gets the history label and a field for a new
// observation, an order gets the blocks of bloquePedido(); the fields of the other kind are not
// created, so code that uses them has to look at the kind of record first.
QWidget *DetalleTallerSheet::cuerpo() {
    auto *scroll = crearDesplazamiento(nullptr, this);
    auto *w = new QWidget(scroll);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 8, 8, 8);
    v->setSpacing(8);
    v->addWidget(tarjetaInfo(w));
    if (r_) {
        historial_ = new QWidget(w);
        auto *hv = new QVBoxLayout(historial_);
        hv->setContentsMargins(0, 0, 0, 0);
        hv->addWidget(taller::seccionLabel(QStringLiteral("Historial / Observaciones"),
                                           Icono::Historial, historial_));
        textoHistorial_ = new QLabel(historial_);
        textoHistorial_->setObjectName(QStringLiteral("historialNotas"));
        // The notes are free text, so they are shown as plain text; with automatic detection,
        // something that looks like HTML would be rendered as markup.
        textoHistorial_->setTextFormat(Qt::PlainText);
        textoHistorial_->setWordWrap(true);
        textoHistorial_->setStyleSheet(
            QStringLiteral("border: 1px solid %1; border-radius: 10px; padding: 10px;")
                .arg(conOpacidad(QXTheme::actual().colores().outline, 0.8).name(QColor::HexArgb)));
        hv->addWidget(textoHistorial_);
        v->addWidget(historial_);
    } else {
        bloquePedido(w, v);
    }
    v->addWidget(tarjetaPresupuesto(w));
    v->addWidget(taller::seccionLabel(QStringLiteral("Fotos"), Icono::FotoMas, w));
    auto *rejilla = new QWidget(w);
    // The grid is left empty here. pintarFotos() fills it and empties it again whenever the photos
    // or the upload state change.
    rejillaFotos_ = new QGridLayout(rejilla);
    rejillaFotos_->setContentsMargins(0, 0, 0, 0);
    rejillaFotos_->setSpacing(8);
    rejillaFotos_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    v->addWidget(rejilla);
    v->addWidget(divisorDetalle(w));
    v->addWidget(filaSeguimientoEstado(w));
    if (r_) {
        v->addWidget(
            taller::seccionLabel(QStringLiteral("Añadir observación"), Icono::NotaLapiz, w));
        observacion_ = taller::areaSheetTaller(
            QStringLiteral("Nueva nota o incidencia (con marca de tiempo automática)…"), 3, w,
            QStringLiteral("nuevaObservacion"));
        connect(observacion_, &QPlainTextEdit::textChanged, this, [this] { actualizarBoton(); });
        v->addWidget(observacion_);
    }
    // Visible only while hayCambios() says there is something to save; actualizarBoton() takes
    // care of that.
    guardarCambios_ = crearBoton(QStringLiteral("Guardar cambios"), colorTipo_, w);
    guardarCambios_->setObjectName(QStringLiteral("guardarCambios"));
    guardarCambios_->setIcon(icono(Icono::Guardar, Qt::white, 18));
    guardarCambios_->setMinimumHeight(44);
    // The spinner is a child of the button but in no layout, so actualizarBoton() has to place it
    // by hand each time it runs during a save.
    auto *giro = new IndicadorCircular(16, guardarCambios_);
    giro->setColor(Qt::white);
    giro->hide();
    giroGuardar_ = giro;
    connect(guardarCambios_, &QPushButton::clicked, this, [this] { sinEsperar(guardarCambios()); });
    v->addWidget(guardarCambios_);
    v->addStretch();
    scroll->setWidget(w);
    // The scroll area has a fixed size and the sheet grows around it. In a parent window of 1000
    // by 1000 it measures min(700, 920) = 700 by 920 - 190 = 730; the 190 leaves height for what
    // stands outside the scroll area. With no parent, 760 gives 699 - 190 = 509.
    const int alto = parentWidget() ? parentWidget()->window()->height() : 760;
    const int ancho = parentWidget() ? parentWidget()->window()->width() : 1000;
    scroll->setFixedSize(std::min(700, ancho - 80), std::max(320, int(alto * 0.92) - 190));
    return scroll;
}

// Builds the fixed bar at the bottom, outside the scroll area, so the actions stay in reach
// however long the body is.
QWidget *DetalleTallerSheet::barraAcciones() {
    auto *w = new QWidget(this);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 8, 0, 0);
    v->addWidget(divisorDetalle(w));
    auto *h = new QHBoxLayout;
    // A record charged shows what charged it instead of a second charge.
    const bool facturado = facturaId().has_value();
    // The ticket is considered only when there is no invoice. The label chosen here has to follow
    // the same order as abrirFacturar(), which checks again when the button is clicked.
    const bool conTicket = !facturado && ticketId().has_value();
    auto *cobrar = crearBoton(facturado   ? QStringLiteral("Ver factura")
                              : conTicket ? QStringLiteral("Ver ticket")
                                          : QStringLiteral("Cobrar — Factura"),
                              kVerdeCobrar, w);
    cobrar->setObjectName(QStringLiteral("botonCobrar"));
    cobrar->setIcon(icono(facturado || conTicket ? Icono::Recibo : Icono::Billetes, Qt::white, 18));
    // One handler serves the three labels; abrirFacturar() works out by itself whether to show the
    // invoice, show the ticket or start a charge.
    connect(cobrar, &QPushButton::clicked, this, [this] { sinEsperar(abrirFacturar()); });
    h->addWidget(cobrar, 2);
    // Makes one outlined button, adds it to the row and returns it so that it can be connected on
    // the spot. The stretch of 1 against the 2 of the charge button gives each of these about half
    // its width.
    const auto contorno = [&](const QString &texto, Icono i, const QColor &c, const char *nombre) {
        auto *b = new QPushButton(icono(i, c, 18), texto, w);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setMinimumHeight(42);
        // The outline keeps the colour; the text reads on the sheet.
        b->setStyleSheet(QStringLiteral("QPushButton { color: %3; border: 1.5px solid %1;"
                                        " border-radius: 10px; font-weight: 700;"
                                        " background: transparent; margin: 1px; }"
                                        " QPushButton:hover { background: %2; }")
                             .arg(c.name(), conOpacidad(c, 0.08).name(QColor::HexArgb),
                                  textoSobreSuperficie(c).name()));
        h->addWidget(b, 1);
        return b;
    };
    connect(contorno(QStringLiteral("WhatsApp"), Icono::Telefono, kVerdeWhatsApp, "botonWhatsApp"),
            &QPushButton::clicked, this, [this] { sinEsperar(enviarWhatsApp()); });
    connect(contorno(QStringLiteral("Ticket"), Icono::Recibo, kAmbarTicket, "botonTicket"),
            &QPushButton::clicked, this, [this] { sinEsperar(imprimirTicketEntrada()); });
    connect(contorno(QStringLiteral("Parte"), Icono::Impresora, colorTipo_, "botonParte"),
            &QPushButton::clicked, this, [this] { sinEsperar(imprimirParte()); });
    cobrar->setMinimumHeight(42);
    v->addLayout(h);
    return w;
}

// Paints the chip in the header and the selector in the body from estado_. Both show the same
// value, so whoever changes estado_ has to call this afterwards, as elegirEstado() does.
void DetalleTallerSheet::pintarEstado() {
    const QColor c = colorEstado(estado_);
    chipEstado_->setText(textoEstado(estado_));
    chipEstado_->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 11px;"
                       " padding: 2px 10px; font-size: 12px; font-weight: 700;")
            .arg(textoSobreTinte(c, 0.12).name(), conOpacidad(c, 0.12).name(QColor::HexArgb),
                 conOpacidad(c, 0.35).name(QColor::HexArgb)));
    selectorEstado_->setIcon(QIcon(puntoDetalle(c)));
    selectorEstado_->setText(textoEstado(estado_) + QStringLiteral("  ▾"));
    selectorEstado_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: 1.5px solid %2; border-radius: 10px;"
                       " padding: 6px 12px; font-weight: 700; background: transparent;"
                       " margin: 1px; }"
                       " QPushButton::menu-indicator { image: none; width: 0; }")
            .arg(textoSobreSuperficie(c).name(), conOpacidad(c, 0.6).name(QColor::HexArgb)));
}

// Shows the notes as last saved, taken from proceso_ and not from r_, so an observation appears in
// the history once its save is done. The whole block hides when there are no notes. Orders have no
// history label, hence the early return.
void DetalleTallerSheet::pintarNotas() {
    if (!r_) return;
    const std::optional<std::string> &n = proceso_->guardado().notas;
    textoHistorial_->setText(opcionalDetalle(n));
    historial_->setVisible(n && !n->empty());
}

// Rebuilds the grid from fotos_ and subiendo_: one tile for each photo and the add button after
// the last.
void DetalleTallerSheet::pintarFotos() {
    // takeAt() hands over the layout item but leaves the widget alive, so the two are deleted
    // separately. The widget goes through deleteLater() because events or signals of the old tiles
    // may still be pending.
    while (QLayoutItem *it = rejillaFotos_->takeAt(0)) {
        if (QWidget *w = it->widget()) w->deleteLater();
        delete it;
    }
    QWidget *padre = rejillaFotos_->parentWidget();
    const EsquemaColores &c = QXTheme::actual().colores();
    int i = 0;
    for (const std::string &f : fotos_) {
        auto *tile =
            new MiniaturaFoto(app_.impresion.fotos, QString::fromStdString(f), 88, 8, padre);
        tile->setObjectName(QStringLiteral("fotoTaller"));
        // The photo is asked of the tile at the moment of the click, so the handler keeps no
        // reference to an entry of fotos_, which may have been replaced.
        connect(tile, &MiniaturaFoto::pulsada, this,
                [this, tile] { taller::abrirVisorFoto(this, tile->foto()); });
        auto *quitar = new QToolButton(tile);
        quitar->setObjectName(QStringLiteral("quitarFoto"));
        quitar->setIcon(icono(Icono::Cerrar, Qt::white, 12));
        // The remove button lies on the photo's upper right corner: 66 + 20 = 86, which leaves 2
        // free in a tile 88 wide, the same as at the top.
        quitar->setGeometry(66, 2, 20, 20);
        quitar->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 10px;").arg(taller::kRojoTaller.name()));
        // The address is copied into the handler and again into the coroutine, because the list it
        // comes from is replaced while the removal is running.
        connect(quitar, &QToolButton::clicked, this, [this, f] { sinEsperar(eliminarFoto(f)); });
        // Six tiles fill a row: the seventh photo has i = 6 and goes to row 1, column 0. The add
        // button uses the same sum with the next free i, so after six photos it starts the second
        // row.
        rejillaFotos_->addWidget(tile, i / 6, i % 6);
        ++i;
    }
    auto *anadir = new QPushButton(padre);
    anadir->setObjectName(QStringLiteral("anadirFoto"));
    anadir->setFixedSize(88, 88);
    if (subiendo_) {
        // While uploading: a small spinner, and a tap does nothing.
        auto *giro = new IndicadorCircular(22, anadir);
        giro->setObjectName(QStringLiteral("subiendoFotos"));
        giro->setColor(colorTipo_);
        // Centres the spinner in the tile, 33 from the left and from the top, since no layout does
        // it.
        giro->move((88 - 22) / 2, (88 - 22) / 2);
        anadir->setEnabled(false);
    } else {
        anadir->setIcon(icono(Icono::FotoMas, conOpacidad(c.onSurface, 0.6), 24));
        anadir->setText(QStringLiteral("Añadir"));
        anadir->setIconSize(QSize(20, 20));
    }
    anadir->setStyleSheet(
        QStringLiteral("QPushButton { border: 1.5px dashed %1; border-radius: 8px;"
                       " background: transparent; color: %2; padding: 0; font-size: 12px; }")
            .arg(conOpacidad(c.outline, 0.9).name(QColor::HexArgb),
                 conOpacidad(c.onSurface, 0.7).name(QColor::HexArgb)));
    connect(anadir, &QPushButton::clicked, this, [this] { sinEsperar(subirFotos()); });
    rejillaFotos_->addWidget(anadir, i / 6, i % 6);
}

// Indexes outside the state list are ignored, which keeps the enum casts valid. The change stays
// on the screen until guardarInterno() writes it; until then it counts as a pending change.
void DetalleTallerSheet::elegirEstado(int indice) {
    if (indice < 0 || indice >= numEstados()) return;
    estado_ = indice;
    pintarEstado();
    actualizarBoton();
}

// Has three outcomes: an empty field gives no value and no error, an unreadable amount gives no
// value and fills error, and a good amount gives its value. The first two look the same to a
// caller that passes a null error, so one that must tell them apart has to pass a string and check
// it.
std::optional<double> DetalleTallerSheet::presupuestoActual(QString *error) const {
    const LecturaImporte l = leerImporte(presupuesto_->text().trimmed());
    if (l.error == ErrorImporte::Vacio) return std::nullopt;
    if (!l.ok()) {
        if (error) *error = l.mensaje();
        return std::nullopt;
    }
    return l.valor;
}

// Collects what the sheet shows now in the form the process saves. Texts are trimmed, so blanks
// alone count as nothing typed, and the state travels as its database key.
EdicionTaller DetalleTallerSheet::edicion() const {
    EdicionTaller e;
    e.estado = r_ ? infoEstado(EstadoReparacion(estado_)).dbKey
                  : infoEstado(EstadoPedidoCita(estado_)).dbKey;
    // An unreadable amount comes out here as no budget at all. guardarInterno() therefore checks
    // the amount before it saves the result of this method.
    e.presupuesto = presupuestoActual(nullptr);
    if (r_) {
        e.observacion = observacion_->toPlainText().trimmed().toStdString();
    } else {
        e.descripcion = descripcion_->toPlainText().trimmed().toStdString();
        const QString n = notasPedido_->toPlainText().trimmed();
        // Left unset when the field is blank, so that empty notes are passed on as missing and not
        // as an empty text.
        if (!n.isEmpty()) e.notas = n.toStdString();
    }
    return e;
}

// Decides whether the save button shows and whether guardarInterno() has any work. It compares the
// fields with the last saved values and changes nothing, so it can be called on every keystroke.
bool DetalleTallerSheet::hayCambios() const {
    // Against what was last saved (the state saved by this sheet included).
    const EdicionTaller e = edicion();
    if (e.estado != proceso_->guardado().estado) return true;
    QString error;
    const std::optional<double> p = presupuestoActual(&error);
    // An amount that cannot be read counts as a change, even if nothing was stored. Without this
    // it would pass for an empty budget, and the sheet would report that there was nothing to
    // save. Clearing a stored budget is a change too.
    if (!error.isEmpty() || p != proceso_->guardado().presupuesto) return true;
    // An observation is something to add, with no saved value to compare it with, so any text in
    // the field is a pending change.
    if (r_) return !e.observacion.empty();
    const ValoresTaller &g = proceso_->guardado();
    // edicion() trims what was typed, so the stored text must be trimmed as well. Otherwise a
    // description saved as "Funda " would differ from the field's "Funda" as soon as the sheet
    // opened.
    const auto recortado = [](const std::string &t) {
        return QString::fromStdString(t).trimmed().toStdString();
    };
    return e.descripcion != recortado(g.descripcion) ||
           e.notas.value_or("") != recortado(g.notas.value_or(""));
}

// Brings the error line and the save button in step with the fields. It runs on every edit and at
// both ends of a save, and it reads everything afresh, so calling it more often than needed does
// no harm.
void DetalleTallerSheet::actualizarBoton() {
    QString error;
    presupuestoActual(&error);
    errorPresupuesto_->setText(error);
    errorPresupuesto_->setVisible(!error.isEmpty());
    guardarCambios_->setVisible(hayCambios());
    // Disabled during a save so that a second click cannot ask for another one.
    guardarCambios_->setEnabled(!guardando_);
    guardarCambios_->setText(guardando_ ? QStringLiteral("Guardando…")
                                        : QStringLiteral("Guardar cambios"));
    // While saving, a small spinner takes the icon's place in front of the text.
    guardarCambios_->setIcon(guardando_ ? QIcon() : icono(Icono::Guardar, Qt::white, 18));
    giroGuardar_->setVisible(guardando_);
    if (guardando_) {
        // The button centres its text, so half of what the text leaves free is where it starts.
        // With a width of 200 and a text of 100 the text starts at 50 and the spinner at 24; being
        // 16 wide, it ends 10 before the text.
        const int texto = guardarCambios_->fontMetrics().horizontalAdvance(guardarCambios_->text());
        giroGuardar_->move((guardarCambios_->width() - texto) / 2 - 26,
                           (guardarCambios_->height() - giroGuardar_->height()) / 2);
    }
}

// Returns the record as a row with the last saved values, for the tickets, messages and invoice
// texts made from it. The opened record gives the base and proceso_ overwrites the fields this
// sheet can change, so that step has to stay after the copy. Edits not yet saved are not in the
// row.
Json DetalleTallerSheet::filaGuardada() const {
    const ValoresTaller &g = proceso_->guardado();
    Json fila = Json::object();
    fila["id"] = id();
    const Json mapa = r_ ? r_->toRow() : p_->toRow();
    for (auto it = mapa.begin(); it != mapa.end(); ++it) fila[it.key()] = it.value();
    fila["estado"] = g.estado;
    fila["presupuesto"] = g.presupuesto ? Json(*g.presupuesto) : Json(nullptr);
    fila["notas"] = g.notas ? Json(*g.notas) : Json(nullptr);
    // Only an order's description can be edited here; a repair keeps the one in its own row.
    if (p_) fila["descripcion"] = g.descripcion;
    fila["fotos"] = g.fotos;
    return fila;
}

// Saves the pending changes, and is the one place in the sheet that does so. It returns true when
// nothing is left to save, also if there was nothing to begin with, and false after an unreadable
// amount or a failed save, which it has already reported. Callers go on with their action only on
// true.
QCoro::Task<bool> DetalleTallerSheet::guardarInterno() {
    QPointer<DetalleTallerSheet> yo(this);
    // Waits for a save already under way instead of starting a second one beside it. It is a loop
    // because several callers may wake from the same signal and the first of them may have begun
    // another save.
    while (guardando_) {
        co_await qCoro(this, &DetalleTallerSheet::guardadoTerminado);
        if (!yo) co_return false;
    }
    if (!hayCambios()) co_return true;
    QString error;
    presupuestoActual(&error);
    // This check has to come before edicion() is used: there the bad amount would become an empty
    // budget and wipe the stored one.
    if (!error.isEmpty()) {
        mostrarError(this, QStringLiteral("Error al guardar: Presupuesto: ") + error);
        co_return false;
    }
    const EdicionTaller e = edicion();
    if (!proceso_->difiere(e)) co_return true;
    // The coroutine keeps its own share of the process, so the save can run to its end after the
    // sheet and its proceso_ are gone.
    std::shared_ptr<ProcesoDetalleTaller> proceso = proceso_;
    guardando_ = true;
    actualizarBoton();
    // The failure is kept as text, so that success and failure go through the same clean-up below
    // and the error is shown after the button is back to normal.
    std::optional<QString> fallo;
    try {
        QCoro::Task<void> tarea = proceso->guardar(e, QDateTime::currentDateTime());
        co_await std::move(tarea);
    } catch (const std::exception &ex) {
        fallo = QString::fromUtf8(ex.what());
    }
    // The sheet was closed during the save: the outcome is still returned, but no member may be
    // touched from here on.
    if (!yo) co_return !fallo;
    guardando_ = false;
    if (!fallo && observacion_) observacion_->clear();
    // The process now holds the new notes, so the history is painted again before the button is
    // worked out.
    pintarNotas();
    actualizarBoton();
    if (fallo) mostrarError(this, QStringLiteral("Error al guardar: ") + *fallo);
    // Sent after guardando_ is back to false, or the callers waiting in the loop above would go
    // back to waiting. The code after it reads a local variable alone, so it does not matter if a
    // woken caller closes the sheet.
    Q_EMIT guardadoTerminado();
    co_return !fallo;
}

// Closes with accept() if the save went well. After a failure the sheet stays open with everything
// typed still in its fields.
QCoro::Task<void> DetalleTallerSheet::guardarYCerrar() {
    QPointer<DetalleTallerSheet> yo(this);
    const bool ok = co_await guardarInterno();
    if (yo && ok) accept();
}

// The sheet stays open and confirms with a short notice; failures have already been reported by
// guardarInterno().
QCoro::Task<void> DetalleTallerSheet::guardarCambios() {
    QPointer<DetalleTallerSheet> yo(this);
    const bool ok = co_await guardarInterno();
    if (yo && ok) mostrarAviso(this, QStringLiteral("Cambios guardados"), 2000);
}

// Lets the user pick files and uploads them. The new list of photos comes back from the process
// and replaces fotos_ as a whole. Photos do not go through guardarInterno(), so adding them leaves
// the other pending edits as they were.
QCoro::Task<void> DetalleTallerSheet::subirFotos() {
    if (subiendo_) co_return;
    QPointer<DetalleTallerSheet> yo(this);
    taller::GanchosTaller &g = taller::ganchosTaller(app_.sesion);
    if (!g.elegirFotos) co_return;
    std::vector<ArchivoFoto> archivos = co_await g.elegirFotos(this);
    // An empty selection ends here, before the spinner is shown.
    if (!yo || archivos.empty()) co_return;
    // Set together with a repaint, which swaps the add button for the spinner. Both steps are
    // undone at the end, also when the upload fails, and then the old photos stay in the grid.
    subiendo_ = true;
    pintarFotos();
    std::shared_ptr<ProcesoDetalleTaller> proceso = proceso_;
    try {
        std::vector<std::string> todas = co_await proceso->anadirFotos(std::move(archivos));
        if (!yo) co_return;
        fotos_ = std::move(todas);
    } catch (const std::exception &e) {
        if (!yo) co_return;
        mostrarError(this, QStringLiteral("Error al subir fotos: ") + QString::fromUtf8(e.what()));
    }
    subiendo_ = false;
    pintarFotos();
}

// Asks first and then removes one photo through the process. The address is taken by value because
// the coroutine outlives the click that started it. The grid is repainted from the list the
// process returns, and not before the removal has succeeded.
QCoro::Task<void> DetalleTallerSheet::eliminarFoto(std::string direccion) {
    QPointer<DetalleTallerSheet> yo(this);
    const bool si = co_await taller::confirmarEliminarTaller(
        this, QStringLiteral("Eliminar foto"),
        QStringLiteral("¿Seguro que quieres eliminar esta foto?"));
    if (!yo || !si) co_return;
    std::shared_ptr<ProcesoDetalleTaller> proceso = proceso_;
    try {
        std::vector<std::string> quedan = co_await proceso->quitarFoto(direccion);
        if (!yo) co_return;
        fotos_ = std::move(quedan);
        pintarFotos();
    } catch (const std::exception &) {
    }
}

// Has three ways to go. A record with an invoice opens that document, one with a ticket shows the
// ticket, and any other is saved and offered for charging in a new sheet.
QCoro::Task<void> DetalleTallerSheet::abrirFacturar() {
    QPointer<DetalleTallerSheet> yo(this);
    // Kept as a separate pointer because the router is used after accept(), when the sheet and its
    // app_ member may be on their way out.
    ContextoApp *app = &app_;
    const std::string empresa = app->sesion.empresaId.value();
    if (const std::optional<std::string> f = facturaId()) {
        // Starts as true so that a check that fails, for example with no connection, still leads
        // to the document. The notice below needs a clear "no" from the check.
        bool existe = true;
        try {
            QCoro::Task<bool> tarea = ProcesoFacturaTaller::recuperar(
                app->repositorios.taller(empresa), app->repositorios.documentos(empresa),
                esReparacion(), id(), *f);
            existe = co_await std::move(tarea);
        } catch (const std::exception &) {
        }
        if (!yo) co_return;
        if (!existe) {
            mostrarAviso(this,
                         QStringLiteral("La factura de este registro no llegó a crearse. Ciérralo "
                                        "y vuelve a abrirlo para facturarlo."),
                         4000);
            co_return;
        }
        // The sheet closes before the router moves, so it does not stay open over the document's
        // screen.
        accept();
        app->router.go(rutas::con(rutas::kDocumento, QString::fromStdString(*f)));
        co_return;
    }
    if (const std::optional<std::string> t = ticketId()) {
        co_await verTicket(*t);
        co_return;
    }
    // The charge is prepared from saved values, so pending edits are written first; if that fails,
    // nothing is charged.
    const bool guardado = co_await guardarInterno();
    if (!guardado || !yo) co_return;
    DatosFacturarTaller datos;
    const Json fila = filaGuardada();
    datos.registro.esReparacion = esReparacion();
    datos.registro.id = id();
    datos.registro.numero = numero().toStdString();
    // The record is rebuilt from the saved row because r_ and p_ still hold the description from
    // when the sheet was opened.
    datos.registro.concepto = (r_ ? descripcionLinea(Reparacion::fromRow(fila), numero())
                                  : descripcionLinea(PedidoCita::fromRow(fila), numero()))
                                  .toStdString();
    datos.clienteNombre = r_ ? r_->clienteNombre : p_->clienteNombre;
    datos.clienteId = r_ ? r_->clienteId : p_->clienteId;
    datos.presupuesto = proceso_->guardado().presupuesto;
    auto *hoja = new FacturarTallerSheet(this, *app, std::move(datos));
    hoja->setAttribute(Qt::WA_DeleteOnClose);
    auto resultado = std::make_shared<QString>();
    // The charging sheet deletes itself on closing, so its result is copied out while finished is
    // being handled. The shared string belongs to both the handler and this coroutine, so it is
    // there whichever ends first.
    connect(hoja, &QDialog::finished, hoja, [hoja, resultado] { *resultado = hoja->resultado(); });
    hoja->abrir();
    co_await esperarCierre(QPointer<QDialog>(hoja));
    // An empty result means there is nowhere to go next, and this sheet stays open as it was.
    if (!yo || resultado->isEmpty()) co_return;
    accept();
    // The result is either a fixed marker, which leads to the sales screen, or the id of a
    // document, which is put into the document route.
    if (*resultado == QLatin1String(FacturarTallerSheet::kResultadoTpv))
        app->router.go(QString(rutas::kVentasTpv));
    else
        app->router.go(rutas::con(rutas::kDocumento, *resultado));
}

// Looks up the ticket that charged the record and shows it over this sheet. A ticket that is not
// found and a lookup that fails get different messages. The parameter hides the method of the same
// name inside this body.
QCoro::Task<void> DetalleTallerSheet::verTicket(std::string ticketId) {
    QPointer<DetalleTallerSheet> yo(this);
    ContextoApp *app = &app_;
    TicketRepository tickets = app->repositorios.tickets(app->sesion.empresaId.value());
    std::optional<Ticket> ticket;
    // The error is stored here and shown after the try block, where one test covers both the
    // failure and the empty answer.
    QString error;
    try {
        ticket = co_await tickets.buscar(std::move(ticketId));
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!yo) co_return;
    if (!error.isEmpty() || !ticket) {
        mostrarError(this, error.isEmpty()
                               ? QStringLiteral("No se encontró el ticket que cobró este registro")
                               : QStringLiteral("No se pudo leer el ticket: ") + error);
        co_return;
    }
    auto *d = new DialogDetalleTicket(*app, std::move(*ticket), this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto tras = std::make_shared<DialogDetalleTicket::TrasCerrar>();
    // What has to run after closing is copied out of the dialog as it finishes, because the dialog
    // is deleted then.
    connect(d, &QDialog::finished, d, [d, tras] { *tras = d->trasCerrar(); });
    d->abrir();
    co_await esperarCierre(QPointer<QDialog>(d));
    // The callable stays in tras, held by this coroutine, while its task runs, so whatever it
    // captured remains alive until the end. An empty one is skipped.
    if (yo && *tras) co_await (*tras)();
}

// Writes to the customer about the record's state. It tries the installed application first, then
// the chat page, and shows a notice if neither could be opened. Pending edits are saved first, so
// the message does not announce something that was not stored.
QCoro::Task<void> DetalleTallerSheet::enviarWhatsApp() {
    QPointer<DetalleTallerSheet> yo(this);
    const std::optional<std::string> tel = telefono();
    // Checked before saving, so a record without a phone has nothing written on its account.
    if (!tel || tel->empty()) {
        mostrarAviso(this, QStringLiteral("Este cliente no tiene teléfono registrado"), 4000);
        co_return;
    }
    const bool guardado = co_await guardarInterno();
    if (!guardado || !yo) co_return;
    const Json fila = filaGuardada();
    const QString firma = QString::fromStdString(app_.sesion.tenantConfig.value().nombreEmpresa);
    const QString mensaje =
        r_ ? mensajeActualizacion(Reparacion::fromRow(fila), EstadoReparacion(estado_), numero(),
                                  firma, app_.ajustes.webApp)
           : mensajeActualizacion(PedidoCita::fromRow(fila), EstadoPedidoCita(estado_), numero(),
                                  firma, app_.ajustes.webApp);
    const QString digitos = telefonoParaEnlace(*tel);
    // The message is percent-encoded and the whole address is parsed as already encoded. An "&" in
    // the text thus arrives as %26 and does not start a new parameter.
    const QUrl app = QUrl::fromEncoded("whatsapp://send?phone=" + digitos.toUtf8() +
                                       "&text=" + QUrl::toPercentEncoding(mensaje));
    QString base = app_.ajustes.webChat;
    if (base.isEmpty()) base = QStringLiteral("https://wa.me");
    const QUrl chat = enlaceChat(base, *tel, mensaje);
    // The system is asked while the screen goes on; the sheet may be closed meanwhile.
    const auto abrir = taller::ganchosTaller(app_.sesion).abrirEnlace;
    if (abrir) {
        const bool abiertaApp = co_await abrir(app);
        if (abiertaApp) co_return;
        if (chat.isValid()) {
            const bool abiertoChat = co_await abrir(chat);
            if (abiertoChat) co_return;
        }
    }
    // Reached when both attempts failed or there is nothing to open links with; the notice needs
    // the sheet, hence the check.
    if (!yo) co_return;
    mostrarAviso(this, QStringLiteral("No se encontró WhatsApp ni WhatsApp Business instalado"),
                 4000);
}

// Prints the entry ticket, on the remote printer or through the local hook. Unlike the work sheet,
// it does not save first: it waits for a save under way and then prints the last saved values,
// leaving pending edits alone.
QCoro::Task<void> DetalleTallerSheet::imprimirTicketEntrada() {
    QPointer<DetalleTallerSheet> yo(this);
    // Taking the row during a save could print the values from before it.
    while (guardando_) {
        co_await qCoro(this, &DetalleTallerSheet::guardadoTerminado);
        if (!yo) co_return;
    }
    const std::string empresa = app_.sesion.empresaId.value();
    const std::optional<std::string> modo =
        LocalConfigService(app_.preferencias, empresa).leerModoRemota();
    const Json fila = filaGuardada();
    // An unset mode, or any value other than this one, prints locally.
    if (modo && *modo == "remoto") {
        TallerRepository repo = app_.repositorios.taller(empresa);
        try {
            QCoro::Task<void> tarea =
                repo.enviarReimpresion(esReparacion() ? "reparacion" : "pedido", fila);
            co_await std::move(tarea);
            // The job may finish after the sheet has closed; then neither success nor failure is
            // shown here.
            if (yo)
                mostrarAviso(this, QStringLiteral("Enviado a imprimir en impresora remota"), 2000);
        } catch (const std::exception &e) {
            if (yo)
                mostrarAviso(this,
                             QStringLiteral("Error al enviar a impresora remota: ") +
                                 QString::fromUtf8(e.what()),
                             4000);
        }
        co_return;
    }
    taller::GanchosTaller &g = taller::ganchosTaller(app_.sesion);
    if (!g.imprimirTicket) {
        mostrarAviso(this, QStringLiteral("Esta función no está disponible en esta versión"), 4000);
        co_return;
    }
    try {
        QCoro::Task<void> tarea = g.imprimirTicket(this, esReparacion(), fila);
        co_await std::move(tarea);
    } catch (const std::exception &e) {
        AvisoImpresion::avisarFallo(yo, e, QStringLiteral("Error al imprimir ticket: "));
    }
}

// Saves and then prints the work sheet through the hook, with the row taken after the save so that
// it includes the latest edits. If the save fails nothing is printed, and its error has been shown
// already.
QCoro::Task<void> DetalleTallerSheet::imprimirParte() {
    QPointer<DetalleTallerSheet> yo(this);
    const bool guardado = co_await guardarInterno();
    if (!guardado || !yo) co_return;
    taller::GanchosTaller &g = taller::ganchosTaller(app_.sesion);
    if (!g.imprimirParte) {
        mostrarAviso(this, QStringLiteral("Esta función no está disponible en esta versión"), 4000);
        co_return;
    }
    try {
        // Made before it is awaited: this compiler mishandles temporaries made inside a
        // co_await expression.
        QCoro::Task<void> tarea = g.imprimirParte(this, esReparacion(), filaGuardada());
        co_await std::move(tarea);
    } catch (const std::exception &e) {
        AvisoImpresion::avisarFallo(yo, e);
    }
}

// Turns the appointment into a calendar file. Repairs and orders for which no calendar entry can
// be made end quietly.
void DetalleTallerSheet::anadirAlCalendario() {
    if (!p_) return;
    const std::optional<CitaCalendario> c = citaCalendario(*p_);
    if (!c) return;
    const QString ruta = escritorio().anadirAlCalendario(
        {c->titulo, c->descripcion, c->ubicacion, c->inicio, c->fin, false});
    // An empty path is how a failed save is told apart; otherwise the path is shown to the user.
    if (ruta.isEmpty())
        mostrarError(this, QStringLiteral("No se pudo guardar la cita para el calendario."));
    else
        avisarArchivoGuardado(this, ruta, QStringLiteral("Archivo de la cita"));
}

// The menu entries are enabled once, when the sheet is built, so the address is worked out and
// checked again at the click.
void DetalleTallerSheet::copiarEnlace() {
    const QUrl enlace = enlaceSeguimiento(app_.ajustes.webApp, id());
    if (enlace.isEmpty()) {
        mostrarAviso(this, QString::fromUtf8(kSinEnlaceSeguimiento), 4000);
        return;
    }
    escritorio().copiarTexto(enlace.toString());
    mostrarAviso(this, QStringLiteral("Enlace copiado al portapapeles"), 2000);
}

// Makes the same check as copiarEnlace(), then hands the address to the link hook without waiting
// for the outcome.
void DetalleTallerSheet::abrirEnlace() {
    const QUrl enlace = enlaceSeguimiento(app_.ajustes.webApp, id());
    if (enlace.isEmpty()) {
        mostrarAviso(this, QString::fromUtf8(kSinEnlaceSeguimiento), 4000);
        return;
    }
    taller::GanchosTaller &g = taller::ganchosTaller(app_.sesion);
    if (g.abrirEnlace) sinEsperar(taller::abrirSinEsperar(g.abrirEnlace, enlace));
}

namespace {

// Shared by both kinds of record; R selects the sheet's constructor. The task ends when the sheet
// closes, so a caller that awaits it can refresh its list afterwards. The QPointer is needed
// because the sheet deletes itself on closing.
template <typename R>
QCoro::Task<void> mostrarDetalleTallerDe(QWidget *sobre, ContextoApp &app, R registro) {
    auto *hoja = new DetalleTallerSheet(sobre, app, std::move(registro));
    hoja->setAttribute(Qt::WA_DeleteOnClose);
    hoja->abrir();
    co_await esperarCierre(QPointer<QDialog>(hoja));
}

}  // namespace

// A plain function, not a coroutine: it moves the record into the template's by-value parameter,
// which the coroutine keeps for itself, so the caller's record need not stay alive. app is passed
// by reference and must outlive the sheet.
QCoro::Task<void> mostrarDetalleTaller(QWidget *sobre, ContextoApp &app, Reparacion r) {
    return mostrarDetalleTallerDe(sobre, app, std::move(r));
}

QCoro::Task<void> mostrarDetalleTaller(QWidget *sobre, ContextoApp &app, PedidoCita p) {
    return mostrarDetalleTallerDe(sobre, app, std::move(p));
}

}  // namespace qx
