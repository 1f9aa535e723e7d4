/*
 * Takes the payment of a sale: a modal dialog gathers the method, the cash handed over and the
 * ticket series, and abrirCobro joins it to the charge process, the printer and the preview. Input
 * changes a member and ends in refrescar(), which derives the look from the members, while
 * bloqueo() decides whether the charge may start. The dialog awaits an action it was given: the
 * action closes it when the charge is done, or throws and leaves it open with the error. The
 * result travels in a shared object that outlives the dialog.
 */
#include "features/tpv/cobro/dialog_cobro.h"

#include "core/util/categorias_log.h"
#include "core/util/dinero.h"
#include "core/util/importe_tecleado.h"
#include "core/util/tareas.h"
#include "features/caja/caja_cobro.h"
#include "features/comun/texto_legible.h"
#include "features/tpv/cobro/vista_previa_ticket.h"
#include "sesion/contexto_app.h"
#include "shared/models/numeracion.h"
#include "shared/models/venta_tpv.h"
#include "shared/widgets/aviso_impresion.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"
#include "shared/widgets/teclados.h"

#include <QCoro/QCoroSignal>
#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

namespace {

// "12,50 €": the counter's form of an amount, the one of its cash box.
QString importe(double v) { return formatearEuros(v); }

// Takes the items out at once, but the widgets die later, in the event loop. The series buttons
// need this: elegirSerie() rebuilds them from inside the click of one of them, which must survive
// until its handler returns. Until then findChildren() on the container can still find the old
// ones.
void limpiar(QWidget *contenedor) {
    if (!contenedor || !contenedor->layout()) return;
    while (QLayoutItem *it = contenedor->layout()->takeAt(0)) {
        if (QWidget *w = it->widget()) w->deleteLater();
        delete it;
    }
}

}  // namespace

// The first offered method starts chosen, so the configuration must offer at least one: front() of
// an empty list is undefined. It is read from the member `datos_` because the parameter has
// already been moved from, which also requires `datos_` to be declared before `metodo_`.
DialogCobro::DialogCobro(Datos datos, AccionCobro accion, PdfPrevio pdfPrevio, QWidget *padre)
    : DialogRedondeado(padre, 16), datos_(std::move(datos)), accion_(std::move(accion)),
      pdfPrevio_(std::move(pdfPrevio)),
      metodo_(datos_.config.mediosOfrecidos().front().claveTexto()) {
    setWindowTitle(QStringLiteral("Cobrar"));
    setModal(true);
    // The widgets must exist before ponerSeries(), which fills the series buttons and refreshes
    // the rest. ponerSeries() takes its list by value, so handing it the member it then overwrites
    // does no harm.
    construir();
    ponerSeries(datos_.series);
}

// Escape arrives here too. While a charge runs it is ignored, so the dialog stays to show how the
// charge ended.
void DialogCobro::reject() {
    if (!procesando_) DialogRedondeado::reject();
}

// The typed text as a number; an empty box, or a text that leerImporte() does not accept, counts
// as 0.
double DialogCobro::efectivo() const {
    if (efectivo_.isEmpty()) return 0;
    const LecturaImporte l = leerImporte(efectivo_);
    return l.ok() ? l.valor : 0;
}

// What is recorded as handed over. In cash an empty box stands for the exact amount: with a total
// of 12.50 it gives 12.50, and with "20" typed it gives 20.
double DialogCobro::entregado() const {
    return enEfectivo() && efectivo_.isEmpty() ? datos_.total : efectivo();
}

// Never negative: 20 for a total of 12.50 gives 7.50, while an empty box gives 0 - 12.50, raised
// to 0.
double DialogCobro::cambio() const { return std::max(0.0, efectivo() - datos_.total); }

// The first reason that stops the charge, or an empty text when it may go ahead. The half cent
// absorbs the rounding of doubles: for a total of 12.50, typing 12,49 compares 12.495 and is
// refused, while 12,50 passes. Without any ticket series nothing is asked and the charge is
// allowed.
QString DialogCobro::bloqueo() const {
    if (procesando_) return QStringLiteral("Cobrando…");
    if (seriesTicket_.size() > 1 && !serie_)
        return QStringLiteral("Selecciona una serie para continuar");
    // Cash below the total cannot be charged; an empty box means the exact amount.
    if (enEfectivo() && !efectivo_.isEmpty() && efectivo() + 0.005 < datos_.total)
        return QStringLiteral("El efectivo entregado no cubre el total");
    return {};
}

// Keeps the full list and offers only the active ticket series. A single one is chosen without
// asking. With several, an earlier choice is looked up by its id and replaced by its new data; if
// it is no longer offered the choice is cleared, and bloqueo() asks for one again.
void DialogCobro::ponerSeries(std::vector<SerieFact> series) {
    datos_.series = std::move(series);
    seriesTicket_.clear();
    for (const auto &s : datos_.series)
        if (s.tipoDoc == "ticket" && s.activa) seriesTicket_.push_back(s);
    if (seriesTicket_.size() == 1) {
        serie_ = seriesTicket_.front();
    } else if (serie_) {
        // The chosen one stays chosen while it exists (its sample number may change).
        std::optional<SerieFact> sigue;
        for (const auto &s : seriesTicket_)
            if (s.id == serie_->id) sigue = s;
        serie_ = sigue;
    }
    // The buttons come first, since refrescar() then sets which of them are enabled.
    reconstruirSeries();
    refrescar();
}

void DialogCobro::elegirMetodo(const std::string &metodo) {
    if (procesando_) return;
    metodo_ = metodo;
    refrescar();
}

void DialogCobro::elegirSerie(const std::string &serieId) {
    // With fewer than two series there is nothing to choose. An id that is not on offer leaves the
    // choice as it was.
    if (procesando_ || seriesTicket_.size() < 2) return;
    for (const auto &s : seriesTicket_)
        if (s.id == serieId) serie_ = s;
    // The tick and the thicker border are part of each button's text and style, so a new choice
    // means making the buttons again.
    reconstruirSeries();
    refrescar();
}

// Edits the amount as text and keeps it in a form that can be read: at most one comma and at most
// two decimals. The keypad's digits, its comma and its delete key all come through here.
void DialogCobro::presionarTecla(const QString &tecla) {
    if (procesando_) return;
    const int coma = efectivo_.indexOf(QLatin1Char(','));
    if (tecla == QStringLiteral("⌫")) {
        // On an empty text this does nothing.
        efectivo_.chop(1);
    } else if (tecla == QStringLiteral(",")) {
        // A comma typed first becomes "0,"; a second comma is ignored.
        if (coma < 0) efectivo_ = efectivo_.isEmpty() ? QStringLiteral("0,") : efectivo_ + ",";
    } else if (tecla.size() == 1 && tecla.at(0).isDigit()) {
        // Counts the decimals already there. In "12,5" the comma is at 2 and the size is 4, so 4 -
        // 2 - 1 = 1 and another digit fits; in "12,50" the result is 2 and the digit is dropped.
        if (coma < 0 || efectivo_.size() - coma - 1 < 2) efectivo_ += tecla;
    }
    refrescar();
}

// A ticket for the preview alone, built from the current choices. It takes no number: the
// correlative stays at 0 and the number shown is the series' sample, or "T", the year and "/----"
// while no series is chosen.
Ticket DialogCobro::ticketProvisional() const {
    Ticket t;
    const QDateTime ahora = momentoActual();
    t.id = "preview";
    t.numero = serie_ ? serie_->ejemplo() : "T" + std::to_string(ahora.date().year()) + "/----";
    t.serie = serie_ ? serie_->prefijo : "T";
    t.numeroCorrelativo = 0;
    t.fechaHora = ahora;
    t.lineas = datos_.lineas;
    t.metodoPago = metodo_;
    t.total = datos_.total;
    t.efectivoEntregado = entregado();
    t.cambio = cambio();
    t.clienteId = "contado";
    t.verifactu.tipoFactura = "F2";
    return t;
}

// Runs the charge with a copy of what is chosen now. bloqueo() is asked again here, so the rule
// holds even if this is reached by a way other than the enabled button.
QCoro::Task<void> DialogCobro::confirmar() {
    if (procesando_ || !bloqueo().isEmpty()) co_return;
    // Set before the first suspension, so that a second click finds it and goes no further.
    procesando_ = true;
    refrescar();
    EleccionCobro e;
    e.metodo = metodo_;
    e.efectivoEntregado = entregado();
    e.cambio = cambio();
    e.serie = serie_;
    QPointer<DialogCobro> yo(this);
    QString error;
    try {
        // The coroutine behind the action reads its captures from the function object itself. The
        // action closes the dialog, and accion_ can be destroyed with it, so this copy in the
        // coroutine's frame is what keeps those captures alive until the action ends.
        AccionCobro accion = accion_;  // the dialog may go while the charge runs
        co_await accion(std::move(e));
    } catch (const std::exception &ex) {
        // Only kept here; it is shown further down, once it is known that the dialog still exists.
        error = QString::fromUtf8(ex.what());
        if (error.isEmpty()) error = QStringLiteral("Error desconocido");
    }
    // After a finished charge the dialog has been closed and may be gone, so no member may be
    // touched before this check.
    if (!yo) co_return;
    procesando_ = false;
    if (!error.isEmpty()) {
        error_->setText(QStringLiteral("⚠️ Error al guardar el ticket: ") + error);
        error_->show();
        // With error_ as the timer's context, the call is dropped if the label is destroyed before
        // the 8 seconds pass.
        QTimer::singleShot(8000, error_, [l = error_] {
            if (l) l->hide();
        });
    }
    // Brings the inputs back after a failure, with the method, the amount and the series as they
    // were.
    refrescar();
}

// Shows how the receipt would look, without charging. It does nothing during a charge or when no
// PDF maker was given, which is the case without a printer.
QCoro::Task<void> DialogCobro::vistaPrevia() {
    if (procesando_ || !pdfPrevio_) co_return;
    QPointer<DialogCobro> yo(this);
    // Taken before waiting, so the PDF and the view show the same ticket even if the user changes
    // something while the PDF is made.
    const Ticket t = ticketProvisional();
    QByteArray pdf;
    try {
        // Copied for the same reason as the action in confirmar(): the maker must outlive the
        // dialog while it works.
        PdfPrevio hacer = pdfPrevio_;
        pdf = co_await hacer(t);
    } catch (const std::exception &e) {
        qCWarning(lcCobro).noquote() << "Vista previa sin PDF:" << QString::fromUtf8(e.what());
        // A failed preview is only logged. The charge does not depend on it, so the dialog stays
        // as it was.
        co_return;
    }
    // The dialog may have been closed or destroyed while the PDF was being made; the view would
    // then have nothing to open over.
    if (!yo || !isVisible()) co_return;
    co_await mostrarVistaPrevia(this, t, pdf, impresoraPrevia_, datos_.config);
}

// Creates and places the widgets once. What depends on the sale's state, such as texts, colours
// and visibility, is left to refrescar(), which must not run before this has finished.
void DialogCobro::construir() {
    const QXTheme &tema = QXTheme::de(this);
    const auto &c = tema.colores();
    // A panel of a set width over the till, framed and with the till dimmed behind.
    QVBoxLayout *raiz = contenido();
    raiz->setSizeConstraint(QLayout::SetDefaultConstraint);
    // Spaced so that it fits, with three series to choose from, over the program's smallest
    // window.
    raiz->setContentsMargins(24, 16, 24, 14);
    raiz->setSpacing(10);

    auto *titulo = new QLabel(QStringLiteral("Cobrar"), this);
    titulo->setFont(tema.fuente(EstiloTexto::TitleLarge));
    raiz->addWidget(titulo);

    auto *cuerpo = new QHBoxLayout;
    cuerpo->setSpacing(20);
    auto *columna = new QVBoxLayout;
    columna->setSpacing(8);

    auto *total = new QLabel(importe(datos_.total), this);
    total->setObjectName(QStringLiteral("total_cobro"));
    QFont ft = tema.fuente(EstiloTexto::DisplayMedium);
    ft.setBold(true);
    total->setFont(ft);
    total->setAlignment(Qt::AlignCenter);
    total->setStyleSheet(QStringLiteral("color: %1;").arg(c.primary.name()));
    columna->addWidget(total);

    columna->addWidget(construirMetodos());

    columna->addWidget(construirPanelEfectivo());

    columna->addWidget(construirPanelSeries());
    columna->addStretch(1);

    auto *izquierda = new QWidget(this);
    izquierda->setLayout(columna);
    columna->setContentsMargins(0, 0, 0, 0);
    cuerpo->addWidget(izquierda, 1);

    // The delete key is passed on as the character presionarTecla() knows, so digits and deletions
    // follow one path.
    teclado_ = new TecladoNumerico([this](const QString &t) { presionarTecla(t); },
                                   [this] { presionarTecla(QStringLiteral("⌫")); }, this);
    teclado_->setObjectName(QStringLiteral("teclado_cobro"));
    teclado_->setFixedWidth(180);
    cuerpo->addWidget(teclado_, 0, Qt::AlignTop);
    // Off cash, the keypad and the cash panel are hidden keeping their room: choosing a
    // method does not move «Confirmar cobro» under the finger.
    for (QWidget *w : std::initializer_list<QWidget *>{teclado_, panelEfectivo_}) {
        QSizePolicy sitio = w->sizePolicy();
        sitio.setRetainSizeWhenHidden(true);
        w->setSizePolicy(sitio);
    }
    raiz->addLayout(cuerpo, 1);

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("aviso_error"));
    error_->setWordWrap(true);
    error_->setStyleSheet(
        QStringLiteral("background: %1; color: white; border-radius: 8px; padding: 8px 12px;")
            .arg(c.error.name()));
    // Its line is kept while hidden: a refused payment moves no button under the finger.
    conservarSitio(error_, error_->fontMetrics().lineSpacing() + 16);
    error_->hide();
    raiz->addWidget(error_);

    construirAcciones();

    // The body's 560 plus the 24 of margin at each side. The width is fixed, so only the height
    // follows the content.
    setFixedWidth(560 + 48);
}

// One button per offered method, its icon above its label.
QWidget *DialogCobro::construirMetodos() {
    filaMetodos_ = new QWidget(this);
    auto *metodos = new QHBoxLayout(filaMetodos_);
    metodos->setContentsMargins(0, 0, 0, 0);
    metodos->setSpacing(8);
    for (MedioPago medio : datos_.config.mediosOfrecidos()) {
        const std::string m = medio.claveTexto();
        // The icon above its label.
        auto *b = new QToolButton(filaMetodos_);
        b->setText(medio.etiqueta());
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setObjectName(QString::fromStdString("metodo_" + m));
        // The button carries its method's key. refrescar() reads it back to find the chosen button
        // and its icon, so no separate list of buttons is kept.
        b->setProperty("metodo", QString::fromStdString(m));
        b->setMinimumHeight(68);
        b->setFocusPolicy(Qt::NoFocus);  // the keypad keeps the keyboard
        b->setIconSize(QSize(24, 24));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The key is captured by value, as `m` ends with each turn of the loop.
        connect(b, &QToolButton::clicked, this, [this, m] { elegirMetodo(m); });
        metodos->addWidget(b);
    }
    return filaMetodos_;
}

// The cash handed over, its clear button, the change and the shortfall notice.
QWidget *DialogCobro::construirPanelEfectivo() {
    const QXTheme &tema = QXTheme::de(this);
    const auto &c = tema.colores();
    panelEfectivo_ = new QWidget(this);
    auto *pe = new QVBoxLayout(panelEfectivo_);
    pe->setContentsMargins(0, 0, 0, 0);
    pe->setSpacing(6);
    auto *marco = new QFrame(panelEfectivo_);
    marco->setProperty("qxCard", true);
    auto *fm = new QHBoxLayout(marco);
    fm->setContentsMargins(14, 8, 8, 8);
    cajaEfectivo_ = new QLabel(marco);
    cajaEfectivo_->setObjectName(QStringLiteral("caja_efectivo"));
    cajaEfectivo_->setMinimumHeight(32);
    fm->addWidget(cajaEfectivo_, 1);
    borrarEfectivo_ = crearTecla(QStringLiteral("✕"), TipoBoton::secundario, 32, marco);
    borrarEfectivo_->setObjectName(QStringLiteral("borrar_efectivo"));
    borrarEfectivo_->setFocusPolicy(Qt::NoFocus);
    // Empties the amount in one go, which in cash means the exact total again. It changes
    // efectivo_ directly, so it needs its own check for a running charge.
    connect(borrarEfectivo_, &QPushButton::clicked, this, [this] {
        if (procesando_) return;
        efectivo_.clear();
        refrescar();
    });
    fm->addWidget(borrarEfectivo_);
    pe->addWidget(marco);
    filaCambio_ = new QWidget(panelEfectivo_);
    filaCambio_->setObjectName(QStringLiteral("fila_cambio"));
    auto *fc = new QHBoxLayout(filaCambio_);
    fc->setContentsMargins(4, 0, 4, 0);
    auto *etCambio = new QLabel(QStringLiteral("Cambio:"), filaCambio_);
    cambio_ = new QLabel(filaCambio_);
    cambio_->setObjectName(QStringLiteral("importe_cambio"));
    QFont fcb = tema.fuente(EstiloTexto::TitleMedium);
    fcb.setBold(true);
    cambio_->setFont(fcb);
    etCambio->setFont(fcb);
    const QString verde = textoSobreSuperficie(QColor(colores::secundario)).name();
    cambio_->setStyleSheet(QStringLiteral("color: %1;").arg(verde));
    etCambio->setStyleSheet(QStringLiteral("color: %1;").arg(verde));
    fc->addWidget(etCambio);
    fc->addStretch(1);
    fc->addWidget(cambio_);
    pe->addWidget(filaCambio_);
    // The same words as the reason in bloqueo(), written in both places: a change to one has to be
    // made in the other.
    avisoEfectivo_ =
        new QLabel(QStringLiteral("El efectivo entregado no cubre el total"), panelEfectivo_);
    avisoEfectivo_->setObjectName(QStringLiteral("aviso_efectivo"));
    avisoEfectivo_->setStyleSheet(
        QStringLiteral("color: %1;").arg(textoSobreSuperficie(c.error).name()));
    // The change and the notice keep their room while hidden: the buttons below stay
    // where the finger expects them as the amount is typed.
    for (QWidget *w :
         {static_cast<QWidget *>(filaCambio_), static_cast<QWidget *>(avisoEfectivo_)}) {
        QSizePolicy sp = w->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        w->setSizePolicy(sp);
    }
    pe->addWidget(avisoEfectivo_);
    return panelEfectivo_;
}

// The ticket series to choose from (filled by reconstruirSeries).
QWidget *DialogCobro::construirPanelSeries() {
    const QXTheme &tema = QXTheme::de(this);
    const auto &c = tema.colores();
    panelSeries_ = new QWidget(this);
    auto *ps = new QVBoxLayout(panelSeries_);
    ps->setContentsMargins(0, 4, 0, 0);
    ps->setSpacing(8);
    auto *div = new QFrame(panelSeries_);
    div->setProperty("qxDivisor", true);
    div->setFixedHeight(1);
    ps->addWidget(div);
    auto *cap = new QLabel(QStringLiteral("SERIE DE TICKET"), panelSeries_);
    cap->setFont(tema.fuente(EstiloTexto::LabelSmall));
    ps->addWidget(cap);
    // The buttons have a container of their own, so reconstruirSeries() can empty it without
    // touching the divider, the heading or the notice.
    contenedorSeries_ = new QWidget(panelSeries_);
    auto *rejilla = new QGridLayout(contenedorSeries_);
    rejilla->setContentsMargins(0, 0, 0, 0);
    rejilla->setSpacing(8);
    ps->addWidget(contenedorSeries_);
    // Also the text of a reason in bloqueo(); the two must be changed together.
    avisoSerie_ = new QLabel(QStringLiteral("Selecciona una serie para continuar"), panelSeries_);
    avisoSerie_->setObjectName(QStringLiteral("aviso_serie"));
    avisoSerie_->setStyleSheet(
        QStringLiteral("color: %1;").arg(textoSobreSuperficie(c.error).name()));
    ps->addWidget(avisoSerie_);
    return panelSeries_;
}

// Cancel, preview and confirm, the dialog's foot.
QHBoxLayout *DialogCobro::construirAcciones() {
    const auto &c = QXTheme::de(this).colores();
    cancelar_ = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar_->setObjectName(QStringLiteral("btn_cancelar"));
    cancelar_->setProperty("qxVariante", "tenue");
    connect(cancelar_, &QPushButton::clicked, this, [this] {
        if (!procesando_) reject();
    });
    previa_ = new QPushButton(QStringLiteral("Vista previa"), this);
    previa_->setObjectName(QStringLiteral("btn_vista_previa"));
    previa_->setProperty("qxVariante", "texto");
    previa_->setIcon(icono(Icono::Ojo, c.primary, 18));
    connect(previa_, &QPushButton::clicked, this, [this] { sinEsperar(vistaPrevia()); });
    confirmar_ = new QPushButton(QStringLiteral("Confirmar cobro"), this);
    confirmar_->setObjectName(QStringLiteral("btn_confirmar"));
    confirmar_->setMinimumWidth(170);
    connect(confirmar_, &QPushButton::clicked, this, [this] { sinEsperar(confirmar()); });
    // A child of the button but in no layout: refrescar() centres it by hand each time.
    progreso_ = new IndicadorCircular(18, confirmar_);
    progreso_->setObjectName(QStringLiteral("progreso_cobro"));
    progreso_->setColor(Qt::white);
    progreso_->hide();
    // Enter presses none of them by accident; the keypad keeps the keyboard.
    for (QPushButton *b : {cancelar_.data(), previa_.data(), confirmar_.data()}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    // The foot row goes into the dialog's content, so this has to run after the body and the error
    // line have been added. The confirm button is added last and ends the row.
    QHBoxLayout *acciones = filaPie(contenido(), nullptr, cancelar_, previa_);
    acciones->addWidget(confirmar_);
    return acciones;
}

// Makes the series buttons again from seriesTicket_, with the tick and the border of the current
// choice. Their enabled state is set again by refrescar(), which also looks at whether a charge is
// running.
void DialogCobro::reconstruirSeries() {
    if (!contenedorSeries_) return;
    limpiar(contenedorSeries_);
    // The cast holds because construirPanelSeries() gives this container a grid layout, and
    // limpiar() empties that layout without replacing it.
    auto *rejilla = static_cast<QGridLayout *>(contenedorSeries_->layout());
    const QXTheme &tema = QXTheme::de(this);
    const auto &c = tema.colores();
    // A single series is shown so that the user sees where the ticket goes, but there is nothing
    // to press.
    const bool unica = seriesTicket_.size() == 1;
    int i = 0;
    for (const auto &s : seriesTicket_) {
        const bool elegida = serie_ && serie_->id == s.id;
        auto *b = new QPushButton(contenedorSeries_);
        b->setObjectName(QString::fromStdString("serie_" + s.id));
        b->setCheckable(true);
        b->setChecked(elegida);
        b->setEnabled(!unica);
        // The four texts go in one arg() call, which replaces them in a single pass: a "%1" inside
        // a series' name is left as it is. Chained calls would take it for a placeholder.
        b->setText(QStringLiteral("%1%2  %3\n%4")
                       .arg(elegida ? QStringLiteral("✓ ") : QString(),
                            QString::fromStdString(s.prefijo), QString::fromStdString(s.nombre),
                            QString::fromStdString(s.ejemplo())));
        b->setMinimumHeight(52);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: %3px solid %4;"
                           " border-radius: 10px; padding: 6px 12px; text-align: left; }")
                .arg(c.surfaceContainerHighest.name(), c.onSurface.name(),
                     elegida ? QStringLiteral("2") : QStringLiteral("1"),
                     elegida ? c.primary.name() : c.outline.name()));
        // A copy, since `s` refers to an element of a list that ponerSeries() replaces.
        const std::string id = s.id;
        connect(b, &QPushButton::clicked, this, [this, id] { elegirSerie(id); });
        // Two to a row: the series 0, 1 and 2 go to (0,0), (0,1) and (1,0).
        rejilla->addWidget(b, i / 2, i % 2);
        ++i;
    }
}

// Sets the whole look from the members, whatever it was before, so callers change their member and
// call this without saying what changed. It can be repeated freely.
void DialogCobro::refrescar() {
    const QXTheme &tema = QXTheme::de(this);
    const auto &c = tema.colores();
    const bool conEfectivo = enEfectivo();
    for (QToolButton *b : filaMetodos_->findChildren<QToolButton *>()) {
        const bool elegido = b->property("metodo").toString().toStdString() == metodo_;
        const QColor fondo = elegido ? c.primary : conOpacidad(c.primary, 0.08);
        const QColor texto = elegido ? QColor(Qt::white) : textoSobreTinte(c.primary, 0.08);
        const auto medio = MedioPago::deClave(b->property("metodo").toString().toStdString());
        // A key that MedioPago does not recognise gets the cash icon.
        b->setIcon(icono(iconoDe(medio.value_or(MedioPago::efectivo)), texto, 24));
        b->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: none;"
                                        " border-radius: 12px; font-weight: 600; padding: 6px; }")
                             .arg(fondo.name(QColor::HexArgb), texto.name()));
        b->setEnabled(!procesando_);
    }
    panelEfectivo_->setVisible(conEfectivo);
    // Asked before setVisible(), which would already have changed the answer. The focus is taken
    // only when the keypad goes from hidden to shown; other refreshes leave it where it is.
    const bool aparece = conEfectivo && teclado_->isHidden();
    teclado_->setVisible(conEfectivo);
    if (aparece) teclado_->setFocus();  // the keypad takes the keyboard whenever shown
    // With nothing typed, the box shows its prompt in the secondary colour and a smaller style
    // instead of an amount.
    if (efectivo_.isEmpty()) {
        cajaEfectivo_->setText(QStringLiteral("Efectivo entregado"));
        cajaEfectivo_->setStyleSheet(
            QStringLiteral("color: %1;")
                .arg(tema.colores().onSurfaceVariant.name(QColor::HexArgb)));
        cajaEfectivo_->setFont(tema.fuente(EstiloTexto::TitleMedium));
    } else {
        cajaEfectivo_->setText(efectivo_ + QStringLiteral(" €"));
        cajaEfectivo_->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurface.name()));
        QFont f = tema.fuente(EstiloTexto::TitleLarge);
        f.setBold(true);
        cajaEfectivo_->setFont(f);
    }
    borrarEfectivo_->setVisible(!efectivo_.isEmpty());
    // The same half cent as in bloqueo(), so the notice and the block agree. For a total of 12.50,
    // "12" shows the notice, "12,50" a change of 0,00 € and "20" a change of 7,50 €. With an empty
    // box neither line shows.
    const bool hayCambio = !efectivo_.isEmpty() && efectivo() + 0.005 >= datos_.total;
    filaCambio_->setVisible(hayCambio);
    avisoEfectivo_->setVisible(!efectivo_.isEmpty() && !hayCambio);
    cambio_->setText(importe(cambio()));

    panelSeries_->setVisible(!seriesTicket_.empty());
    // The same condition as in bloqueo(): the notice shows exactly while the missing choice blocks
    // the charge.
    avisoSerie_->setVisible(seriesTicket_.size() > 1 && !serie_);
    for (QPushButton *b : contenedorSeries_->findChildren<QPushButton *>())
        b->setEnabled(!procesando_ && seriesTicket_.size() > 1);

    cancelar_->setEnabled(!procesando_);
    previa_->setEnabled(!procesando_);
    const QString motivo = bloqueo();
    // The reason that disables the button is also its tooltip, except during a charge, when the
    // circle already tells it.
    confirmar_->setEnabled(motivo.isEmpty());
    confirmar_->setToolTip(procesando_ ? QString() : motivo);
    // While charging, a small white circle stands in for the text.
    confirmar_->setText(procesando_ ? QString() : QStringLiteral("Confirmar cobro"));
    layout()->activate();  // what was hidden just now no longer takes room
    adjustSize();
    // Centred after the layout has settled, because it needs the button's final size: in a button
    // 170 wide, a circle of 18 goes at (170 - 18) / 2 = 76.
    progreso_->move((confirmar_->width() - progreso_->width()) / 2,
                    (confirmar_->height() - progreso_->height()) / 2);
    progreso_->setVisible(procesando_);
}

// ------------------------------------------------------------------ entries

QCoro::Task<ResultadoCobro> abrirCobro(QWidget *padre, EntornoCobro entorno, VentaCobro venta,
                                       std::vector<SerieFact> series) {
    // Opens the dialog, waits for it to close and returns how the charge ended. The wait is long
    // enough for the parent to disappear, so what follows uses this guarded pointer and not
    // `padre`.
    QPointer<QWidget> padreVivo(padre);
    // Shared with the action, which writes the outcome while this coroutine waits to read it.
    auto resultado = std::make_shared<ResultadoCobro>();
    // The functions below need the dialog but are made before it, as its constructor takes them.
    // They share this slot, which is filled once the dialog exists and before it opens, and which
    // reads as null after the dialog is destroyed.
    auto dialogo = std::make_shared<QPointer<DialogCobro>>();
    // These three are copied out because `entorno` is moved into the charge process further down.
    std::shared_ptr<TicketPrinter> impresora = entorno.impresora;
    std::shared_ptr<Compartir> compartir = entorno.compartir;
    std::function<TenantConfig()> config = entorno.config;

    // The receipt's preview after the charge opens above the payment dialog, when the
    // caller has not given its own.
    if (!entorno.vistaPrevia)
        entorno.vistaPrevia = [dialogo, impresora, compartir, config](
                                  Ticket t, QByteArray pdf, QString aviso) -> QCoro::Task<void> {
            QPointer<DialogCobro> d = *dialogo;
            if (!d || !d->isVisible()) co_return;
            // The configuration is asked for at the moment of use, so a change made while the
            // dialog is open counts.
            const TenantConfig c = config ? config() : TenantConfig{};
            co_await mostrarReciboCobrado(d, std::move(t), std::move(pdf), std::move(aviso),
                                          impresora, compartir, c);
        };
    DialogCobro::Datos datos;
    // Total and lines are taken here, before the sale itself is moved into the process.
    datos.total = venta.total;
    datos.lineas = lineasTicket(venta.lineas);
    datos.config = config ? config() : TenantConfig{};
    datos.series = std::move(series);
    // Held by both the action and this function, which still asks it for the sale after the dialog
    // has closed.
    auto proceso = std::make_shared<ProcesoCobro>(std::move(entorno), std::move(venta));

    DialogCobro::PdfPrevio previo;
    // Without a printer the function stays empty, and vistaPrevia() then returns at once.
    if (impresora)
        previo = [impresora, config](Ticket t) -> QCoro::Task<QByteArray> {
            const TenantConfig c = config ? config() : TenantConfig{};
            co_return co_await impresora->generarPdfBytes(std::move(t), c);
        };
    // The charge action closes the dialog once the charge is done (or found charged
    // elsewhere); a failure leaves it open with the error.
    DialogCobro::AccionCobro accion = [proceso, resultado,
                                       dialogo](EleccionCobro e) -> QCoro::Task<void> {
        // If the charge throws, the lines below do not run: the shared result keeps its earlier
        // value, the dialog stays open and confirmar() shows the error.
        ResultadoCobro r = co_await proceso->cobrar(std::move(e));
        *resultado = r;
        QPointer<DialogCobro> d = *dialogo;
        if (d) d->accept();
    };
    auto *d = new DialogCobro(std::move(datos), std::move(accion), std::move(previo), padre);
    d->ponerImpresoraPrevia(impresora);
    *dialogo = d;
    // The dialog destroys itself on closing, so from here on it is followed through guarded
    // pointers.
    d->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QDialog> vivo(d);
    d->abrir();
    co_await esperarCierre(vivo);
    // A cancelled payment still returns the kitchen version held by the process, whose sale is the
    // one in use since the caller's was moved into it.
    if (resultado->fin == ResultadoCobro::Fin::Cancelado)
        resultado->versionCocina = proceso->venta().versionCocina;
    // A receipt printed at the charge: the printer it went to, or the PDF file (no
    // printer) with its folder. One that did not print was told in its preview.
    if (resultado->fin == ResultadoCobro::Fin::Cobrado && padreVivo && resultado->reciboImpreso &&
        resultado->impresionRecibo)
        AvisoImpresion::avisar(padreVivo, AvisoImpresion::Impreso::Recibo,
                               *resultado->impresionRecibo);
    if (resultado->fin == ResultadoCobro::Fin::YaCobrada && padreVivo) {
        // The notice goes up first, as the loop below looks for its bar by name in the parent's
        // window in order to recolour it.
        mostrarAviso(padreVivo, QString::fromUtf8(kTextoYaCobrada), 6000);
        // The shared bar is grey; this notice is amber.
        for (QWidget *barra :
             padreVivo->window()->findChildren<QWidget *>(QString::fromLatin1(snack::nombreBarra)))
            barra->setStyleSheet(QStringLiteral("background: #FFB300; color: #222;"));
    }
    co_return *resultado;
}

// Fills the payment's surroundings from the app's context and hands over to the general form. It
// sets no preview of its own, so the receipt opens above the payment dialog. The session and the
// context are kept as plain pointers and must outlive the payment.
QCoro::Task<ResultadoCobro> abrirCobro(QWidget *padre, ContextoApp &contexto, VentaCobro venta,
                                       std::vector<SerieFact> series) {
    EntornoCobro e;
    e.repositorios = &contexto.repositorios;
    // Fixed when the payment opens, unlike the configuration below, which is read again each time
    // it is asked for.
    e.empresaId = contexto.sesion.empresaId.value();
    Sesion *sesion = &contexto.sesion;
    e.config = [sesion] { return sesion->tenantConfig.value(); };
    ContextoApp *app = &contexto;
    // The cash box is looked up when this function is called, not when the dialog opens.
    e.caja = [app]() -> QCoro::Task<CajaDelCobro> {
        const CajaCobro c = co_await cajaParaCobro(*app);
        co_return CajaDelCobro{c.cajaId, c.operadorNombre};
    };
    const EntornoImpresion &impresion = contexto.impresion;
    TicketPrinter::Entorno ep = impresion.entornoRecibo(contexto.ajustes);
    // Taken before `ep` is moved into the printer on the next line.
    e.compartir = ep.compartir;
    e.impresora = std::make_shared<TicketPrinter>(std::move(ep));
    e.cajon = std::make_shared<CajonService>(impresion.impresoras);

    co_return co_await abrirCobro(padre, std::move(e), std::move(venta), std::move(series));
}

}  // namespace qx
