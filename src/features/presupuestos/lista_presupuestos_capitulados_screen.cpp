/*
 * Shows a period's chaptered budgets as cards and runs the actions on them as coroutines started
 * from clicks. The rows and the loading flag belong to the controller; whenever it signals a
 * change, pintar() redraws the header and picks one of three stacked pages. A new period loads
 * again through the controller, while the search box only filters rows already loaded. A coroutine
 * can outlive the screen, so each holds a QPointer to it and tests it after waiting before it
 * touches members. importando_, exportando_ and creando_ mark the actions under way.
 */
#include "features/presupuestos/lista_presupuestos_capitulados_screen.h"
#include "features/presupuestos/presupuesto_capitulado_card.h"

#include "features/comun/barra_pagina.h"
#include "sesion/router/rutas.h"

#include "core/platform/impresoras.h"
#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "features/listados/piezas_listado.h"
#include "features/presupuestos/piezas_presupuesto.h"
#include "features/presupuestos/reglas_presupuesto.h"
#include "shared/printing/presupuesto_capitulado_pdf.h"
#include "shared/printing/presupuestos_capitulados_pdf.h"
#include "shared/widgets/aviso_impresion.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/elegir_archivo.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/exportacion.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qx {

namespace lista_capitulados {

const QColor kAcentoLista(presupuestos::kAcento);
// 64 MiB, that is 67,108,864 bytes. importarBc3() gives it to the file chooser and compares the
// chosen file's size with it again.
constexpr qint64 kMaxBc3 = 64 * 1024 * 1024;

QPushButton *botonCabecera(const QString &texto, Icono ic, const QString &nombre, QWidget *padre) {
    auto *b = listado::botonTexto(texto, kAcentoLista, padre);
    b->setObjectName(nombre);
    b->setIcon(icono(ic, kAcentoLista, 18));
    return b;
}

IndicadorCircular *spin(QWidget *padre, int lado = 18) {
    auto *s = new IndicadorCircular(lado, padre);
    s->setColor(kAcentoLista);
    return s;
}

// Serves both empty results: a period without budgets and a search that matches none. The
// stretches above and below keep the texts in the middle of the page.
QWidget *vacio(QWidget *padre) {
    const QXTheme &t = QXTheme::de(padre);
    auto *w = new QWidget(padre);
    w->setObjectName(QStringLiteral("vacioPresupuestos"));
    auto *v = new QVBoxLayout(w);
    v->addStretch();
    auto *ic = new QLabel(w);
    ic->setPixmap(icono(Icono::Documento, conOpacidad(t.colores().onSurface, 0.25), 64).pixmap(64));
    v->addWidget(ic, 0, Qt::AlignCenter);
    v->addWidget(crearEtiqueta(QStringLiteral("Sin presupuestos en este periodo"), w, 16, 700), 0,
                 Qt::AlignCenter);
    v->addWidget(
        crearEtiqueta(QStringLiteral("Cambia el filtro o crea uno con el botón inferior"), w, 13,
                      400, QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name())),
        0, Qt::AlignCenter);
    v->addStretch();
    return w;
}

}  // namespace lista_capitulados

namespace lc = lista_capitulados;

// The three construir calls create the widgets that pintar() uses without null checks, so the
// controller's signal is connected and the first paint made only after them. The controller is a
// child of the screen and is deleted with it.
ListaPresupuestosCapituladosScreen::ListaPresupuestosCapituladosScreen(ContextoApp &app,
                                                                       QString rutaVolver,
                                                                       QWidget *parent)
    : QWidget(parent), app_(app), rutaVolver_(std::move(rutaVolver)),
      ctl_(new ListaPresupuestosControlador(app.repositorios, app.sesion, this)) {
    setObjectName(QStringLiteral("ListaPresupuestosCapituladosScreen"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(construirCabecera());
    v->addWidget(listado::divisor(this));
    v->addWidget(construirPeriodo());
    v->addWidget(listado::divisor(this));
    v->addWidget(construirListas(), 1);

    // This button is in no layout: it floats over the list, and resizeEvent() gives it its place.
    // raise() keeps it above the widgets created before it.
    nuevo_ = new QPushButton(icono(Icono::Mas, Qt::white, 18), QStringLiteral("Nuevo presupuesto"),
                             this);
    nuevo_->setObjectName(QStringLiteral("nuevoPresupuesto"));
    nuevo_->setCursor(Qt::PointingHandCursor);
    nuevo_->setProperty("qxFlotante", true);
    rellenarBoton(nuevo_, lc::kAcentoLista);
    nuevo_->adjustSize();
    connect(nuevo_, &QPushButton::clicked, this, [this] { sinEsperar(nuevo()); });
    nuevo_->raise();

    connect(ctl_, &ListaPresupuestosControlador::cambiado, this, [this] { pintar(); });
    pintar();
    // The zero timer starts the first load from the event loop, once the constructor has returned.
    QTimer::singleShot(0, this, [this] { sinEsperar(abrir()); });
}

ListaPresupuestosCapituladosScreen::~ListaPresupuestosCapituladosScreen() {
    // The running import shares this state, so the flag can still be read after the screen has
    // gone.
    if (estadoBc3_) estadoBc3_->cancelada = true;
}

// Each action button is followed by its spinner. Both are always in the row, and pintar() decides
// which of them is seen. The progress bar and the cancel button come last and belong to the import
// alone.
QWidget *ListaPresupuestosCapituladosScreen::construirCabecera() {
    const QXTheme &t = QXTheme::de(this);
    auto *cabecera = new BarraPagina(app_.router, this);
    QHBoxLayout *h = cabecera->fila();
    cabecera->setSiNoHay(rutaVolver_);
    cabecera->atras(QStringLiteral("atrasPresupuestos"));
    buscador_ = cabecera->buscador(QStringLiteral("Buscar por título, cliente o número…"),
                                   QStringLiteral("buscadorPresupuestos"));
    buscador_->addAction(icono(Icono::Lupa, t.colores().onSurfaceVariant, 18),
                         QLineEdit::LeadingPosition);
    buscador_->setMinimumHeight(36);
    // A slimmer field than the forms' own, so its text and hint fit the header's height.
    buscador_->setStyleSheet(QStringLiteral("QLineEdit { padding: 4px 12px; } "
                                            "QLineEdit:focus { padding: 3px 11px; }"));
    // Typing only redraws from the rows in memory; nothing is read from the repository.
    connect(buscador_, &QLineEdit::textChanged, this, [this] { pintarLista(); });
    h->addWidget(crearInsignia(QStringLiteral("De Obra"), lc::kAcentoLista, cabecera, 12));
    pdf_ = lc::botonCabecera(QStringLiteral("PDF"), Icono::Documento, QStringLiteral("botonPdf"),
                             cabecera);
    pdf_->setIcon(listado::iconoPdf(lc::kAcentoLista));
    connect(pdf_, &QPushButton::clicked, this, [this] { sinEsperar(exportarPdf()); });
    h->addWidget(pdf_);
    spinPdf_ = lc::spin(cabecera);
    h->addWidget(spinPdf_);
    bc3_ = lc::botonCabecera(QStringLiteral("BC3"), Icono::Guardar, QStringLiteral("botonBc3"),
                             cabecera);
    bc3_->setToolTip(QStringLiteral("Importar presupuesto BC3"));
    connect(bc3_, &QPushButton::clicked, this, [this] { sinEsperar(importarBc3()); });
    h->addWidget(bc3_);
    spinBc3_ = lc::spin(cabecera);
    h->addWidget(spinBc3_);
    progresoBc3_ = new QProgressBar(cabecera);
    progresoBc3_->setObjectName(QStringLiteral("progresoBc3"));
    // The same scale as the milesimas counter of the import: a value of 250 fills a quarter of the
    // bar.
    progresoBc3_->setRange(0, 1000);
    progresoBc3_->setTextVisible(false);
    progresoBc3_->setFixedSize(120, 6);
    h->addWidget(progresoBc3_);
    cancelarBc3_ = listado::botonTexto(QStringLiteral("Cancelar"), lc::kAcentoLista, cabecera);
    cancelarBc3_->setObjectName(QStringLiteral("cancelarBc3"));
    connect(cancelarBc3_, &QPushButton::clicked, this, [this] {
        // Only raises the flag. The import ends when the reading throws Cancelada; until then the
        // next tick of the timer in importarBc3() draws this button disabled.
        if (estadoBc3_) estadoBc3_->cancelada = true;
    });
    h->addWidget(cancelarBc3_);
    return cabecera;
}

QWidget *ListaPresupuestosCapituladosScreen::construirPeriodo() {
    auto *caja = new QWidget(this);
    auto *v = new QVBoxLayout(caja);
    v->setContentsMargins(12, 8, 12, 8);
    filtro_ = new FiltroPeriodoWidget(caja);
    filtro_->fijarColor(lc::kAcentoLista);
    connect(filtro_, &FiltroPeriodoWidget::cambiado, this, [this] { recargar(); });
    v->addWidget(new GrupoFiltro(QStringLiteral("PERÍODO"), lc::kAcentoLista, filtro_, caja));
    return caja;
}

// The order in which pages are added is their index: 0 the loading spinner, 1 the cards, 2 the
// empty notice. pintar() and pintarLista() select them by these numbers, so a page put in between
// would shift them.
QWidget *ListaPresupuestosCapituladosScreen::construirListas() {
    pila_ = new QStackedWidget(this);
    auto *cargando = new QWidget(pila_);
    auto *cl = new QVBoxLayout(cargando);
    cl->addWidget(lc::spin(cargando, 32), 0, Qt::AlignCenter);
    pila_->addWidget(cargando);
    auto *scroll = crearDesplazamiento(nullptr, pila_, Desplazamiento::libre);
    scroll_ = scroll;
    scroll->setObjectName(QStringLiteral("listaPresupuestos"));
    auto *interior = new QWidget(scroll);
    lista_ = new QVBoxLayout(interior);
    // The larger bottom margin leaves room under the last card for the floating button.
    lista_->setContentsMargins(16, 12, 16, 80);
    lista_->setSpacing(8);
    scroll->setWidget(interior);
    pila_->addWidget(scroll);
    pila_->addWidget(lc::vacio(pila_));
    return pila_;
}

void ListaPresupuestosCapituladosScreen::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    nuevo_->adjustSize();
    // Keeps the button 20 pixels from the right and bottom edges. In a 1000 x 700 screen a button
    // of 180 x 36 goes to x = 1000 - 180 - 20 = 800 and y = 700 - 36 - 20 = 644.
    nuevo_->move(width() - nuevo_->width() - 20, height() - nuevo_->height() - 20);
    nuevo_->raise();
}

// Fetches the years first, because the filter must have them before recargar() asks it for the
// limits of its period. Without a company the controller gives no years, and nothing is loaded.
QCoro::Task<void> ListaPresupuestosCapituladosScreen::abrir() {
    QPointer<ListaPresupuestosCapituladosScreen> yo(this);
    const int anio = momentoActual().toLocalTime().date().year();
    const std::optional<std::vector<int>> anios = co_await ctl_->anios(anio);
    if (!yo || !anios) co_return;
    filtro_->fijarAnios(*anios);
    recargar();
}

// Reads the filter at the moment of the call, so a reload after a change keeps the period chosen
// then. Results arrive through the controller's signal, not here.
void ListaPresupuestosCapituladosScreen::recargar() {
    sinEsperar(ctl_->cargar(filtro_->filtro().limites()));
}

// Both the cards and the PDF report take their rows from here, so the report follows the search
// text as well as the period.
std::vector<PresupuestoCapitulado> ListaPresupuestosCapituladosScreen::filtrados() const {
    return ListaPresupuestosControlador::filtrar(ctl_->presupuestos(), buscador_->text());
}

QString ListaPresupuestosCapituladosScreen::tituloFiltro() const {
    return ListaPresupuestosControlador::tituloFiltro(filtro_->filtro());
}

// Can be called at any time, since it derives everything from the flags and the controller. The
// PDF button depends on the loaded rows, not on the search: with five loaded and none matching it
// stays visible, and exportarPdf() then returns at once.
void ListaPresupuestosCapituladosScreen::pintar() {
    pdf_->setVisible(!ctl_->presupuestos().empty() && !exportando_);
    spinPdf_->setVisible(exportando_);
    bc3_->setVisible(!importando_);
    spinBc3_->setVisible(importando_);
    pintarImportacion();
    if (ctl_->cargando()) {
        pila_->setCurrentIndex(0);
        // The old cards stay in their hidden page while a load runs; pintarLista() replaces them
        // when it ends.
        return;
    }
    pintarLista();
}

void ListaPresupuestosCapituladosScreen::pintarImportacion() {
    // The import has two stages. While the file is read there is progress to show and something to
    // cancel; once guardando is set, the bar and the button go and only the spinner stays. The
    // lines below may dereference estadoBc3_ only when this is true.
    const bool leyendo = importando_ && estadoBc3_ && !estadoBc3_->guardando;
    progresoBc3_->setVisible(leyendo);
    if (leyendo) progresoBc3_->setValue(estadoBc3_->milesimas.load());
    cancelarBc3_->setVisible(leyendo);
    cancelarBc3_->setEnabled(leyendo && !estadoBc3_->cancelada);
}

void ListaPresupuestosCapituladosScreen::pintarLista() {
    // The user can type during a load. Without this check the redraw would replace the spinner
    // page with the previous rows.
    if (ctl_->cargando()) return;
    while (QLayoutItem *item = lista_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // hide() takes the card off the screen now, while deleteLater() waits for the event
            // loop, so a card whose own signal led to this redraw is not destroyed in the middle
            // of it. The final stretch has no widget, and only its layout item is deleted.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const std::vector<PresupuestoCapitulado> lista = filtrados();
    if (lista.empty()) {
        pila_->setCurrentIndex(2);
        return;
    }
    QWidget *interior = lista_->parentWidget();
    for (const PresupuestoCapitulado &p : lista) {
        auto *tarjeta = new PresupuestoCapituladoCard(p, interior);
        // The handlers capture copies of the id and the budget, because p refers to the local
        // list, which ends with this function, long before a click.
        const std::string id = p.id;
        connect(tarjeta, &PresupuestoCapituladoCard::abrir, this, [this, id] { editar(id); });
        connect(tarjeta, &PresupuestoCapituladoCard::imprimir, this,
                [this, p] { sinEsperar(imprimir(p)); });
        connect(tarjeta, &PresupuestoCapituladoCard::borrar, this,
                [this, p] { sinEsperar(borrar(p)); });
        lista_->addWidget(tarjeta);
    }
    // Takes up the spare height, so that a few cards stay at the top instead of spreading out.
    lista_->addStretch();
    pila_->setCurrentIndex(1);
    // Each redraw, a search keystroke included, goes back to the top of the list.
    scroll_->ensureVisible(0, 0);
}

void ListaPresupuestosCapituladosScreen::avisar(const QString &texto) {
    mostrarAviso(this, texto, 4000);
}

void ListaPresupuestosCapituladosScreen::editar(const std::string &id) {
    app_.router.push(
        rutas::con(rutas::kGestionPresupuestosCapitulados, QString::fromStdString(id)));
}

QCoro::Task<void> ListaPresupuestosCapituladosScreen::nuevo() {
    QPointer<ListaPresupuestosCapituladosScreen> yo(this);
    // A second click while one creation is running would store another budget, so it returns here;
    // without a company there is nowhere to store one.
    if (creando_ || app_.sesion.empresaId.value().empty()) co_return;
    creando_ = true;
    nuevo_->setEnabled(false);
    std::string id;
    QString error;
    try {
        id = co_await ctl_->crear();
    } catch (const std::exception &e) {
        // The failure is kept as text so that one check of yo below covers both outcomes before
        // any member is used.
        error = QString::fromUtf8(e.what());
    }
    if (!yo) co_return;
    creando_ = false;
    nuevo_->setEnabled(true);
    if (!error.isEmpty()) {
        avisar(QStringLiteral("Error al crear el presupuesto: ") + error);
        co_return;
    }
    recargar();
    editar(id);
}

// Takes the budget by value: the coroutine's own copy must last through the question and the
// deletion, while a reload may replace the controller's rows.
QCoro::Task<void> ListaPresupuestosCapituladosScreen::borrar(PresupuestoCapitulado p) {
    QPointer<ListaPresupuestosCapituladosScreen> yo(this);
    // Named arguments: this compiler destroys a temporary argument of a coroutine inside
    // co_await twice.
    QString titulo = QStringLiteral("Borrar presupuesto");
    QString pregunta = ListaPresupuestosControlador::preguntaBorrado(p);
    QString boton = QStringLiteral("Borrar");
    const bool si = co_await presupuestos::confirmar(this, std::move(titulo), std::move(pregunta),
                                                     std::move(boton));
    if (!yo || !si) co_return;
    QString error;
    try {
        co_await ctl_->borrar(p.id);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!yo) co_return;
    if (!error.isEmpty()) {
        avisar(QStringLiteral("Error al borrar el presupuesto: ") + error);
        co_return;
    }
    // The row leaves the list through a new load; the controller does not remove it from memory
    // when it deletes.
    recargar();
}

QCoro::Task<void> ListaPresupuestosCapituladosScreen::imprimir(PresupuestoCapitulado p) {
    QPointer<ListaPresupuestosCapituladosScreen> yo(this);
    QString error, ruta;
    try {
        // The local shared pointer keeps the object alive during the wait, since generar()
        // receives only a reference to it. A missing one is thrown as an error, so it reaches the
        // user like any other failure.
        std::shared_ptr<Compartir> compartir = app_.impresion.compartir;
        if (!compartir) throw std::runtime_error("No se puede compartir el PDF");
        TenantConfig config = app_.sesion.tenantConfig.value();
        QString web = app_.ajustes.webPie;
        ruta = co_await PresupuestoCapituladoPdf::generar(std::move(p), std::move(config),
                                                          std::move(web), *compartir);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!error.isEmpty())
        AvisoImpresion::avisarFallo(yo, error);
    else
        AvisoImpresion::avisarArchivo(yo, ruta);
}

QCoro::Task<void> ListaPresupuestosCapituladosScreen::importarBc3() {
    QPointer<ListaPresupuestosCapituladosScreen> yo(this);
    if (importando_ || app_.sesion.empresaId.value().empty()) co_return;
    QString tituloDialogo = QStringLiteral("Importar presupuesto BC3");
    QString filtro = QStringLiteral("Presupuestos BC3 (*.bc3 *.BC3)");
    std::optional<ArchivoElegido> archivo =
        co_await elegirArchivo(this, std::move(tituloDialogo), std::move(filtro), lc::kMaxBc3);
    if (!yo || !archivo) co_return;
    // Set only after a file has been chosen, so closing the dialog leaves nothing to undo.
    importando_ = true;
    // Shared by two sides: the import writes its progress here, while the screen reads it and sets
    // cancelada through estadoBc3_.
    auto estado = std::make_shared<ProcesoImportacionBc3::Estado>();
    estadoBc3_ = estado;
    pintar();
    // Draws the progress the reading thread leaves, and hides «Cancelar» once it stores.
    QTimer reloj;
    connect(&reloj, &QTimer::timeout, this, [this] { pintarImportacion(); });
    reloj.start(50);
    ListaPresupuestosControlador::Importado importado;
    QString error;
    bool cancelada = false;
    try {
        // No bytes together with a size above the limit means that the content was not loaded. A
        // file of 70 MiB without bytes stops here, while one of 0 bytes goes on to the importer,
        // which judges it.
        if (archivo->bytes.isEmpty() && archivo->tamano > lc::kMaxBc3)
            throw std::runtime_error("El archivo es demasiado grande.");
        // Handed over: the reading lets the file's bytes go once it has decoded them.
        QByteArray bytes = std::move(archivo->bytes);
        importado = co_await ctl_->importar(std::move(bytes), archivo->nombre, estado);
    } catch (const ProcesoImportacionBc3::Cancelada &) {
        cancelada = true;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!yo) co_return;
    // The timer stops before the state is released, and pintar() comes after both, so that it
    // hides the progress and brings the BC3 button back.
    reloj.stop();
    importando_ = false;
    estadoBc3_.reset();
    pintar();
    if (cancelada) co_return;
    if (!error.isEmpty()) {
        avisar(QStringLiteral("Error al importar BC3: ") + error);
        co_return;
    }
    // The list holds the new budget when the user comes back to it.
    recargar();
    editar(importado.id);
    // Over the editor: the budget is stored as read, and the user checks it there.
    if (!importado.aviso.isEmpty()) mostrarAviso(this, importado.aviso, 10000);
}

QCoro::Task<void> ListaPresupuestosCapituladosScreen::exportarPdf() {
    QPointer<ListaPresupuestosCapituladosScreen> yo(this);
    // A copy made before any wait. The rows and the title are fixed at the click, so a search or
    // period changed while the save dialog is open does not alter the report.
    const std::vector<PresupuestoCapitulado> lista = filtrados();
    if (lista.empty() || exportando_) co_return;
    exportando_ = true;
    pintar();
    QString error;
    QString guardado;
    try {
        const QString empresa =
            QString::fromStdString(app_.sesion.tenantConfig.value().nombreEmpresa).trimmed();
        const QString titulo = tituloFiltro();
        // Built before the path is asked for, so a failure here appears without a save dialog
        // first. A company name made only of spaces is empty after trimming and becomes "Mi
        // empresa".
        const QByteArray pdf = generarPresupuestosCapituladosPdf(
            empresa.isEmpty() ? QStringLiteral("Mi empresa") : empresa, lista, titulo);
        const QString propuesto =
            nombreArchivoPeriodo(QStringLiteral("presupuestos_capitulados_"), titulo);
        std::optional<QString> elegida;
        QString tituloGuardar = QStringLiteral("Guardar informe de presupuestos capitulados");
        if (auto guardar = app_.impresion.guardarComo)
            elegida = co_await guardar(this, std::move(tituloGuardar), propuesto);
        // Without a dialog function, or when it returns no value, the path passed is empty. An
        // empty result then ends the export with no notice.
        guardado = escribirExportacion(elegida.value_or(QString()), pdf);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!yo) co_return;
    exportando_ = false;
    pintar();
    if (!error.isEmpty())
        avisar(QStringLiteral("Error al generar PDF: ") + error);
    else if (!guardado.isEmpty())
        avisarPdfGuardado(this, guardado);
}

// --- the card ---------------------------------------------------------------------------

}  // namespace qx
