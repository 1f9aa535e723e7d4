/*
 * Shows worked hours behind an administrator PIN and exports them as a workbook. The stack starts
 * on the PIN pad; alAcceder() runs once the pad accepts, turns to the report, subscribes to the
 * employees and starts the first load. From then on a change of filter redraws its chips and calls
 * cargar(), which runs cargarTarea() under a new generation number. Its rows land in filas_, from
 * which refrescarLista() draws the list and totals and exportarExcel() writes the file.
 */
#include "features/control_horario/informes_horario_screen.h"

#include "core/platform/clock.h"
#include "core/platform/fuentes.h"
#include "core/platform/impresoras.h"
#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "features/comun/texto_legible.h"
#include "features/control_horario/piezas_control_horario.h"
#include "sesion/pin_admin.h"
#include "sesion/router/rutas.h"
#include "shared/procesos/exportacion_horas.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qx {

namespace {

// Shared with the clock dialog when that asks for the administrator PIN, so wrong tries in the two
// places add up in the session's limit.
const std::string kClaveAdmin = "admin";

QString periodoTexto(PeriodoHorario p) {
    switch (p) {
    case PeriodoHorario::ultimos10:
        return QStringLiteral("Últimos 10");
    case PeriodoHorario::semana:
        return QStringLiteral("Esta semana");
    case PeriodoHorario::mes:
        return QStringLiteral("Este mes");
    case PeriodoHorario::personalizado:
        return QStringLiteral("Personalizado");
    }
    return {};
}

QPushButton *chip(const QString &texto, bool elegido, QWidget *padre) {
    auto *b = crearChip(texto, padre, QColor(horario::kVerde), elegido);
    b->setObjectName(QStringLiteral("chip"));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QString hora(const QDateTime &t) { return enHoraLocal(t).toString(QStringLiteral("HH:mm")); }

// One row of the list: entry date, name, times and duration.
QFrame *filaFichaje(const Fichaje &f, const QDateTime &ahora, QWidget *padre) {
    auto *fila = new QFrame(padre);
    fila->setObjectName(QStringLiteral("filaFichaje"));
    // An invalid row must not be taken for an open one: the code below reads *f.entrada on the
    // strength of valido().
    const bool abierto = f.valido() && f.abierto();
    fila->setProperty("qxCard", true);
    if (abierto)
        fila->setStyleSheet(QStringLiteral("QFrame#filaFichaje { background: rgba(26,145,110,0.10);"
                                           " border: 1px solid rgba(26,145,110,0.5); }"));
    auto *h = new QHBoxLayout(fila);
    h->setContentsMargins(14, 10, 14, 10);
    auto *fecha = new EtiquetaTema(
        f.valido() ? horario::textoDiaSemana(enHoraLocal(*f.entrada).date()) : QStringLiteral("—"),
        EtiquetaTema::texto(0.7), fila);
    fecha->setObjectName(QStringLiteral("fechaFila"));
    fecha->setFixedWidth(72);
    h->addWidget(fecha);
    auto *nombre = new QLabel(QString::fromStdString(f.empleadoNombre), fila);
    nombre->setObjectName(QStringLiteral("nombreFila"));
    nombre->setFont(fuenteTitulo(14, 700));
    nombre->setMinimumWidth(40);
    // The size hint is ignored so that a long name is cut at the space left over instead of
    // widening the row.
    nombre->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Chosen against the same 10 % green tint that the open row has as background.
    const QString verdeAbierto =
        QStringLiteral("color: %1;").arg(textoSobreTinte(QColor(horario::kVerde), 0.10).name());
    if (abierto) nombre->setStyleSheet(verdeAbierto);
    h->addWidget(nombre, 1);
    auto *derecha = new QVBoxLayout;
    derecha->setSpacing(0);
    QString horas, duracion;
    if (!f.valido()) {
        horas = QStringLiteral("Entrada no válida");
    } else {
        horas = hora(*f.entrada) + QStringLiteral(" → ") +
                (f.salida ? hora(*f.salida) : QStringLiteral("en curso"));
        // A shift still open is measured up to ahora, so its figure is that of the moment the list
        // was drawn.
        duracion = duracionLabel(*f.duracionSegundos(ahora));
    }
    auto *tiempos = new QLabel(horas, fila);
    tiempos->setObjectName(QStringLiteral("horasFila"));
    tiempos->setAlignment(Qt::AlignRight);
    if (!f.valido())
        tiempos->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;")
                                   .arg(textoSobreSuperficie(QColor(colores::error)).name()));
    derecha->addWidget(tiempos);
    auto *dur = new QLabel(duracion, fila);
    dur->setObjectName(QStringLiteral("duracionFila"));
    dur->setAlignment(Qt::AlignRight);
    dur->setFont(fuenteTitulo(14, 700));
    if (abierto) dur->setStyleSheet(verdeAbierto);
    derecha->addWidget(dur);
    h->addLayout(derecha);
    return fila;
}

// The date picker: a calendar between `primero` and `ultimo`; none when closed.
QCoro::Task<std::optional<QDate>> elegirFecha(QWidget *contexto, QDate inicial, QDate primero,
                                              QDate ultimo) {
    auto *d = new DialogRedondeado(contexto ? contexto->window() : nullptr, 16, false);
    d->setObjectName(QStringLiteral("dialogoFecha"));
    auto *cal = new QCalendarWidget(d);
    cal->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    cal->setFirstDayOfWeek(Qt::Monday);
    cal->setDateRange(primero, ultimo);
    cal->setSelectedDate(inicial);
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    d->contenido()->addWidget(cal);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), d);
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    auto *aceptar = new QPushButton(QStringLiteral("Aceptar"), d);
    filaPie(d->contenido(), d, cancelar, aceptar);
    QObject::connect(aceptar, &QPushButton::clicked, d, &QDialog::accept);
    // Double click or Enter on a day accepts it without the button.
    QObject::connect(cal, &QCalendarWidget::activated, d, &QDialog::accept);
    QPointer<QDialog> guarda(d);
    d->abrir();
    const int r = co_await esperarCierre(guarda);
    std::optional<QDate> elegida;
    // The calendar is a child of the dialog, so it can be read while guarda still holds; a
    // cancelled or destroyed dialog gives no date.
    if (guarda && r == QDialog::Accepted) elegida = cal->selectedDate();
    if (guarda) guarda->deleteLater();
    co_return elegida;
}

}  // namespace

// The day by the local clock. At 23:30 UTC on 31 January it is already 1 February in mainland
// Spain, and the period limits have to follow that day.
QDate InformesHorarioScreen::hoy() { return enHoraLocal(Clock::actual().now()).date(); }

InformesHorarioScreen::InformesHorarioScreen(ContextoApp &app, QWidget *parent)
    : QWidget(parent), app_(app), carpeta_(CompartirEnCarpeta::carpetaPorDefecto().absolutePath()) {
    setObjectName(QStringLiteral("InformesHorarioScreen"));
    auto *caja = new QVBoxLayout(this);
    caja->setContentsMargins(0, 0, 0, 0);
    caja->setSpacing(0);
    excel_ = horario::botonVerde(QStringLiteral("Excel"), Icono::Descarga);
    excel_->setObjectName(QStringLiteral("botonExcel"));
    excel_->hide();
    connect(excel_, &QPushButton::clicked, this, &InformesHorarioScreen::exportarExcel);
    horario::barraSuperior(caja, QStringLiteral("Informes de horario"), app_.router,
                           QString(rutas::kControlHorario), excel_);
    pila_ = new QStackedWidget(this);
    // The order fixes the indexes: 0 is the lock, which is shown first, and 1 the report that
    // alAcceder() turns to.
    pila_->addWidget(construirBloqueo());
    pila_->addWidget(construirInforme());
    caja->addWidget(pila_, 1);
}

InformesHorarioScreen::~InformesHorarioScreen() {
    // Dropped before the observation, so that no change reaches refrescarEmpleados() during
    // destruction.
    subEmpleados_ = {};
    observacion_.reset();
}

QWidget *InformesHorarioScreen::construirBloqueo() {
    auto *w = new QWidget;
    auto *c = new QVBoxLayout(w);
    c->addStretch();
    PinEntryWidget::Parametros p;
    // Taken once, when the screen is built; a PIN of another length set later does not change this
    // pad.
    p.longitud = longitudPadAdmin(pinAdminVigente(app_));
    p.titulo = QStringLiteral("Acceso restringido");
    p.subtitulo = QStringLiteral("Introduce el PIN de administrador");
    p.cabecera = vistaIcono(Icono::CandadoLleno, QXTheme::actual().colores().primary, 56);
    p.verificar = [this](QString pin) { return verificar(std::move(pin)); };
    p.onExito = [this] { alAcceder(); };
    // Worked out when the pad asks, so it tells the wait left at that moment; an empty text means
    // that no wait applies.
    p.mensajeError = [this]() -> QString {
        const int espera =
            app_.sesion.intentosPin.esperaRestante(kClaveAdmin, Clock::actual().now());
        return espera > 0 ? LimiteIntentosPin::textoEspera(espera) : QString();
    };
    pad_ = new PinEntryWidget(std::move(p), w);
    pad_->setObjectName(QStringLiteral("pinEntry"));
    pad_->setFixedWidth(280);
    c->addWidget(pad_, 0, Qt::AlignHCenter);
    c->addStretch();
    return w;
}

QCoro::Task<bool> InformesHorarioScreen::verificar(QString pin) {
    QPointer<InformesHorarioScreen> yo(this);
    // After the co_await the code goes through these references and not through the screen, which
    // may be gone by then.
    ContextoApp &app = app_;
    LimiteIntentosPin &intentos = app.sesion.intentosPin;
    // A try during a wait is refused without a check and is not counted as one more failure.
    if (intentos.esperaRestante(kClaveAdmin, Clock::actual().now()) > 0) co_return false;
    // If this throws, the exception passes on to whoever awaits this task and no failure is
    // recorded: a try is spent on an answered check alone.
    const bool correcto = co_await verificarPinAdmin(app, std::move(pin));
    if (correcto) {
        intentos.registrarAcierto(kClaveAdmin);
        co_return true;
    }
    intentos.registrarFallo(kClaveAdmin, Clock::actual().now());
    // The employee id is left empty, since a wrong administrator PIN here points to nobody in
    // particular; the typed digits are not part of the note.
    app.repositorios.empleados(app.sesion.empresaId.value())
        .anotarPinIncorrecto("informes_pin_incorrecto", {},
                             "PIN de administrador incorrecto en los informes de horario");
    co_return false;
}

void InformesHorarioScreen::alAcceder() {
    // Has to come first, because cargar() returns at once and the Excel button stays hidden while
    // it is false.
    acceso_ = true;
    pila_->setCurrentIndex(1);
    // The employees are not observed before the PIN is accepted. The direct calls below draw the
    // state the flow already has, for which the notifier does not fire.
    observacion_ = app_.flujos.empleados.observar();
    subEmpleados_ = app_.flujos.empleados.estado.addNotifier([this] { refrescarEmpleados(); });
    refrescarFiltros();
    refrescarEmpleados();
    cargar();
}

QWidget *InformesHorarioScreen::construirInforme() {
    auto *w = new QWidget;
    auto *c = new QVBoxLayout(w);
    c->setContentsMargins(20, 14, 20, 0);
    c->setSpacing(10);
    c->addWidget(construirFiltros());
    c->addWidget(construirResumen());
    c->addWidget(construirLista(), 1);
    return w;
}

QWidget *InformesHorarioScreen::construirFiltros() {
    auto *w = new QWidget;
    auto *c = new QVBoxLayout(w);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(8);
    chipsPeriodo_ = new QHBoxLayout;
    chipsPeriodo_->setSpacing(8);
    c->addLayout(chipsPeriodo_);
    fechas_ = new QWidget(w);
    auto *f = new QHBoxLayout(fechas_);
    f->setContentsMargins(0, 0, 0, 0);
    botonDesde_ = new QPushButton(fechas_);
    botonDesde_->setObjectName(QStringLiteral("botonDesde"));
    botonHasta_ = new QPushButton(fechas_);
    botonHasta_->setObjectName(QStringLiteral("botonHasta"));
    for (QPushButton *b : {botonDesde_, botonHasta_})
        b->setProperty("qxVariante", QStringLiteral("texto"));
    connect(botonDesde_, &QPushButton::clicked, this,
            [this] { sinEsperar(elegirFechaTarea(true)); });
    connect(botonHasta_, &QPushButton::clicked, this,
            [this] { sinEsperar(elegirFechaTarea(false)); });
    f->addWidget(botonDesde_);
    f->addWidget(new QLabel(QStringLiteral("→"), fechas_));
    f->addWidget(botonHasta_);
    f->addStretch();
    c->addWidget(fechas_);
    filaEmpleados_ = new QWidget(w);
    chipsEmpleados_ = new QHBoxLayout(filaEmpleados_);
    chipsEmpleados_->setContentsMargins(0, 0, 0, 0);
    chipsEmpleados_->setSpacing(8);
    c->addWidget(filaEmpleados_);
    rango_ = new EtiquetaTema(QString(), EtiquetaTema::texto(0.7), w);
    rango_->setObjectName(QStringLiteral("rangoPeriodo"));
    c->addWidget(rango_);
    return w;
}

QWidget *InformesHorarioScreen::construirResumen() {
    resumen_ = new QFrame;
    resumen_->setObjectName(QStringLiteral("resumenHoras"));
    resumen_->setStyleSheet(
        QStringLiteral("QFrame#resumenHoras { background: rgba(26,145,110,0.10);"
                       " border-radius: 12px; }"));
    auto *v = new QVBoxLayout(resumen_);
    v->setContentsMargins(14, 10, 14, 10);
    v->setSpacing(2);
    auto *h = new QHBoxLayout;
    h->addWidget(vistaIcono(Icono::Reloj, QColor(horario::kVerde), 20, resumen_));
    resumenTexto_ = new QLabel(resumen_);
    resumenTexto_->setObjectName(QStringLiteral("resumenTexto"));
    // Ignored so that a long list of names does not force a minimum width on the page;
    // refrescarLista() cuts the text to fit.
    resumenTexto_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(resumenTexto_, 1);
    resumenTotal_ = new QLabel(resumen_);
    resumenTotal_->setObjectName(QStringLiteral("resumenTotal"));
    resumenTotal_->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700;")
            .arg(textoSobreTinte(QColor(horario::kVerde), 0.12, QXTheme::actual().colores().fondo)
                     .name()));
    h->addWidget(resumenTotal_);
    v->addLayout(h);
    resumenInvalidos_ = new EtiquetaTema(QString(), EtiquetaTema::error(), resumen_);
    resumenInvalidos_->setObjectName(QStringLiteral("resumenInvalidos"));
    v->addWidget(resumenInvalidos_);
    resumen_->hide();
    return resumen_;
}

QWidget *InformesHorarioScreen::construirLista() {
    // refrescarLista() selects these pages by number, so the order in which they are added counts:
    // 0 loading, 1 empty, 2 the rows.
    listaPila_ = new QStackedWidget;
    auto *cargando = new QWidget;
    auto *cc = new QVBoxLayout(cargando);
    cc->addWidget(new IndicadorCircular(32, cargando), 0, Qt::AlignCenter);
    listaPila_->addWidget(cargando);
    auto *vacio = new QWidget;
    auto *cv = new QVBoxLayout(vacio);
    cv->addStretch();
    cv->addWidget(vistaIcono(Icono::Reloj, conOpacidad(QXTheme::actual().colores().onSurface, 0.3),
                             48, vacio),
                  0, Qt::AlignHCenter);
    auto *texto = new EtiquetaTema(QStringLiteral("Sin fichajes en este período"),
                                   EtiquetaTema::texto(0.7), vacio);
    texto->setAlignment(Qt::AlignCenter);
    cv->addWidget(texto);
    cv->addStretch();
    listaPila_->addWidget(vacio);
    auto *scroll = crearDesplazamiento(nullptr, nullptr, Desplazamiento::libre);
    auto *contenido = new QWidget;
    lista_ = new QVBoxLayout(contenido);
    lista_->setContentsMargins(0, 0, 0, 16);
    lista_->setSpacing(8);
    scroll->setWidget(contenido);
    listaPila_->addWidget(scroll);
    return listaPila_;
}

void InformesHorarioScreen::refrescarFiltros() {
    vaciar(chipsPeriodo_);
    for (PeriodoHorario p : {PeriodoHorario::ultimos10, PeriodoHorario::semana, PeriodoHorario::mes,
                             PeriodoHorario::personalizado}) {
        auto *b = chip(periodoTexto(p), p == periodo_, this);
        connect(b, &QPushButton::clicked, this, [this, p] { elegirPeriodo(p); });
        chipsPeriodo_->addWidget(b);
    }
    chipsPeriodo_->addStretch();
    fechas_->setVisible(periodo_ == PeriodoHorario::personalizado);
    const auto gris = QStringLiteral("color: palette(placeholder-text);");
    botonDesde_->setText(desde_ ? horario::textoDiaAnio(*desde_) : QStringLiteral("Desde"));
    botonDesde_->setStyleSheet(desde_ ? QString() : gris);
    botonHasta_->setText(hasta_ ? horario::textoDiaAnio(*hasta_) : QStringLiteral("Hasta"));
    botonHasta_->setStyleSheet(hasta_ ? QString() : gris);
    // The same call as in cargarTarea(), so that the label tells the range that is queried. When
    // there are no limits the label hides.
    const auto limites = limitesHorario(periodo_, hoy(), desde_, hasta_);
    rango_->setVisible(limites.has_value());
    // hasta is the first moment outside the range, so the label asks for ultimoDia() instead of
    // printing it.
    if (limites)
        rango_->setText(horario::textoDiaMes(limites->desde.date()) + QStringLiteral(" – ") +
                        horario::textoDiaMes(limites->ultimoDia()));
}

void InformesHorarioScreen::refrescarEmpleados() {
    vaciar(chipsEmpleados_);
    const auto e = app_.flujos.empleados.estado.value();
    std::vector<QXUser> lista;
    if (e.valor)
        for (const QXUser &u : *e.valor)
            if (u.tieneFichaje) lista.push_back(u);
    filaEmpleados_->setVisible(!lista.empty());
    if (lista.empty()) return;
    auto *todos = chip(QStringLiteral("Todos"), !empleado_, this);
    connect(todos, &QPushButton::clicked, this, [this] { elegirEmpleado(std::nullopt); });
    chipsEmpleados_->addWidget(todos);
    for (const QXUser &u : lista) {
        auto *b = chip(QString::fromStdString(u.nombre), empleado_ == u.id, this);
        // The id is copied into the handler, as u refers to a list that ends with this function.
        connect(b, &QPushButton::clicked, this, [this, id = u.id] { elegirEmpleado(id); });
        chipsEmpleados_->addWidget(b);
    }
    chipsEmpleados_->addStretch();
}

QStringList InformesHorarioScreen::chipsEmpleados() const {
    QStringList out;
    for (int i = 0; i < chipsEmpleados_->count(); ++i)
        if (auto *b = qobject_cast<QPushButton *>(chipsEmpleados_->itemAt(i)->widget()))
            out << b->text();
    return out;
}

void InformesHorarioScreen::elegirPeriodo(PeriodoHorario periodo) {
    periodo_ = periodo;
    refrescarFiltros();
    cargar();
}

void InformesHorarioScreen::elegirEmpleado(std::optional<std::string> empleadoId) {
    // The rows are loaded again and not just filtered: filas_ holds those of the last choice, so
    // going from one employee to another needs rows that are no longer there.
    empleado_ = std::move(empleadoId);
    refrescarEmpleados();
    cargar();
}

void InformesHorarioScreen::elegirFechas(std::optional<QDate> desde, std::optional<QDate> hasta) {
    desde_ = desde;
    hasta_ = hasta;
    refrescarFiltros();
    cargar();
}

QCoro::Task<void> InformesHorarioScreen::elegirFechaTarea(bool desde) {
    QPointer<InformesHorarioScreen> yo(this);
    const QDate hoyLocal = hoy();
    const std::optional<QDate> actual = desde ? desde_ : hasta_;
    // The start can be today at the latest and the end tomorrow: on 10 May the pickers stop at 10
    // and 11 May. With nothing chosen yet, the calendar opens on today.
    const auto elegida = co_await elegirFecha(this, actual.value_or(hoyLocal), QDate(2020, 1, 1),
                                              desde ? hoyLocal : hoyLocal.addDays(1));
    if (!yo || !elegida) co_return;
    // The other end is read now, after the wait, not as it was when the dialog opened.
    if (desde)
        elegirFechas(elegida, hasta_);
    else
        elegirFechas(desde_, elegida);
}

void InformesHorarioScreen::cargar() {
    if (!acceso_ || app_.sesion.empresaId.value().empty()) return;
    cargando_ = true;
    refrescarLista();
    // A new number makes the loads still under way out of date.
    sinEsperar(cargarTarea(++generacion_));
}

// Runs one load and drops its result if a newer one has begun. Two quick taps start loads 4 and 5;
// if 4 answers last, 4 no longer equals generacion_ and its rows are thrown away, so they cannot
// replace those of load 5. The filters are copied before the first wait for the same reason: later
// changes belong to a later load.
QCoro::Task<void> InformesHorarioScreen::cargarTarea(int generacion) {
    QPointer<InformesHorarioScreen> yo(this);
    FichajeRepository repo = app_.repositorios.fichajes(app_.sesion.empresaId.value());
    const auto limites = limitesHorario(periodo_, hoy(), desde_, hasta_);
    const std::optional<std::string> empleado = empleado_;
    std::vector<Fichaje> filas;
    try {
        // The periods still open (no row until the exit) come first, as they are the latest.
        std::vector<Fichaje> abiertos = co_await repo.enCurso();
        if (limites) {
            const QDateTime desde = limites->desde, hasta = limites->hasta;
            // enCurso() takes no range, so the open periods are held to it here: an entry exactly
            // at desde stays, one exactly at hasta goes.
            std::erase_if(abiertos, [&](const Fichaje &f) {
                return *f.entrada < desde || *f.entrada >= hasta;
            });
            filas = co_await repo.entre(desde, hasta);
        } else {
            filas = co_await repo.ultimos(10);
        }
        filas.insert(filas.begin(), abiertos.begin(), abiertos.end());
        // Ten closed rows plus the open ones can pass ten: with 2 open and 10 closed, the cut
        // leaves the 2 open and the first 8 closed.
        if (!limites && filas.size() > 10) filas.resize(10);
    } catch (const std::exception &e) {
        if (!yo || generacion != yo->generacion_) co_return;
        yo->cargando_ = false;
        yo->refrescarLista();
        mostrarAviso(yo, QStringLiteral("Error al cargar: ") + QString::fromUtf8(e.what()), 4000);
        co_return;
    }
    if (!yo || generacion != yo->generacion_) co_return;
    // The queries take no employee, so the choice is applied to the rows in memory.
    if (empleado) std::erase_if(filas, [&](const Fichaje &f) { return f.empleadoId != *empleado; });
    yo->filas_ = std::move(filas);
    yo->cargando_ = false;
    yo->refrescarLista();
}

void InformesHorarioScreen::refrescarLista() {
    vaciar(lista_);
    const bool hayFilas = !filas_.empty();
    excel_->setVisible(acceso_ && hayFilas);
    resumen_->setVisible(hayFilas && !cargando_);
    if (cargando_) {
        listaPila_->setCurrentIndex(0);
        return;
    }
    if (!hayFilas) {
        listaPila_->setCurrentIndex(1);
        return;
    }
    // One moment for rows and summary, so that the durations listed for open shifts agree with the
    // total.
    const QDateTime ahora = Clock::actual().now();
    for (const Fichaje &f : filas_) lista_->addWidget(filaFichaje(f, ahora, this));
    lista_->addStretch();
    listaPila_->setCurrentIndex(2);
    const ResumenHoras r = resumirHoras(filas_, ahora);
    QStringList partes;
    for (const auto &[nombre, seg] : r.porNombre)
        partes << QString::fromStdString(nombre) + QStringLiteral(": ") + fmtDuracion(seg);
    const QString texto = partes.join(QStringLiteral("  ·  "));
    resumenTexto_->setToolTip(texto);
    // The whole text is kept for textoResumen(), as the label may hold a shortened one.
    resumenTexto_->setProperty("textoCompleto", texto);
    // Cut to the screen's width less 260, but to no less than 120: a width of 900 gives 640, one
    // of 300 gives 120.
    resumenTexto_->setText(QFontMetrics(resumenTexto_->font())
                               .elidedText(texto, Qt::ElideRight, std::max(120, width() - 260)));
    resumenTotal_->setText(QStringLiteral("Total: ") + fmtDuracion(r.total));
    resumenInvalidos_->setVisible(r.invalidos > 0);
    resumenInvalidos_->setText(
        r.invalidos == 1 ? QStringLiteral("1 registro sin hora de entrada válida no se cuenta")
                         : QStringLiteral("%1 registros sin hora de entrada válida no se cuentan")
                               .arg(r.invalidos));
}

QString InformesHorarioScreen::textoResumen() const {
    return resumenTexto_->property("textoCompleto").toString();
}
QString InformesHorarioScreen::textoTotal() const { return resumenTotal_->text(); }
QString InformesHorarioScreen::textoRango() const {
    // isVisibleTo() looks at the label and its parents below the screen, so the answer holds even
    // if the screen itself is not on display.
    return rango_->isVisibleTo(this) ? rango_->text() : QString();
}

QStringList InformesHorarioScreen::textosFilas() const {
    QStringList out;
    for (QFrame *f : findChildren<QFrame *>(QStringLiteral("filaFichaje"))) {
        if (!f->parent() || f->isHidden()) continue;
        QStringList partes;
        // These names have to match those set in filaFichaje(); one that finds no label would give
        // a null pointer. An invalid row for Ana reads "—|Ana|Entrada no válida|", its duration
        // being empty.
        for (const char *n : {"fechaFila", "nombreFila", "horasFila", "duracionFila"})
            partes << f->findChild<QLabel *>(QLatin1String(n))->text();
        out << partes.join(QLatin1Char('|'));
    }
    return out;
}

void InformesHorarioScreen::exportarExcel() {
    if (exportando_ || filas_.empty()) return;
    exportando_ = true;
    excel_->setEnabled(false);
    const QDateTime ahora = Clock::actual().now();
    try {
        // Works on filas_, the rows of the last finished load, with no new query.
        const QByteArray bytes = libroHorasXlsx(filas_, ahora);
        ultimoExportado_ = guardarLibroHoras(bytes, ahora, carpeta_);
        avisarArchivoGuardado(this, ultimoExportado_, QStringLiteral("Libro de horas"));
    } catch (const std::exception &e) {
        mostrarAviso(this, QStringLiteral("Error al exportar: ") + QString::fromUtf8(e.what()),
                     4000);
    }
    // Success and failure both come through here: a failed export has to leave the button usable
    // again.
    exportando_ = false;
    excel_->setEnabled(true);
}

}  // namespace qx
