/*
 * Runs a modal form that gathers a client, a description and some optional fields, and turns them
 * into one stored order or appointment. The constructor builds the widgets first and then calls
 * fijarCita and actualizarBoton, which paint what formulario has created. Edits to the client or
 * the description go through actualizarBoton to valido, while the appointment comes from two small
 * dialogs run one after the other. guardar copies the form into a draft and hands it to the shared
 * saving routine with callbacks; creado_ receives the stored record, and both the caller and the
 * close guard read success from it.
 */
#include "features/taller/nuevo_pedido_cita_sheet.h"

#include "core/platform/clock.h"
#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "features/clientes/piezas_clientes.h"
#include "features/comun/texto_legible.h"
#include "features/taller/taller_card.h"
#include "shared/widgets/barra_superior.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/qx_theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

namespace {

// A day between `desde` and `hasta`, starting on `inicial`; none when closed.
QCoro::Task<std::optional<QDate>> elegirDiaCita(QWidget *padre, QDate desde, QDate hasta,
                                                QDate inicial) {
    QPointer<DialogRedondeado> d = new DialogRedondeado(padre, 16, true);
    d->setObjectName(QStringLiteral("dialogoDiaCita"));
    // Closing destroys the dialog together with its calendar, so the dialog is held by QPointer
    // and the chosen day is kept outside it.
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto *cal = new QCalendarWidget(d);
    cal->setObjectName(QStringLiteral("calendarioCita"));
    cal->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    cal->setFirstDayOfWeek(Qt::Monday);
    cal->setMinimumDate(desde);
    cal->setMaximumDate(hasta);
    cal->setSelectedDate(inicial);
    d->contenido()->addWidget(cal);
    auto *no = crearBoton(QStringLiteral("Cancelar"), TipoBoton::secundario, d);
    auto *si = crearBoton(QStringLiteral("Aceptar"), taller::kColorPedidos, d);
    si->setObjectName(QStringLiteral("aceptarDia"));
    QObject::connect(si, &QPushButton::clicked, d, &QDialog::accept);
    // A double click or Enter on a day accepts at once, with the same effect as the Aceptar
    // button.
    QObject::connect(cal, &QCalendarWidget::activated, d, &QDialog::accept);
    filaPie(d->contenido(), d, no, si);
    // A default QDate is invalid and is filled in by the accepted signal alone. Cancelling or
    // closing leaves it invalid, which becomes nullopt below. Shared ownership lets the lambda and
    // this coroutine both reach it after the dialog has gone.
    auto dia = std::make_shared<QDate>();
    QObject::connect(d, &QDialog::accepted, d, [cal, dia] { *dia = cal->selectedDate(); });
    d->abrir();
    co_await esperarCierre(QPointer<QDialog>(d.data()));
    if (!dia->isValid()) co_return std::nullopt;
    co_return *dia;
}

// A time starting at `inicial`; none when dismissed.
QCoro::Task<std::optional<QTime>> elegirHoraCita(QWidget *padre, QTime inicial) {
    QPointer<DialogRedondeado> d = new DialogRedondeado(padre, 16, true);
    d->setObjectName(QStringLiteral("dialogoHoraCita"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto *t = new QLabel(QStringLiteral("Hora de la cita"), d);
    t->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    d->contenido()->addWidget(t);
    auto *hora = new QTimeEdit(inicial, d);
    hora->setObjectName(QStringLiteral("horaCita"));
    hora->setDisplayFormat(QStringLiteral("HH:mm"));
    hora->setMinimumHeight(40);
    d->contenido()->addWidget(hora);
    auto *no = crearBoton(QStringLiteral("Cancelar"), TipoBoton::secundario, d);
    auto *si = crearBoton(QStringLiteral("Aceptar"), taller::kColorPedidos, d);
    si->setObjectName(QStringLiteral("aceptarHora"));
    QObject::connect(si, &QPushButton::clicked, d, &QDialog::accept);
    filaPie(d->contenido(), d, no, si);
    // Works like the day in elegirDiaCita: an invalid QTime means nothing was accepted. Midnight
    // is not confused with that, because QTime(0, 0) is valid while a default QTime is not.
    auto elegida = std::make_shared<QTime>();
    QObject::connect(d, &QDialog::accepted, d, [hora, elegida] { *elegida = hora->time(); });
    d->setMinimumWidth(260);
    d->abrir();
    co_await esperarCierre(QPointer<QDialog>(d.data()));
    if (!elegida->isValid()) co_return std::nullopt;
    co_return *elegida;
}

}  // namespace

// The sheet is passed on together with its creado() accessor, through which the result is read.
// That optional stays empty until a save has succeeded, so a sheet closed without saving has no
// record to give.
QCoro::Task<std::optional<PedidoCita>>
mostrarNuevoPedidoCita(QWidget *sobre, ContextoApp &app, std::optional<std::string> dependiente) {
    return taller::abrirSheetTaller(new NuevoPedidoCitaSheet(sobre, app, std::move(dependiente)),
                                    &NuevoPedidoCitaSheet::creado);
}

// The order of the body matters: formulario() creates citaBoton_, quitarCita_ and guardar_, and
// fijarCita and actualizarBoton dereference them straight afterwards. proceso_ is made once per
// sheet, so a second attempt after a failed save goes through the same object as the first.
NuevoPedidoCitaSheet::NuevoPedidoCitaSheet(QWidget *padre, ContextoApp &app,
                                           std::optional<std::string> dependienteNombre)
    : DialogRedondeado(padre, 20, true), app_(app), dependiente_(std::move(dependienteNombre)),
      proceso_(std::make_shared<ProcesoAltaTaller>(
          app.repositorios.taller(app.sesion.empresaId.value()))) {
    setObjectName(QStringLiteral("nuevoPedidoCitaSheet"));
    QWidget *cab = taller::cabeceraSheetTaller(this, Icono::Calendario, taller::kColorPedidos,
                                               QStringLiteral("Nuevo pedido / cita"), dependiente_);
    taller::montarSheetTaller(this, padre, cab, formulario(), 280, 0.82);
    fijarCita(std::nullopt);
    actualizarBoton();
    // The guard gets two questions to ask: whether there is something to lose, and whether saving
    // it worked. The second is a coroutine, as the answer arrives after the write.
    new GuardaCambios(
        this, [this] { return hayCambios(); }, [this] { return guardarAlSalir(); },
        QStringLiteral("el pedido o la cita"));
}

// Text made up of blanks counts as empty, so a stray space does not make the form look changed.
// The shop assistant's name is left out because it comes from the caller and is not typed here.
bool NuevoPedidoCitaSheet::hayCambios() const {
    for (const QLineEdit *e : {referencia_, presupuesto_, idTienda_})
        if (!e->text().trimmed().isEmpty()) return true;
    for (const QPlainTextEdit *e : {descripcion_, notas_})
        if (!e->toPlainText().trimmed().isEmpty()) return true;
    return cliente_->cliente() || cita_.has_value();
}

// guardar() returns nothing, so success is read from creado_. The result is false when the form is
// incomplete, when another save is already running or when the write fails. The pointer is tested
// first because the sheet may be destroyed while the save is awaited, and creado_ could not be
// read then.
QCoro::Task<bool> NuevoPedidoCitaSheet::guardarAlSalir() {
    QPointer<NuevoPedidoCitaSheet> yo(this);
    co_await guardar();
    co_return yo &&creado_.has_value();
}

// Creates the two buttons without text or state. fijarCita gives them their look, so it has to run
// once after this and before the sheet is shown.
QWidget *NuevoPedidoCitaSheet::cajaCita(QWidget *padre) {
    auto *w = new QWidget(padre);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    citaBoton_ = new QPushButton(w);
    citaBoton_->setObjectName(QStringLiteral("cajaCita"));
    citaBoton_->setMinimumHeight(42);
    citaBoton_->setCursor(Qt::PointingHandCursor);
    connect(citaBoton_, &QPushButton::clicked, this, &NuevoPedidoCitaSheet::elegirCita);
    h->addWidget(citaBoton_, 1);
    quitarCita_ = new QToolButton(w);
    quitarCita_->setObjectName(QStringLiteral("quitarCita"));
    quitarCita_->setIcon(icono(Icono::Cerrar, taller::kColorPedidos, 16));
    quitarCita_->setAutoRaise(true);
    quitarCita_->setToolTip(QStringLiteral("Quitar la cita"));
    connect(quitarCita_, &QToolButton::clicked, this, [this] { fijarCita(std::nullopt); });
    h->addWidget(quitarCita_);
    return w;
}

QWidget *NuevoPedidoCitaSheet::formulario() {
    auto *w = new QWidget(this);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(2, 4, 8, 12);
    v->setSpacing(6);
    // This section receives the layout as well as the parent, as the budget field does further
    // down, so there is no addWidget for it here. It comes first because cliente_ is needed by
    // valido() and by the connection on the next line.
    cliente_ = taller::seccionClienteTaller(app_, taller::kColorPedidos, w, v);
    connect(cliente_, &taller::ClienteSelector::cambiado, this, [this] { actualizarBoton(); });
    v->addWidget(taller::seccionLabel(QStringLiteral("¿Qué necesita? *"), Icono::Nota, w));
    descripcion_ = taller::areaSheetTaller(
        QStringLiteral(
            "Describe lo que necesita el cliente (producto a pedir, servicio, instalación…)"),
        4, w, QStringLiteral("descripcion"));
    connect(descripcion_, &QPlainTextEdit::textChanged, this, [this] { actualizarBoton(); });
    v->addWidget(descripcion_);
    v->addWidget(
        taller::seccionLabel(QStringLiteral("Referencia / nº catálogo"), Icono::Etiqueta, w));
    referencia_ = taller::campoSheetTaller(QStringLiteral("Ref. del producto, modelo, artículo…"),
                                           w, QStringLiteral("referencia"));
    taller::escanerInactivo(referencia_);
    v->addWidget(referencia_);
    v->addWidget(
        taller::seccionLabel(QStringLiteral("Fecha de cita (opcional)"), Icono::Calendario, w));
    v->addWidget(cajaCita(w));
    v->addWidget(taller::seccionLabel(QStringLiteral("Notas internas"), Icono::Nota, w));
    notas_ =
        taller::areaSheetTaller(QStringLiteral("Notas para el equipo (no se envían al cliente)…"),
                                3, w, QStringLiteral("notas"));
    v->addWidget(notas_);
    v->addWidget(taller::seccionLabel(QStringLiteral("Presupuesto acordado (IVA incluido)"),
                                      Icono::Euro, w));
    presupuesto_ = taller::campoPresupuestoTaller(w, v);
    v->addWidget(taller::seccionLabel(QStringLiteral("ID de Tienda"), Icono::Terminal, w));
    auto *ayuda =
        new QLabel(QStringLiteral("Nº de parte o referencia que os da la tienda / proveedor"), w);
    ayuda->setStyleSheet(QStringLiteral("font-size: 11px; ") + taller::estiloTenueTaller(0.5));
    v->addWidget(ayuda);
    idTienda_ = taller::campoIdTiendaTaller(w);
    v->addWidget(idTienda_);
    auto *info = new QLabel(QStringLiteral("✓  Estado inicial: Recibido"), w);
    info->setObjectName(QStringLiteral("estadoInicialFijo"));
    info->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 10px;"
                       " font-weight: 600;")
            .arg(conOpacidad(taller::kColorPedidos, 0.12).name(QColor::HexArgb),
                 textoSobreTinte(taller::kColorPedidos, 0.12).name()));
    v->addSpacing(6);
    v->addWidget(info);
    error_ = taller::avisoRojoSheet(w);
    v->addWidget(error_);
    guardar_ = taller::botonGuardarSheet(QStringLiteral("Guardar pedido / cita"),
                                         taller::kColorPedidos, w);
    connect(guardar_, &QPushButton::clicked, this, [this] { sinEsperar(guardar()); });
    v->addWidget(guardar_);
    v->addStretch();
    return w;
}

// The one place where cita_ changes, which keeps the value, the icon, the text, the border and the
// remove button in step. It does not refresh the save button, because the appointment is optional
// and valido() does not look at it.
void NuevoPedidoCitaSheet::fijarCita(std::optional<QDateTime> cita) {
    cita_ = std::move(cita);
    const EsquemaColores &c = QXTheme::actual().colores();
    if (cita_) {
        citaBoton_->setIcon(icono(Icono::CalendarioMarca, taller::kColorPedidos, 18));
        citaBoton_->setText(formatearCamposFecha(*cita_, FormaFecha::DiaHora));
    } else {
        citaBoton_->setIcon(icono(Icono::Calendario, conOpacidad(c.onSurface, 0.45), 18));
        citaBoton_->setText(QStringLiteral("Sin cita — añadir más adelante"));
    }
    citaBoton_->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding: 0 12px; border-radius: 10px;"
                       " border: 1px solid %1; color: %2; background: %3; margin: 1px; }")
            .arg(
                (cita_ ? taller::kColorPedidos : conOpacidad(c.outline, 0.9)).name(QColor::HexArgb),
                (cita_ ? c.onSurface : c.onSurfaceVariant).name(QColor::HexArgb),
                QXTheme::actual().rellenoCampo().name(QColor::HexArgb)));
    quitarCita_->setVisible(cita_.has_value());
}

void NuevoPedidoCitaSheet::elegirCita() { sinEsperar(seleccionarFechaCita()); }

// Asks for the day and then the time, and changes cita_ once both dialogs have closed. Cancelling
// the day leaves the previous appointment untouched. The sheet is checked after each wait, since
// it may have been destroyed while a dialog was open.
QCoro::Task<void> NuevoPedidoCitaSheet::seleccionarFechaCita() {
    QPointer<NuevoPedidoCitaSheet> yo(this);
    const QDate hoy = enHoraLocal(Clock::actual().now()).date();
    // With no appointment yet, the calendar opens on tomorrow although today can also be chosen.
    const QDate inicial = cita_ ? cita_->date() : hoy.addDays(1);
    const std::optional<QDate> dia = co_await elegirDiaCita(this, hoy, hoy.addDays(730), inicial);
    if (!dia || !yo) co_return;
    // Seconds are dropped because the time field shows hours and minutes alone: 16:30:45 starts as
    // 16:30.
    const QTime desde = cita_ ? QTime(cita_->time().hour(), cita_->time().minute()) : QTime(10, 0);
    const std::optional<QTime> hora = co_await elegirHoraCita(this, desde);
    if (!yo) co_return;
    // Dismissing the time dialog does not undo the day. The appointment is set at 10:00, even if
    // the earlier one was at another hour: moving a 16:30 appointment to a new day and cancelling
    // the time gives that day at 10:00.
    const QTime t = hora ? QTime(hora->hour(), hora->minute()) : QTime(10, 0);
    fijarCita(QDateTime(*dia, t));
}

// The two required fields. The budget text is not judged here; guardar() parses it and passes on
// the error message.
bool NuevoPedidoCitaSheet::valido() const {
    return cliente_->cliente() && !descripcion_->toPlainText().trimmed().isEmpty();
}

void NuevoPedidoCitaSheet::actualizarBoton() {
    taller::pintarBotonGuardar(guardar_, valido(), guardando_,
                               QStringLiteral("Guardar pedido / cita"));
}

// Copies the whole form into the draft before the first suspension, so typing during the write
// does not alter what is stored. The early return covers an incomplete form and a second call
// while guardando_ is set, which matters because both the button and guardarAlSalir lead here.
QCoro::Task<void> NuevoPedidoCitaSheet::guardar() {
    if (!valido() || guardando_) co_return;
    // The shared pointer is copied into this frame and into the writing lambda, so the process
    // outlives the sheet if that is destroyed during the write.
    std::shared_ptr<ProcesoAltaTaller> proceso = proceso_;
    ContextoApp *app = &app_;
    QString errorImporte;
    BorradorPedidoCita b;
    // The dereference relies on valido() having found a client just above.
    taller::ponerClienteBorrador(b, *cliente_->cliente());
    b.descripcion = descripcion_->toPlainText().trimmed().toStdString();
    b.referencia = taller::textoOpcionalTaller(referencia_->text());
    b.fechaEntrada = enHoraLocal(Clock::actual().now());
    b.fechaCita = cita_;
    b.notas = taller::textoOpcionalTaller(notas_->toPlainText());
    b.presupuesto = taller::leerPresupuestoTaller(presupuesto_->text(), &errorImporte);
    b.idTienda = taller::textoOpcionalTaller(idTienda_->text());
    b.dependienteNombre = dependiente_;
    const std::optional<std::string> dependiente = dependiente_;
    // Named here, not made as temporaries inside the co_await (braced temporaries there were
    // destroyed twice, crashing the save): each lives in this frame until the save ends.
    taller::HojaAltaTaller hoja{this, error_, &guardando_, [this] { actualizarBoton(); }};
    // The draft is moved out when this runs, so it can be called once per save; a second call
    // would pass on a moved-from draft. The lambda is mutable for that move.
    std::function<QCoro::Task<PedidoCita>()> escribir = [proceso, b = std::move(b)]() mutable {
        return proceso->guardarPedidoCita(std::move(b));
    };
    std::function<void(const PedidoCita &)> guardado = [this](const PedidoCita &p) { creado_ = p; };
    // Captures the application pointer and a copy of the name instead of the sheet, so building
    // the message does not depend on the sheet's members.
    std::function<QString(const PedidoCita &)> mensaje = [app, dependiente](const PedidoCita &p) {
        return mensajePedidoCita(
            p, QString::fromStdString(app->sesion.tenantConfig.value().nombreEmpresa), dependiente,
            app->ajustes.webApp);
    };
    co_await taller::guardarAltaTaller<PedidoCita>(std::move(hoja), errorImporte, app,
                                                   std::move(escribir), std::move(guardado),
                                                   std::move(mensaje));
}

}  // namespace qx
