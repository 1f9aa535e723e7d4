/*
 * Takes one kind of data from an Excel file to the company's database as a small state machine.
 * `irA` sets the state and `redibujar` rebuilds the body from the members, so these must be filled
 * in before the state changes. A file goes through `seleccionarArchivo` and `leerArchivo`, which
 * parses it in a working thread and leaves the rows in `filas_`. Both checks draw from those rows
 * and from the count of what would be written, which arrives later and redraws them.
 * `ejecutarImportacion` then hands a copy of the rows to the import action and keeps its text for
 * the result. The coroutines hold a guarded pointer to the step, because the user can leave during
 * any wait.
 */
#include "features/importador/paso_importacion_widget.h"

#include "core/platform/fuentes.h"
#include "core/util/hilo_de_trabajo.h"
#include "core/util/tareas.h"
#include "core/util/texto.h"
#include "features/importador/piezas_importador.h"
#include "shared/importacion/lector_xlsx.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/elegir_archivo.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>

namespace qx {

namespace {

// In bytes: 64 × 1024 × 1024 = 67,108,864. The message in `seleccionarArchivo` states the limit as
// a fixed "64 MB", so change both together.
constexpr qint64 kMaxLibroImportacion = 64LL * 1024 * 1024;
constexpr int kFilasVistaPrevia = 5;
constexpr int kErroresVisibles = 8;

// Builds the part above the divider, made once by the constructor and left alone by `redibujar`.
QWidget *cabeceraPaso(const InfoPaso &info, QWidget *parent) {
    const QXTheme &t = QXTheme::de(parent);
    auto *w = new QWidget(parent);
    auto *fila = new QHBoxLayout(w);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(14);
    fila->addWidget(tileIcono(info.icono, info.color, 48, w), 0, Qt::AlignTop);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto *titulo = new QLabel(info.titulo, w);
    titulo->setObjectName(QStringLiteral("tituloPaso"));
    titulo->setFont(fuenteTitulo(22, 800));
    textos->addWidget(titulo);
    QLabel *desc = textoImportador(info.descripcion, 13, 400, t.colores().onSurfaceVariant, w);
    // Caps the description at two lines plus 4 pixels: with a line spacing of 16 that is 36
    // pixels, however long the text is.
    desc->setMaximumHeight(desc->fontMetrics().lineSpacing() * 2 + 4);
    textos->addWidget(desc);
    fila->addLayout(textos, 1);
    return w;
}

QFrame *divisor(QWidget *parent) {
    auto *l = new QFrame(parent);
    l->setFrameShape(QFrame::HLine);
    l->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(conOpacidad(QXTheme::de(parent).colores().outline, 0.5).name(QColor::HexArgb)));
    return l;
}

// Thrown inside the reading thread (by its progress callback) to stop it.
struct LecturaCancelada {};

// What the user is told of a reading that failed; nothing for one cancelled.
QString textoDeFallo(const std::exception_ptr &fallo) {
    // Rethrowing is how the kind of a stored exception is found out. Handlers are tried from top
    // to bottom, so those above std::exception must stay there: bad_alloc derives from it and
    // would otherwise get the general text. `LecturaCancelada` derives from nothing and needs its
    // own handler, or it would end in the last one and be told as a failure.
    try {
        std::rethrow_exception(fallo);
    } catch (const LecturaCancelada &) {
        return {};
    } catch (const ErrorLecturaXlsx &e) {
        return QString::fromUtf8(e.what());
    } catch (const ErrorPlantilla &e) {
        return QString::fromUtf8(e.what());
    } catch (const std::bad_alloc &) {
        return QStringLiteral("No hay memoria suficiente para leer el archivo.");
    } catch (const std::exception &e) {
        return QStringLiteral("No se pudo leer el archivo: ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("No se pudo leer el archivo (solo .xlsx)");
    }
}

// The right button, the one that moves forward, gets two thirds of the stretch and the left one a
// third.
QHBoxLayout *dosBotones(QWidget *izquierda, QWidget *derecha) {
    auto *fila = new QHBoxLayout;
    fila->setSpacing(12);
    fila->addWidget(izquierda, 1);
    fila->addWidget(derecha, 2);
    return fila;
}

}  // namespace

// A reading under way: its progress in thousandths, written by the reading thread, and
// whether it was cancelled.
struct PasoImportacionWidget::Lectura {
    // Both fields are atomic because the reading thread and the interface thread use them at the
    // same time. This one runs from 0 to 1000, the range of the progress bar.
    std::atomic<int> milesimas{0};
    std::atomic<bool> cancelada{false};
};

// `info_` is kept as a reference, so the description passed in must outlive the widget. The
// heading and the divider are laid out once; `cuerpo_` is the part replaced at every change of
// state, and it needs its layout before the first `redibujar`.
PasoImportacionWidget::PasoImportacionWidget(const InfoPaso &info, EmpresaImportacion empresa,
                                             AccionImportar importar,
                                             std::function<void(QString)> alTerminar,
                                             QWidget *parent)
    : QWidget(parent), info_(info), empresa_(std::move(empresa)), importar_(std::move(importar)),
      alTerminar_(std::move(alTerminar)) {
    setObjectName(QStringLiteral("pasoImportacion"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 16, 24, 24);
    col->setSpacing(14);
    col->addWidget(cabeceraPaso(info_, this));
    col->addWidget(divisor(this));
    cuerpo_ = new QWidget(this);
    new QVBoxLayout(cuerpo_);
    cuerpo_->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(cuerpo_);
    col->addStretch(1);
    redibujar();
}

// Tells a reading in progress to stop, since nobody is left to use its rows. It does not wait for
// the thread: `leerArchivo` resumes later and finds the step gone.
PasoImportacionWidget::~PasoImportacionWidget() { cancelarLectura(); }

// Only raises a flag. The reading thread notices it at its next progress call, and the controls
// return to rest when `leerArchivo` resumes. With no reading under way it does nothing.
void PasoImportacionWidget::cancelarLectura() {
    if (lectura_) lectura_->cancelada = true;
}

// The one place where the state changes. It draws first and counts afterwards, so the check
// appears at once and is completed when the count arrives.
void PasoImportacionWidget::irA(SubEstado estado) {
    estado_ = estado;
    redibujar();
    // Both checks tell what will be written, counted against the company's data.
    if (estado == SubEstado::primeraRevision || estado == SubEstado::segundaRevision)
        sinEsperar(recontarFilas());
}

// Asks how many of the rows read are new, already stored or refused. It returns at once without an
// action, without rows, with a count already known or with one running, so going back and forth
// between the two checks does not count again.
QCoro::Task<void> PasoImportacionWidget::recontarFilas() {
    if (!recontar_ || !filas_ || recuento_ || recontando_) co_return;
    QPointer<PasoImportacionWidget> yo(this);
    recontando_ = true;
    const AccionRecontar accion = recontar_;  // held while it runs
    // The action gets its own copy, because `filas_` goes with the step if the user leaves during
    // the count.
    ResultadoParseado filas = *filas_;
    std::string empresa = empresa_.id();
    std::optional<RecuentoImportacion> recuento;
    try {
        recuento = co_await accion(std::move(filas), std::move(empresa));
    } catch (const std::exception &e) {
        // The card keeps the rows read; the import itself still counts them.
        qWarning().noquote() << "No se pudo contar lo que se importará:"
                             << QString::fromUtf8(e.what());
    }
    if (!yo) co_return;
    recontando_ = false;
    // After a failure this stays empty, so entering either check again makes another attempt.
    recuento_ = recuento;
    // The user may have moved on during the count, for example to the import, whose progress bar a
    // redraw would reset. The checks are the states that show the count.
    if (estado_ == SubEstado::primeraRevision || estado_ == SubEstado::segundaRevision) redibujar();
}

// Rebuilds the whole body for the current state. Everything goes inside a single `contenido`
// widget: adding a widget to its layout moves it there, even when it was created with `cuerpo_` as
// parent, so dropping that one widget drops the entire old view.
void PasoImportacionWidget::redibujar() {
    auto *col = static_cast<QVBoxLayout *>(cuerpo_->layout());
    while (QLayoutItem *it = col->takeAt(0)) {
        // Deletion is deferred because a redraw often starts in the click of a button inside this
        // very content; destroying it at once would delete the button while its signal is still
        // being delivered.
        if (it->widget()) it->widget()->deleteLater();
        delete it;
    }
    auto *contenido = new QWidget(cuerpo_);
    auto *c = new QVBoxLayout(contenido);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(14);
    col->addWidget(contenido);
    switch (estado_) {
    case SubEstado::esperando:
        construirEsperando(c);
        break;
    case SubEstado::primeraRevision:
        construirPrimeraRevision(c);
        break;
    case SubEstado::segundaRevision:
        construirSegundaRevision(c);
        break;
    case SubEstado::importando:
        construirImportando(c);
        break;
    case SubEstado::completado:
    case SubEstado::error:
        construirResultado(c);
        break;
    }
}

QWidget *PasoImportacionWidget::botonOmitir() {
    const QColor tenue = QXTheme::de(this).colores().onSurfaceVariant;
    QPushButton *b =
        botonTextoImportador(QStringLiteral("omitirPaso"), QStringLiteral("Omitir este paso"),
                             Icono::Chevron, tenue, cuerpo_);
    // Skipping ends the step as an import does, through `alTerminar_`, with a fixed word in place
    // of the result text.
    connect(b, &QPushButton::clicked, this, [this] { alTerminar_(QStringLiteral("Omitido")); });
    return b;
}

// Shows the headings the sheet should have, as chips in a single row that scrolls sideways.
// Required ones are blue, bold and marked with " *", and each chip's tooltip holds its hint.
QWidget *PasoImportacionWidget::panelColumnas() {
    using colores_importador::azul;
    QFrame *panel = panelTintado(azul, cuerpo_, QStringLiteral("panelColumnas"));
    auto *cab = new QHBoxLayout;
    cab->addWidget(vistaIcono(Icono::Lista, azul, 16, panel));
    cab->addWidget(textoImportador(QStringLiteral("Columnas esperadas"), 13, 700, azul, panel), 1);
    columnaDe(panel)->addLayout(cab);
    // Made without a parent, because `setWidget` below hands it to the scroll area.
    auto *chips = new QWidget;
    auto *fila = new QHBoxLayout(chips);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(6);
    const QColor gris = QXTheme::de(this).colores().onSurfaceVariant;
    for (const ColInfo &c : info_.columnas) {
        const QColor color =
            c.requerida
                ? legibleSobre(azul, QXTheme::de(this).colores().surfaceContainerHighest, 5.0)
                : gris;
        auto *chip = new QLabel(c.requerida ? c.cabecera + QStringLiteral(" *") : c.cabecera);
        chip->setObjectName(QStringLiteral("chipColumna"));
        chip->setFont(fuenteTexto(12, c.requerida ? 700 : 500));
        chip->setToolTip(c.pista);
        chip->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %1; "
                                           "border-radius: 9px; padding: 3px 8px; }")
                                .arg(color.name()));
        fila->addWidget(chip);
    }
    fila->addStretch(1);
    auto *desliz = crearDesplazamiento(nullptr, panel, Desplazamiento::libre);
    desliz->setWidget(chips);
    desliz->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    desliz->setStyleSheet(QStringLiteral("background: transparent;"));
    // The chips must all be in place by now, since the height comes from their size hint. Room for
    // the horizontal bar is added so that it does not cover them: chips of 26 and a bar of 14 give
    // 26 + 14 + 8 = 48 pixels.
    desliz->setFixedHeight(chips->sizeHint().height() +
                           desliz->horizontalScrollBar()->sizeHint().height() + 8);
    columnaDe(panel)->addWidget(desliz);
    return panel;
}

// Draws the state that waits for a file. The bar and the cancel button are created hidden, and
// pointers to them and to the file button are kept so that `mostrarLectura` can switch them
// without a redraw.
void PasoImportacionWidget::construirEsperando(QVBoxLayout *col) {
    col->addWidget(panelColumnas());
    const QColor primario = QXTheme::de(this).colores().primary;
    QPushButton *archivo = botonContorno(
        QStringLiteral("botonArchivo"),
        archivo_.isEmpty() ? QStringLiteral("Seleccionar archivo Excel (.xlsx)") : archivo_,
        Icono::ArchivoSubida, primario, cuerpo_);
    connect(archivo, &QPushButton::clicked, this, [this] { seleccionarArchivo(); });
    col->addWidget(archivo);
    botonArchivo_ = archivo;
    progreso_ = new QProgressBar(cuerpo_);
    progreso_->setObjectName(QStringLiteral("progresoLectura"));
    progreso_->setRange(0, 1000);
    progreso_->setTextVisible(false);
    progreso_->setFixedHeight(6);
    progreso_->hide();
    col->addWidget(progreso_);
    QPushButton *cancelar =
        botonTextoImportador(QStringLiteral("cancelarLectura"), QStringLiteral("Cancelar"),
                             Icono::Cerrar, QXTheme::de(this).colores().primary, cuerpo_);
    connect(cancelar, &QPushButton::clicked, this, [this] { cancelarLectura(); });
    cancelar->hide();
    col->addWidget(cancelar, 0, Qt::AlignHCenter);
    botonCancelar_ = cancelar;
    col->addWidget(botonOmitir(), 0, Qt::AlignHCenter);
}

// Lets the user pick a workbook and passes its bytes to `leerArchivo`. Closing the picker without
// a choice leaves the step as it was.
QCoro::Task<void> PasoImportacionWidget::seleccionarArchivo() {
    QPointer<PasoImportacionWidget> yo(this);
    const auto elegido =
        co_await elegirArchivo(this, QStringLiteral("Seleccionar archivo Excel"),
                               QStringLiteral("Libros de Excel (*.xlsx)"), kMaxLibroImportacion);
    if (!yo || !elegido) co_return;
    // Empty bytes stand for every file that cannot be used; the size tells the cases apart. One
    // above the limit is reported as too big, and anything else, a file of zero bytes included, as
    // unreadable.
    if (elegido->bytes.isEmpty()) {
        mostrarError(this, elegido->tamano > kMaxLibroImportacion
                               ? QStringLiteral("El archivo es demasiado grande (máximo 64 MB).")
                               : QStringLiteral("No se pudo leer el archivo (solo .xlsx)"));
        co_return;
    }
    co_await leerArchivo(elegido->nombre, elegido->bytes);
}

// Switches the controls between resting and reading. The bar goes back to 0 in both directions, so
// a new reading never starts from the mark of the previous one.
void PasoImportacionWidget::mostrarLectura(bool enCurso) {
    if (progreso_) {
        progreso_->setValue(0);
        progreso_->setVisible(enCurso);
    }
    if (botonArchivo_) botonArchivo_->setEnabled(!enCurso);
    if (botonCancelar_) botonCancelar_->setVisible(enCurso);
}

// Reads the workbook in another thread and, when it holds rows or errors, moves to the first
// check. The parameters are taken by value so that they live in the coroutine's frame: the thread
// uses `bytes` by reference, after the caller may have gone on. Any outcome other than true leaves
// the earlier rows and file name untouched.
QCoro::Task<bool> PasoImportacionWidget::leerArchivo(QString nombre, QByteArray bytes) {
    if (lectura_) co_return false;  // one reading at a time
    QPointer<PasoImportacionWidget> yo(this);
    // Shared between this coroutine and the member. The cancel button and the destructor reach the
    // reading through `lectura_`, while the thread and the timer keep using it even when the step
    // no longer exists.
    auto lectura = std::make_shared<Lectura>();
    lectura_ = lectura;
    mostrarLectura(true);
    const TipoImportacion tipo = info_.tipo;
    // The company, its rates and the time are fetched here, before the thread starts, so the
    // thread never calls back into the step and the whole sheet is read against the same values.
    const std::string empresa = empresa_.id();
    const std::vector<double> tipos = empresa_.tiposIva ? empresa_.tiposIva() : tiposIvaVenta();
    const QDateTime ahora = QDateTime::currentDateTime();
    QTimer reloj;  // draws the progress the reading thread leaves
    connect(&reloj, &QTimer::timeout, this, [this, lectura] {
        if (progreso_) progreso_->setValue(lectura->milesimas.load());
    });
    // The thread never touches the bar, since widgets belong to the interface thread. It leaves a
    // number, and this timer draws it 20 times a second.
    reloj.start(50);
    std::optional<ResultadoParseado> leido;
    std::exception_ptr fallo;
    {
        // The thread works by reference on variables of this coroutine. That holds because the
        // coroutine does not go past this block until `hilo.fin` is done, even if the step was
        // destroyed meanwhile.
        const auto hilo = arrancarHilo(
            [&] {
                // The workbook takes the bar up to 90 %, its rows the rest.
                auto avance = [&lectura](double desde, double hasta) {
                    // Turns the share done of one phase, from 0 to 1, into thousandths of the
                    // whole: half of the workbook gives 0.9 × 0.5, about 450, and half of the rows
                    // 0.9 + 0.1 × 0.5, about 950. The bounds are captured by value because the
                    // outer lambda has returned by the time this one is called.
                    return [&lectura, desde, hasta](double parte) {
                        if (lectura->cancelada) throw LecturaCancelada{};
                        lectura->milesimas = int((desde + (hasta - desde) * parte) * 1000);
                    };
                };
                const HojaXlsx hoja = leerPrimeraHoja(bytes, avance(0, 0.9));
                // Catches a cancellation made after the workbook's last progress call, before the
                // rows are started.
                if (lectura->cancelada) throw LecturaCancelada{};
                leido = leerPlantilla(tipo, hoja, empresa, ahora, tipos, avance(0.9, 1));
            },
            fallo);
        co_await hilo.fin;
    }
    // `this` may be gone after the wait, so the test comes before any member. `lectura` is a local
    // and still valid.
    if (!yo) co_return false;
    lectura_.reset();
    mostrarLectura(false);
    // Tested before the failure, so a cancelled reading says nothing, whether it stopped by
    // throwing or had already finished; in the second case its rows are dropped.
    if (lectura->cancelada) co_return false;
    if (fallo) {
        mostrarError(this, textoDeFallo(fallo));
        co_return false;
    }
    // A sheet with errors and no good rows does go on, so that the first check can show what is
    // wrong with it.
    if (leido->numFilas() == 0 && leido->errores.empty()) {
        mostrarAviso(this, QStringLiteral("El archivo no tiene datos válidos."), 4000);
        co_return false;
    }
    // Rows, count and name must be set before `irA`, which draws from them and starts a new count
    // only if `recuento_` is empty. A count kept from the previous file would be shown for this
    // one.
    filas_ = std::move(*leido);
    recuento_.reset();
    archivo_ = nombre;
    irA(SubEstado::primeraRevision);
    co_return true;
}

// Lists the first rows left out and sums up the rest. With 10 errors it shows 8 lines and then "…
// y 2 errores más"; with exactly 8 there is no closing line.
QWidget *PasoImportacionWidget::panelErrores() {
    const QColor rojo = QXTheme::de(this).colores().error;
    QFrame *panel = panelTintado(rojo, cuerpo_, QStringLiteral("panelErrores"));
    const int n = int(filas_->errores.size());
    columnaDe(panel)->addWidget(
        textoImportador(n == 1 ? QStringLiteral("1 fila con errores no se importará:")
                               : QStringLiteral("%1 filas con errores no se importarán:").arg(n),
                        13, 700, rojo, panel));
    for (int i = 0; i < n && i < kErroresVisibles; ++i)
        columnaDe(panel)->addWidget(
            textoImportador(filas_->errores[size_t(i)].texto(), 12, 400, rojo, panel));
    if (n > kErroresVisibles)
        columnaDe(panel)->addWidget(textoImportador(
            QStringLiteral("… y ") +
                contado(n - kErroresVisibles, QStringLiteral("error"), QStringLiteral("errores")) +
                QStringLiteral(" más"),
            12, 400, rojo, panel));
    return panel;
}

// Draws the first check: the summary, the errors, a preview and the ways on. It reads `filas_`
// without testing it, so this state may only be entered after a successful reading.
void PasoImportacionWidget::construirPrimeraRevision(QVBoxLayout *col) {
    using colores_importador::verde;
    const QXTheme &t = QXTheme::de(this);
    const ResultadoParseado &r = *filas_;
    QFrame *ok = panelTintado(verde, cuerpo_, QStringLiteral("panelLeido"));
    auto *cab = new QHBoxLayout;
    cab->addWidget(vistaIcono(Icono::MarcaCirculo, verde, 20, ok));
    cab->addWidget(
        textoImportador(QStringLiteral("Archivo leído correctamente"), 14, 700, verde, ok), 1);
    columnaDe(ok)->addLayout(cab);
    columnaDe(ok)->addWidget(textoImportador(r.resumen, 13, 500, t.colores().onSurface, ok));
    if (const QString escritas = textoRecuento(); !escritas.isEmpty()) {
        QLabel *l = textoImportador(escritas, 13, 500, t.colores().onSurface, ok);
        l->setObjectName(QStringLiteral("recuentoPrimera"));
        columnaDe(ok)->addWidget(l);
    }
    if (r.importe) {
        QLabel *l = textoImportador(QStringLiteral("Total: ") + *r.importe, 13, 600,
                                    t.colores().onSurface, ok);
        l->setProperty("qxSuma", QStringLiteral("aparte"));  // of the rows read, not shown
        columnaDe(ok)->addWidget(l);
    }
    col->addWidget(ok);
    if (!r.errores.empty()) col->addWidget(panelErrores());
    auto *badge = new QHBoxLayout;
    badge->addWidget(crearInsignia(QStringLiteral("Verificación 1 de 2"), info_.color, cuerpo_, 11,
                                   RellenoInsignia::Lleno));
    badge->addWidget(textoImportador(QStringLiteral("Revisa las primeras filas de datos"), 13, 500,
                                     t.colores().onSurface, cuerpo_),
                     1);
    col->addLayout(badge);
    if (r.numFilas() > 0)
        col->addWidget(tablaVistaPrevia(vistaPrevia(r, kFilasVistaPrevia), cuerpo_));
    // The preview stops at 5 rows and this line tells the remainder: 12 rows read give "… y 7
    // registros más", and 5 or fewer give no line.
    if (r.numFilas() > kFilasVistaPrevia)
        col->addWidget(
            textoImportador(QStringLiteral("… y ") +
                                contado(r.numFilas() - kFilasVistaPrevia,
                                        QStringLiteral("registro"), QStringLiteral("registros")) +
                                QStringLiteral(" más"),
                            12, 400, t.colores().onSurfaceVariant, cuerpo_));
    QPushButton *otro = botonContorno(QStringLiteral("otroArchivo"), QStringLiteral("Otro archivo"),
                                      Icono::Historial, t.colores().primary, cuerpo_);
    connect(otro, &QPushButton::clicked, this, [this] { irA(SubEstado::esperando); });
    QPushButton *bien =
        botonRelleno(QStringLiteral("datosBien"), QStringLiteral("Los datos se ven bien →"),
                     Icono::Marca, info_.color, cuerpo_);
    // A file whose rows all failed reaches this check to show its errors, but there is nothing to
    // confirm, so the way forward stays closed.
    bien->setEnabled(r.numFilas() > 0);
    connect(bien, &QPushButton::clicked, this, [this] { irA(SubEstado::segundaRevision); });
    col->addLayout(dosBotones(otro, bien));
    col->addWidget(botonOmitir(), 0, Qt::AlignHCenter);
}

// One line of the confirmation card. The label's fixed width makes the values of separate rows
// line up in a column. `nombre`, when given, becomes the value's object name, by which it can be
// found.
QWidget *PasoImportacionWidget::resumenFila(const QString &etiqueta, const QString &valor,
                                            QWidget *parent, const QString &nombre) {
    const QXTheme &t = QXTheme::de(this);
    auto *w = new QWidget(parent);
    auto *fila = new QHBoxLayout(w);
    fila->setContentsMargins(0, 2, 0, 2);
    QLabel *e = textoImportador(etiqueta, 13, 400, t.colores().onSurfaceVariant, w);
    e->setFixedWidth(190);
    fila->addWidget(e, 0, Qt::AlignTop);
    QLabel *v = textoImportador(valor, 13, 600, t.colores().onSurface, w);
    if (!nombre.isEmpty()) v->setObjectName(nombre);
    fila->addWidget(v, 1);
    return w;
}

// What the import will write, as the first check tells it once the rows were counted
// against the company's data: the rows it writes and, when some are, those already stored.
// «Comprobando…» while counting; nothing without a way to count.
QString PasoImportacionWidget::textoRecuento() const {
    const auto registros = [](int n) {
        return contado(n, QStringLiteral("registro"), QStringLiteral("registros"));
    };
    // An absent count has two meanings: with an action to count it is still awaited, and without
    // one an empty text makes the caller leave the line out.
    if (!recuento_) return recontar_ ? QStringLiteral("Comprobando…") : QString();
    QString texto = registros(recuento_->nuevas) + QStringLiteral(" a importar");
    // With 12 new and 3 stored the text has both parts; with none stored it ends after the first.
    if (recuento_->existentes > 0)
        texto += QStringLiteral("  ·  ") + registros(recuento_->existentes) +
                 QStringLiteral(" ya en Quexal");
    return texto;
}

// The rows that will be written, those already stored and those refused: counted against
// the company's data once known («Comprobando…» until then), else the rows read.
void PasoImportacionWidget::filasDelRecuento(QFrame *tarjeta) {
    const ResultadoParseado &r = *filas_;
    const auto registros = [](int n) {
        return contado(n, QStringLiteral("registro"), QStringLiteral("registros"));
    };
    // Three sources in order of preference: the finished count, the waiting text when a count can
    // be made, and otherwise the reader's own summary.
    QString aImportar = r.resumen;
    if (recuento_)
        aImportar = registros(recuento_->nuevas);
    else if (recontar_)
        aImportar = QStringLiteral("Comprobando…");
    columnaDe(tarjeta)->addWidget(resumenFila(QStringLiteral("Registros a importar"), aImportar,
                                              tarjeta, QStringLiteral("recuentoNuevas")));
    if (recuento_ && recuento_->existentes > 0)
        columnaDe(tarjeta)->addWidget(resumenFila(QStringLiteral("Ya en Quexal"),
                                                  registros(recuento_->existentes), tarjeta,
                                                  QStringLiteral("recuentoExistentes")));
    // Until the count is there, the rows refused are those the reader rejected; afterwards the
    // count's own figure replaces that number instead of being added to it.
    const int rechazadas = recuento_ ? recuento_->rechazadas : int(r.errores.size());
    if (rechazadas > 0)
        columnaDe(tarjeta)->addWidget(
            resumenFila(QStringLiteral("Filas con errores"),
                        QStringLiteral("%1 (no se importarán)").arg(rechazadas), tarjeta,
                        QStringLiteral("recuentoRechazadas")));
}

// Sums up what is about to be written, so that the user confirms figures and not just a question.
// Amount, counters and file name appear only when they are known.
QWidget *PasoImportacionWidget::tarjetaConfirmacion() {
    const QXTheme &t = QXTheme::de(this);
    const ResultadoParseado &r = *filas_;
    QFrame *tarjeta =
        panelTintado(t.colores().outline, cuerpo_, QStringLiteral("tarjetaConfirmar"));
    auto *cab = new QHBoxLayout;
    cab->addWidget(tileIcono(info_.icono, info_.color, 32, tarjeta));
    cab->addWidget(textoImportador(info_.titulo, 15, 700, t.colores().onSurface, tarjeta), 1);
    columnaDe(tarjeta)->addLayout(cab);
    filasDelRecuento(tarjeta);
    if (r.importe)
        columnaDe(tarjeta)->addWidget(
            resumenFila(QStringLiteral("Importe total"), *r.importe, tarjeta));
    // The highest number found for each series, joined in one line: series A up to 120 and B up to
    // 45 give "A → nº 120, B → nº 45".
    if (r.maximos && !r.maximos->empty()) {
        QStringList contadores;
        for (const auto &[serie, n] : *r.maximos)
            contadores << QString::fromStdString(serie) + QStringLiteral(" → nº ") +
                              QString::number(n);
        columnaDe(tarjeta)->addWidget(resumenFila(QStringLiteral("Contadores a actualizar"),
                                                  contadores.join(QStringLiteral(", ")), tarjeta));
    }
    if (!archivo_.isEmpty())
        columnaDe(tarjeta)->addWidget(resumenFila(QStringLiteral("Archivo"), archivo_, tarjeta));
    return tarjeta;
}

// Draws the second check, the last stop before anything is written. Going back to the first check
// keeps the rows and a finished count, so nothing is read or counted again.
void PasoImportacionWidget::construirSegundaRevision(QVBoxLayout *col) {
    using colores_importador::ambar;
    using colores_importador::verde;
    const QXTheme &t = QXTheme::de(this);
    auto *badge = new QHBoxLayout;
    badge->addWidget(crearInsignia(QStringLiteral("Verificación 2 de 2"), ambar, cuerpo_, 11,
                                   RellenoInsignia::Lleno));
    badge->addWidget(textoImportador(QStringLiteral("Confirma antes de importar"), 13, 500,
                                     t.colores().onSurface, cuerpo_),
                     1);
    col->addLayout(badge);
    col->addWidget(tarjetaConfirmacion());
    auto *aviso = new QFrame(cuerpo_);
    aviso->setObjectName(QStringLiteral("avisoImportar"));
    // Amber on a pale cream in the light look, on a dark amber in the dark one.
    const QColor fondoAviso = t.oscuro() ? QColor(0x2A2310) : QColor(0xFFFBEB);
    const QColor textoAviso = t.oscuro() ? QColor(0xF2C14E) : QColor(0x92610A);
    aviso->setStyleSheet(QStringLiteral("QFrame#avisoImportar { background: %1; border: 1px "
                                        "solid #B07D04; border-radius: 10px; }")
                             .arg(fondoAviso.name()));
    auto *fila = new QHBoxLayout(aviso);
    fila->setContentsMargins(12, 10, 12, 10);
    fila->addWidget(vistaIcono(Icono::AvisoTriangulo, QColor(0xB07D04), 18, aviso), 0,
                    Qt::AlignTop);
    fila->addWidget(
        textoImportador(QStringLiteral("Esta acción añadirá los registros a tu base de datos. "
                                       "Los datos ya importados no se eliminarán."),
                        13, 500, textoAviso, aviso),
        1);
    col->addWidget(aviso);
    QPushButton *revisar =
        botonContorno(QStringLiteral("revisarDatos"), QStringLiteral("Revisar datos"), Icono::Atras,
                      t.colores().primary, cuerpo_);
    connect(revisar, &QPushButton::clicked, this, [this] { irA(SubEstado::primeraRevision); });
    QPushButton *confirmar =
        botonRelleno(QStringLiteral("confirmarImportar"), QStringLiteral("Confirmar e importar"),
                     Icono::ArchivoSubida, verde, cuerpo_);
    // Without an import action the button is disabled, and the note below the buttons gives the
    // reason.
    confirmar->setEnabled(bool(importar_));
    connect(confirmar, &QPushButton::clicked, this, [this] { ejecutarImportacion(); });
    col->addLayout(dosBotones(revisar, confirmar));
    if (!importar_)
        col->addWidget(textoImportador(
            QStringLiteral("La importación de estos registros aún no está disponible en esta "
                           "versión: puedes omitir este paso."),
            12, 400, t.colores().onSurfaceVariant, cuerpo_));
}

// Draws the running import. It keeps pointers to the bar and its text so that the progress
// callback can update them in place; a redraw for every batch would restart the spinner.
void PasoImportacionWidget::construirImportando(QVBoxLayout *col) {
    const QXTheme &t = QXTheme::de(this);
    auto *giro = new IndicadorCircular(40, cuerpo_);
    giro->setColor(info_.color);
    col->addSpacing(40);
    col->addWidget(giro, 0, Qt::AlignHCenter);
    QLabel *a = textoImportador(QStringLiteral("Importando datos…"), 16, 700, t.colores().onSurface,
                                cuerpo_);
    a->setAlignment(Qt::AlignCenter);
    col->addWidget(a);
    QLabel *b = textoImportador(QStringLiteral("Por favor espera, no cierres la pantalla."), 13,
                                400, t.colores().onSurfaceVariant, cuerpo_);
    b->setAlignment(Qt::AlignCenter);
    col->addWidget(b);
    progresoImportacion_ = new QProgressBar(cuerpo_);
    progresoImportacion_->setObjectName(QStringLiteral("progresoImportacion"));
    progresoImportacion_->setTextVisible(false);
    progresoImportacion_->setFixedHeight(8);
    // Starts from the rows read; the first progress call replaces the total with the import's own.
    // The maximum is at least 1 because a range of 0 to 0 turns a QProgressBar into an endless
    // busy bar.
    progresoImportacion_->setRange(0, std::max(1, filas_ ? filas_->numFilas() : 1));
    progresoImportacion_->setValue(0);
    progresoImportacion_->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                       "QProgressBar::chunk { background: %2; border-radius: 4px; }")
            .arg(conOpacidad(t.colores().onSurface, 0.1).name(QColor::HexArgb),
                 info_.color.name()));
    col->addSpacing(8);
    col->addWidget(progresoImportacion_);
    textoProgreso_ = textoImportador(
        QStringLiteral("0 de ") + contado(filas_ ? filas_->numFilas() : 0,
                                          QStringLiteral("registro"), QStringLiteral("registros")),
        12, 500, t.colores().onSurfaceVariant, cuerpo_);
    textoProgreso_->setObjectName(QStringLiteral("textoProgreso"));
    textoProgreso_->setAlignment(Qt::AlignCenter);
    col->addWidget(textoProgreso_);
}

// Draws the end of the import for both `completado` and `error`. The look depends on the text and
// not on the state: an import that ran to its end but returned a text without "✓" in front is
// shown as one with errors.
void PasoImportacionWidget::construirResultado(QVBoxLayout *col) {
    const QXTheme &t = QXTheme::de(this);
    const bool bien = resultado_.startsWith(QStringLiteral("✓"));
    const QColor color = bien ? colores_importador::verde : t.colores().error;
    QFrame *panel = panelTintado(color, cuerpo_, QStringLiteral("panelResultado"));
    columnaDe(panel)->addWidget(
        vistaIcono(bien ? Icono::MarcaCirculo : Icono::AvisoTriangulo, color, 44, panel), 0,
        Qt::AlignHCenter);
    QLabel *titulo = textoImportador(bien ? QStringLiteral("¡Importación completada!")
                                          : QStringLiteral("Importación con errores"),
                                     17, 800, color, panel);
    titulo->setAlignment(Qt::AlignCenter);
    columnaDe(panel)->addWidget(titulo);
    QLabel *texto = textoImportador(resultado_, 13, 400, t.colores().onSurface, panel);
    texto->setObjectName(QStringLiteral("textoResultado"));
    texto->setAlignment(Qt::AlignCenter);
    columnaDe(panel)->addWidget(texto);
    col->addWidget(panel);
    QPushButton *siguiente =
        botonRelleno(QStringLiteral("siguientePaso"), QStringLiteral("Siguiente paso"),
                     Icono::Chevron, t.colores().primary, cuerpo_);
    // The same text shown here is handed on as the step's result.
    connect(siguiente, &QPushButton::clicked, this, [this] { alTerminar_(resultado_); });
    col->addWidget(siguiente);
}

// Runs the import and shows its outcome. Everything the action needs is copied into the coroutine
// before the wait, so an import under way carries on when the user leaves the wizard; only the
// drawing of its progress and result is dropped.
QCoro::Task<void> PasoImportacionWidget::ejecutarImportacion() {
    if (!importar_ || !filas_) co_return;
    QPointer<PasoImportacionWidget> yo(this);
    const AccionImportar accion = importar_;  // outlives this step if the user leaves
    ResultadoParseado filas = *filas_;
    // Fixed at the moment of confirming: a change of company during the import does not redirect
    // the remaining rows.
    const std::string empresa = empresa_.id();
    // Must come before the action runs, since this redraw creates the bar and the text that the
    // progress callback updates.
    irA(SubEstado::importando);
    QString texto;
    bool fallo = false;
    // Captures the guarded pointer and not `this`, because the import may go on calling it after
    // the step is gone. User input is left out of the events processed at the end, so no click can
    // start something else in the middle of a batch. Nothing follows that call, so the step is not
    // touched again if it disappears there.
    AvanceImportacion avance = [yo](int hechas, int total) {
        if (!yo) return;
        if (yo->progresoImportacion_) {
            yo->progresoImportacion_->setRange(0, std::max(1, total));
            yo->progresoImportacion_->setValue(hechas);
        }
        if (yo->textoProgreso_)
            yo->textoProgreso_->setText(
                QString::number(hechas) + QStringLiteral(" de ") +
                contado(total, QStringLiteral("registro"), QStringLiteral("registros")));
        // The batches run one after another on this thread: let the bar be drawn.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    try {
        texto = co_await accion(std::move(filas), empresa, std::move(avance));
    } catch (const std::exception &e) {
        // Put in front of the exception's text, this makes the result begin without "✓", so
        // `construirResultado` paints it as a failure.
        texto = QStringLiteral("Error inesperado: ") + QString::fromUtf8(e.what());
        fallo = true;
    }
    // From here on members are used again, so the step must still exist. If it does not, the text
    // is dropped, while what the import wrote remains.
    if (!yo) co_return;
    resultado_ = texto;
    irA(fallo ? SubEstado::error : SubEstado::completado);
}

}  // namespace qx
