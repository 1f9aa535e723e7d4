/*
 * Draws the company's numbering series as cards grouped by document type. A change in the stream
 * enters through alCambiarSeries, which copies the state, starts an asynchronous search for
 * prefixes in use and rebuilds the body; when the search ends, detectar stores its result and
 * rebuilds again. reconstruir draws from estado_ and detectadas_, so both must be up to date
 * before it runs. The counter ronda_ ties a search to the list it was started for, so a late
 * answer cannot replace a newer one. Deleting goes to the repository and leaves the cards to
 * follow the stream.
 */
#include "features/opciones/series_content.h"

#include "core/platform/fuentes.h"
#include "core/util/tareas.h"
#include "features/opciones/piezas_opciones.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

namespace {

const QColor kMorado(0x78, 0x64, 0xC8);
const QColor kVerdeSeriesContent(0x1A, 0x91, 0x6E);

// The prefix is normalised, so a caller of tarjeta() has to use that form too. The class word
// keeps a stored and a detected card apart when they share prefix and type: for "factura" the
// names start with "serie_" and "detectada_" and both end in "_factura".
QString nombreTarjeta(const char *clase, const std::string &prefijo, const std::string &tipo) {
    return QString::fromLatin1(clase) + QLatin1Char('_') +
           QString::fromStdString(SeriesRepository::normalizarPrefijo(prefijo)) + QLatin1Char('_') +
           QString::fromStdString(tipo);
}

QLabel *distintivo(const std::string &prefijo, const QColor &color, QWidget *padre) {
    auto *l = new QLabel(QString::fromStdString(prefijo).toUpper(), padre);
    l->setObjectName(QStringLiteral("distintivo"));
    l->setAlignment(Qt::AlignCenter);
    l->setFixedSize(46, 46);
    // The size counts UTF-8 bytes, not letters: "FAC" (3) is drawn at 15 and "FACT" (4) at 11, to
    // help longer prefixes fit the fixed square.
    l->setFont(fuente(familias::dmMono, prefijo.size() > 3 ? 11 : 15, 700));
    const QColor f = conOpacidad(color, 0.14);
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,%5); "
                                    "border-radius: 10px; }")
                         .arg(color.name())
                         .arg(f.red())
                         .arg(f.green())
                         .arg(f.blue())
                         .arg(f.alphaF()));
    return l;
}

QString lineaEjemplo(const std::string &ejemplo, std::int64_t siguiente) {
    return QStringLiteral("Ejemplo: ") + QString::fromStdString(ejemplo) +
           QStringLiteral("  ·  Siguiente: ") + QString::number(siguiente);
}

// The card frame with a left accent in `color`.
QFrame *marcoTarjeta(const QColor &color, QWidget *padre, QHBoxLayout **fila) {
    auto *f = new QFrame(padre);
    f->setProperty("qxCard", true);
    // QLabel is also a QFrame and a style sheet reaches child widgets, so the selector asks for
    // the qxCard property; a plain QFrame rule would put the accent on the labels inside as well.
    f->setStyleSheet(
        QStringLiteral("QFrame[qxCard=\"true\"] { border-left: 4px solid %1; }").arg(color.name()));
    auto *h = new QHBoxLayout(f);
    h->setContentsMargins(14, 10, 10, 10);
    h->setSpacing(12);
    *fila = h;
    return f;
}

QWidget *estadoVacio(QWidget *padre) {
    auto *w = new QWidget(padre);
    w->setObjectName(QStringLiteral("estadoVacio"));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 40, 0, 40);
    v->setSpacing(10);
    auto *i = new VistaIcono([](QPainter &p, const QRectF &r,
                                const QColor &c) { pintarIcono(p, Icono::Documento, r, c); },
                             conOpacidad(QXTheme::actual().colores().onSurface, 0.3), 64, w);
    v->addWidget(i, 0, Qt::AlignHCenter);
    auto *t =
        new EtiquetaTema(QStringLiteral("Sin series configuradas"), EtiquetaTema::texto(0.7), w);
    t->setFont(fuenteTitulo(17, 700));
    v->addWidget(t, 0, Qt::AlignHCenter);
    auto *s = new EtiquetaTema(QStringLiteral("Pulsa \"Añadir serie\" para crear la primera"),
                               EtiquetaTema::secundario(), w);
    v->addWidget(s, 0, Qt::AlignHCenter);
    return w;
}

QWidget *cabeceraTipo(const std::string &tipo, QWidget *padre) {
    auto *w = new QWidget(padre);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(2, 14, 2, 2);
    h->setSpacing(10);
    auto *t = new EtiquetaTema(etiquetaTipoSerie(tipo).toUpper(), EtiquetaTema::secundario(), w);
    t->setObjectName(QStringLiteral("cabeceraTipo"));
    t->setFont(fuenteTexto(12, 700));
    h->addWidget(t);
    h->addWidget(opciones::divisor(w), 1);
    return w;
}

}  // namespace

SeriesContent::SeriesContent(ContextoApp &app, QWidget *parent) : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("SeriesContent"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    scroll_ = crearDesplazamiento(nullptr, this, Desplazamiento::libre);
    v->addWidget(scroll_);
    // scroll_ has to exist by now, because suscribir() can rebuild the body at once. The explicit
    // reconstruir() after it covers the case without a company, where no stream is opened and
    // nothing else would draw the first body.
    suscribir();
    reconstruir();
}

// Dropping the notifier first keeps a stream change from calling alCambiarSeries while the members
// are being destroyed. Raising ronda_ makes a search still in flight fail its round check even
// before its QPointer is cleared, which happens later, in the base class destructors.
SeriesContent::~SeriesContent() {
    aviso_ = {};
    ++ronda_;
}

void SeriesContent::suscribir() {
    const std::string empresa = app_.sesion.empresaId.value();
    if (empresa.empty()) {
        // Having no company counts as a loaded, empty list, so the tab shows its empty state
        // instead of a spinner or an error.
        estado_ = EstadoFlujo<std::vector<SerieFact>>{false, std::vector<SerieFact>{}, {}};
        return;
    }
    flujo_ = app_.repositorios.series(empresa).stream();
    aviso_ = flujo_->estado.addNotifier([this] { alCambiarSeries(); });
    // The notifier reports only later changes, so the state the stream already holds is taken by
    // hand here.
    alCambiarSeries();
}

void SeriesContent::alCambiarSeries() {
    estado_ = flujo_->estado.value();
    // A state without a list also starts a new round, which drops searches begun earlier. If the
    // list arrives as round 1 and changes as round 2 during the first search, the answer for 1 is
    // ignored whichever ends first. Until an answer is accepted, detectadas_ keeps the previous
    // prefixes.
    const int ronda = ++ronda_;
    if (estado_.valor) sinEsperar(detectar(*estado_.valor, ronda));
    reconstruir();
}

// The list is taken by value because estado_ may be replaced while the coroutine waits.
QCoro::Task<void> SeriesContent::detectar(std::vector<SerieFact> series, int ronda) {
    QPointer<SeriesContent> yo(this);
    SeriesRepository repo = app_.repositorios.series(app_.sesion.empresaId.value());
    std::vector<SerieDetectada> r = co_await repo.detectarSeriesEnUso(std::move(series));
    // The pointer is tested before ronda_, since a member of a destroyed widget must not be read.
    if (!yo || ronda != ronda_) co_return;
    detectadas_ = std::move(r);
    reconstruir();
}

std::set<std::string> SeriesContent::prefijosDetectados() const {
    std::set<std::string> r;
    for (const SerieDetectada &d : detectadas_)
        r.insert(SeriesRepository::normalizarPrefijo(d.serie));
    return r;
}

QStringList SeriesContent::cabeceras() const {
    QStringList r;
    if (QWidget *w = scroll_->widget())
        for (auto *l : w->findChildren<QLabel *>(QStringLiteral("cabeceraTipo"))) r << l->text();
    return r;
}

// The pointer is good only until the next reconstruir(), which discards the cards and builds new
// ones.
QWidget *SeriesContent::tarjeta(const QString &nombre) const {
    QWidget *w = scroll_->widget();
    return w ? w->findChild<QWidget *>(nombre) : nullptr;
}

void SeriesContent::reconstruir() {
    auto *cuerpo = new QWidget;
    auto *lista = new QVBoxLayout(cuerpo);
    lista->setContentsMargins(20, 16, 20, 90);
    lista->setSpacing(8);
    lista->addWidget(opciones::cajaInformacion(
        QStringLiteral("Cada tipo de documento puede tener una o más series. Si hay varias, se "
                       "pedirá cuál usar al crear el documento. El número de inicio sirve para "
                       "continuar la numeración de un programa anterior."),
        QStringLiteral("cajaInformacion"), cuerpo));
    if (estado_.cargando) {
        auto *anillo = new IndicadorCircular(28, cuerpo);
        anillo->setObjectName(QStringLiteral("cargandoSeries"));
        lista->addSpacing(40);
        lista->addWidget(anillo, 0, Qt::AlignHCenter);
    } else if (!estado_.valor) {
        auto *e = new EtiquetaTema(QStringLiteral("Error: ") +
                                       QString::fromStdString(estado_.error.value_or("")),
                                   EtiquetaTema::error(), cuerpo);
        e->setObjectName(QStringLiteral("errorSeries"));
        e->setTextInteractionFlags(Qt::TextSelectableByMouse);
        e->setWordWrap(true);
        e->setAlignment(Qt::AlignCenter);
        lista->addSpacing(40);
        lista->addWidget(e);
    } else {
        construirGrupos(lista);
    }
    lista->addStretch();
    // The position is read before takeWidget(), since the bar's range depends on the body.
    // deleteLater() keeps the old body alive until control is back in the event loop, so a rebuild
    // reached from one of its buttons does not destroy the sender during its signal. setValue()
    // clamps to the range the bar then has.
    const int desplazado = scroll_->widget() ? scroll_->verticalScrollBar()->value() : 0;
    if (QWidget *viejo = scroll_->takeWidget()) viejo->deleteLater();
    scroll_->setWidget(cuerpo);
    scroll_->verticalScrollBar()->setValue(desplazado);
}

void SeriesContent::construirGrupos(QVBoxLayout *lista) {
    QWidget *cuerpo = lista->parentWidget();
    const std::vector<SerieFact> &series = *estado_.valor;
    if (series.empty() && detectadas_.empty()) {
        lista->addWidget(estadoVacio(cuerpo));
        return;
    }
    // tiposDoc() fixes the order of the groups, and a type it does not list is not drawn. The
    // pointers refer to elements of estado_ and detectadas_ and serve only within this pass. Two
    // factura series and one detected prefix give one caption, two violet cards and then a green
    // one.
    for (const std::string &tipo : SeriesRepository::tiposDoc()) {
        std::vector<const SerieFact *> propias;
        std::vector<const SerieDetectada *> enUso;
        for (const SerieFact &s : series)
            if (s.tipoDoc == tipo) propias.push_back(&s);
        for (const SerieDetectada &d : detectadas_)
            if (d.tipo == tipo) enUso.push_back(&d);
        if (propias.empty() && enUso.empty()) continue;
        lista->addWidget(cabeceraTipo(tipo, cuerpo));
        for (const SerieFact *s : propias) lista->addWidget(tarjetaSerie(*s));
        for (const SerieDetectada *d : enUso) lista->addWidget(tarjetaDetectada(*d));
        lista->addSpacing(6);
    }
}

QWidget *SeriesContent::tarjetaSerie(const SerieFact &s) {
    QHBoxLayout *h = nullptr;
    QFrame *f = marcoTarjeta(kMorado, nullptr, &h);
    f->setObjectName(nombreTarjeta("serie", s.prefijo, s.tipoDoc));
    h->addWidget(distintivo(s.prefijo, kMorado, f));
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto *nombre = new EtiquetaTema(QString::fromStdString(s.nombre), EtiquetaTema::texto(), f);
    nombre->setFont(fuenteTitulo(15, 700));
    textos->addWidget(nombre);
    auto *ejemplo = new EtiquetaTema(lineaEjemplo(s.ejemplo(), s.siguienteNumero),
                                     EtiquetaTema::secundario(), f);
    ejemplo->setObjectName(QStringLiteral("lineaEjemplo"));
    textos->addWidget(ejemplo);
    h->addLayout(textos, 1);
    const EsquemaColores &c = QXTheme::actual().colores();
    auto *editar = new QToolButton(f);
    editar->setObjectName(QStringLiteral("botonEditar"));
    editar->setIcon(icono(Icono::Lapiz, c.onSurface));
    editar->setAutoRaise(true);
    editar->setToolTip(QStringLiteral("Editar"));
    // The closure copies s, because the referenced element goes away when estado_ is replaced,
    // while the button can be pressed much later.
    connect(editar, &QToolButton::clicked, this, [this, s] { abrirDialogo(s); });
    h->addWidget(editar);
    auto *eliminar = new QToolButton(f);
    eliminar->setObjectName(QStringLiteral("botonEliminar"));
    eliminar->setIcon(icono(Icono::Papelera, c.error));
    eliminar->setAutoRaise(true);
    eliminar->setToolTip(QStringLiteral("Eliminar"));
    connect(eliminar, &QToolButton::clicked, this, [this, s] { sinEsperar(confirmarEliminar(s)); });
    h->addWidget(eliminar);
    return f;
}

QWidget *SeriesContent::tarjetaDetectada(const SerieDetectada &d) {
    QHBoxLayout *h = nullptr;
    QFrame *f = marcoTarjeta(kVerdeSeriesContent, nullptr, &h);
    f->setObjectName(nombreTarjeta("detectada", d.serie, d.tipo));
    h->addWidget(distintivo(d.serie, kVerdeSeriesContent, f));
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(8);
    auto *nombre = new EtiquetaTema(QString::fromStdString(d.serie), EtiquetaTema::texto(), f);
    nombre->setFont(fuenteTitulo(15, 700));
    fila->addWidget(nombre);
    fila->addWidget(crearInsignia(QStringLiteral("En uso"), kVerdeSeriesContent, f));
    fila->addStretch();
    textos->addLayout(fila);
    auto *ejemplo =
        new EtiquetaTema(lineaEjemplo(d.ejemplo(), d.siguiente), EtiquetaTema::secundario(), f);
    ejemplo->setObjectName(QStringLiteral("lineaEjemplo"));
    textos->addWidget(ejemplo);
    h->addLayout(textos, 1);
    auto *configurar = new QPushButton(QStringLiteral("Configurar"), f);
    configurar->setObjectName(QStringLiteral("botonConfigurar"));
    configurar->setProperty("qxVariante", QStringLiteral("texto"));
    // The proposal travels as the second argument with no series in the first, so the dialog
    // starts a prefilled new series instead of editing a stored one.
    const SerieFact propuesta = d.toSerieFact();
    connect(configurar, &QPushButton::clicked, this,
            [this, propuesta] { abrirDialogo(std::nullopt, propuesta); });
    h->addWidget(configurar);
    return f;
}

DialogSerie *SeriesContent::abrirDialogo(std::optional<SerieFact> serie,
                                         std::optional<SerieFact> prerellenar) {
    // The dialog gets a function instead of a fixed set, so it sees the prefixes known when it
    // asks, including those found after it opened. Once this widget is gone the function returns
    // an empty set.
    QPointer<SeriesContent> yo(this);
    return mostrarDialogoSerie(
        this, app_, [yo]() { return yo ? yo->prefijosDetectados() : std::set<std::string>{}; },
        std::move(serie), std::move(prerellenar));
}

QCoro::Task<void> SeriesContent::confirmarEliminar(SerieFact serie) {
    QPointer<SeriesContent> yo(this);
    const opciones::DialogEliminar e = opciones::dialogoEliminar(
        this, QStringLiteral("dialogoEliminarSerie"), true, 400, QStringLiteral("Eliminar serie"),
        QStringLiteral("¿Seguro que quieres eliminar la serie \"%1\"?\n\n"
                       "Los documentos ya emitidos no se verán afectados.")
            .arg(QString::fromStdString(serie.nombre)));
    DialogRedondeado *d = e.dialogo;
    connect(e.eliminar, &QPushButton::clicked, d, &QDialog::accept);
    QPointer<QDialog> guarda(d);
    d->abrir();
    const int respuesta = co_await esperarCierre(guarda);
    if (guarda) guarda->deleteLater();
    // The widget can be destroyed while the dialog is open, so yo is tested before app_ is
    // touched. A result other than Accepted ends here without deleting.
    if (!yo || respuesta != QDialog::Accepted) co_return;
    try {
        SeriesRepository repo = app_.repositorios.series(app_.sesion.empresaId.value());
        co_await repo.eliminar(serie.id);
    } catch (const std::exception &e) {
        // Waiting for the deletion is another point at which the widget may go, hence the second
        // test. On success nothing is done here: the card leaves when the stream delivers the new
        // list.
        if (yo)
            mostrarAviso(yo, QStringLiteral("Error al eliminar: ") + QString::fromUtf8(e.what()),
                         4000);
    }
}

}  // namespace qx
