/*
 * Builds the pieces the product screens are put together from and opens the company's live data
 * for them. The header helper lays out a page and returns its layouts, so a screen adds its own
 * chips, badges and scrolling list to them. The flow helpers pair the session's company property
 * with a function that opens a stream for a company id. The two dialog helpers differ in how they
 * answer: the delete question is awaited for a yes or no, while the new family dialog returns at
 * once and reports through a callback.
 */
#include "features/productos/piezas_productos.h"

#include "core/util/uuid.h"
#include "features/comun/barra_pagina.h"
#include "sesion/router/rutas.h"

#include "sesion/contexto_app.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/dialog_familia.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/marco_redondeado.h"
#include "shared/widgets/miniatura_foto.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx::productos {

// A local static is built on the first call and handed out by reference, so a caller that watches
// it sees what another one writes.
QProperty<std::string> &busquedaProducto() {
    static QProperty<std::string> texto;
    return texto;
}

// The comparison is exact, upper and lower case included: "m2" gives "m²", but "M2" falls through
// to "ud".
QString unidadCorta(const std::string &unidad) {
    if (unidad == "peso") return QStringLiteral("kg");
    if (unidad == "m2") return QStringLiteral("m²");
    if (unidad == "m3") return QStringLiteral("m³");
    return QStringLiteral("ud");
}

// The result points into `familias`, so it holds while that vector lives and is not changed; null
// when no id matches.
const Familia *familiaDe(const std::vector<Familia> &familias, const std::string &id) {
    for (const Familia &f : familias)
        if (f.id == id) return &f;
    return nullptr;
}

// With the search "CAF" and a limit of 2, the names "Café", "Té", "Descafeinado", "Café frío" give
// "Café" and "Descafeinado", and the last is not looked at. An empty search lets all texts pass.
std::vector<Producto> filtrarCatalogo(const std::vector<Producto> &productos,
                                      const std::optional<std::string> &familiaId,
                                      const std::string &busqueda, std::size_t limite) {
    const QString texto = QString::fromStdString(busqueda).toLower();
    // A product without the field does not match through it, but may still match through another.
    const auto contiene = [&texto](const std::optional<std::string> &campo) {
        return campo && QString::fromStdString(*campo).toLower().contains(texto);
    };
    std::vector<Producto> r;
    for (const Producto &p : productos) {
        // Tested before the filters, so a limit of 0 gives an empty list and a full result ends
        // the scan.
        if (r.size() >= limite) break;
        if (familiaId && p.familiaId != *familiaId) continue;
        if (!texto.isEmpty() &&
            !(contiene(p.nombre) || contiene(p.descripcion) || contiene(p.codigo)))
            continue;
        r.push_back(p);
    }
    return r;
}

// The actions row is returned empty and sits last in the bar's row; the caller fills it, as the
// stock screen does with its badge.
BarraProductos barraProductos(ContextoApp &app, const QString &titulo, QWidget *padre) {
    auto *barra = new BarraPagina(app.router, padre);
    barra->setSiNoHay(QString(rutas::kGestion));
    barra->atras();
    QLabel *t = barra->titulo(titulo, QStringLiteral("tituloPagina"));
    auto *acciones = new QHBoxLayout;
    acciones->setSpacing(8);
    barra->fila()->addLayout(acciones);
    return {barra, t, acciones};
}

// Installs the page's layout on `padre`, which must not have one yet, since Qt refuses a second.
// The caller then adds its list to `raiz`, below the search box.
CabeceraProductos cabeceraProductos(ContextoApp &app, const QString &titulo,
                                    const QString &nombreBusqueda, QWidget *padre) {
    auto *raiz = new QVBoxLayout(padre);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    BarraProductos barra = barraProductos(app, titulo, padre);
    raiz->addWidget(barra.barra);
    auto *caja = new QWidget(padre);
    auto *columna = new QVBoxLayout(caja);
    columna->setContentsMargins(16, 10, 16, 4);
    auto *busqueda = new QLineEdit(caja);
    busqueda->setObjectName(nombreBusqueda);
    marcarSinEdicion(busqueda);
    busqueda->setPlaceholderText(QStringLiteral("Buscar producto..."));
    busqueda->setClearButtonEnabled(true);
    busqueda->setMinimumHeight(42);
    columna->addWidget(busqueda);
    raiz->addWidget(caja);
    // Filled by position, so this order must match the order of the struct's fields.
    return {raiz, barra, caja, columna, busqueda};
}

// The stretches above and below keep the three labels in the middle of whatever height the caller
// gives.
QWidget *estadoVacio(QIcon icono, const QString &titulo, const QString &linea, QWidget *padre) {
    auto *w = new QWidget(padre);
    w->setObjectName(QStringLiteral("estadoVacio"));
    auto *v = new QVBoxLayout(w);
    v->addStretch();
    auto *ico = new QLabel(w);
    ico->setPixmap(icono.pixmap(48, 48));
    ico->setAlignment(Qt::AlignCenter);
    v->addWidget(ico);
    auto *t = new QLabel(titulo, w);
    t->setObjectName(QStringLiteral("tituloVacio"));
    t->setAlignment(Qt::AlignCenter);
    QFont f = t->font();
    f.setPixelSize(17);
    f.setBold(true);
    t->setFont(f);
    v->addWidget(t);
    auto *l = new QLabel(linea, w);
    l->setObjectName(QStringLiteral("lineaVacio"));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1;")
                         .arg(QXTheme::de(padre).colores().onSurfaceVariant.name(QColor::HexArgb)));
    v->addWidget(l);
    v->addStretch();
    return w;
}

QPushButton *botonFlotante(const QString &texto, QIcon icono, const QColor &fondo, QWidget *padre) {
    // The property goes on before the fill: the fill's style sheet is what polishes the
    // button, and a property set after it leaves the button measured without the padding.
    auto *b = crearBoton(texto, TipoBoton::principal, padre);
    b->setProperty("qxFlotante", true);
    rellenarBoton(b, fondo);
    b->setIcon(icono);
    // A starting height that a caller may change afterwards, as confirmarBorrado does with 38.
    b->setMinimumHeight(48);
    return b;
}

// A layout does not own its widgets, so the item and its widget are disposed of separately. Nested
// layouts are not searched: widgets inside one would stay behind, so rows should go in as single
// widgets.
void vaciarProductos(QLayout *l) {
    while (QLayoutItem *it = l->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            // Hidden at once because deleteLater waits for the event loop, and the old row would
            // show among the new ones. The delay matters when the clearing starts from a signal of
            // one of these widgets.
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
}

namespace {

// A thumbnail on a rounded box of its family's tint, painted without a style sheet of its
// own (a list has one for each row).
class MiniaturaTenida : public QLabel {
public:
    MiniaturaTenida(const QColor &tinte, QWidget *padre) : QLabel(padre), tinte_(tinte) {}

protected:
    void paintEvent(QPaintEvent *evento) override {
        {
            // The inner block ends this painter before QLabel opens its own, as a widget takes one
            // active painter at a time. The box goes first so that the picture lies on it.
            QPainter p(this);
            pintarCajaRedondeada(p, size(), 0, 10, tinte_, Qt::transparent, 0);
        }
        QLabel::paintEvent(evento);
    }

private:
    QColor tinte_;
};

}  // namespace

// The tile is complete with its icon at half the side, 22 px in a 44 px tile, before the photo is
// asked for; the photo replaces it on arrival.
QWidget *miniatura(ContextoApp &app, const std::optional<std::string> &url, const QColor &color,
                   int lado, QWidget *padre) {
    QColor tinte = color;
    tinte.setAlphaF(0.15);
    auto *l = new MiniaturaTenida(tinte, padre);
    l->setFixedSize(lado, lado);
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(icono(Icono::Caja, color, lado / 2).pixmap(lado / 2, lado / 2));
    if (url && !url->empty())
        cargarFoto(
            app.impresion.fotos, QString::fromStdString(*url), l, [l, lado](const QImage &img) {
                if (img.isNull()) return;  // the product keeps its icon
                const QImage recorte = img.scaled(lado, lado, Qt::KeepAspectRatioByExpanding,
                                                  Qt::SmoothTransformation);
                // The scaled photo covers the square and its overflow is cut evenly from both
                // sides: 800 x 400 for a side of 44 becomes 88 x 44, and the cut starts at x = (88
                // - 44) / 2 = 22.
                l->setPixmap(QPixmap::fromImage(recorte.copy(
                    (recorte.width() - lado) / 2, (recorte.height() - lado) / 2, lado, lado)));
            });
    return l;
}

QCoro::Task<bool> confirmarBorrado(QWidget *padre, QString titulo, QString texto) {
    // The dialog deletes itself on closing, which happens during the wait below, so it is held
    // through a QPointer.
    QPointer<DialogRedondeado> d = new DialogRedondeado(padre, 16, true);
    d->setObjectName(QStringLiteral("dialogoBorrar"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto *t = new QLabel(titulo, d);
    QFont f = t->font();
    f.setPixelSize(18);
    f.setBold(true);
    t->setFont(f);
    d->contenido()->addWidget(t);
    auto *l = new QLabel(texto, d);
    l->setWordWrap(true);
    l->setMinimumWidth(320);
    d->contenido()->addWidget(l);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), d);
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    auto *borrar =
        botonFlotante(QStringLiteral("Borrar"), QIcon(), QXTheme::de(padre).colores().error, d);
    borrar->setObjectName(QStringLiteral("confirmarBorrar"));
    borrar->setMinimumHeight(38);
    QObject::connect(borrar, &QPushButton::clicked, d, &QDialog::accept);
    filaPie(d->contenido(), d, cancelar, borrar);
    d->abrir();
    const int r = co_await esperarCierre(QPointer<QDialog>(d.data()));
    // Just the red button is connected to accept here; another way of closing counts as a no.
    co_return r == QDialog::Accepted;
}

// The lambda keeps a reference to the repositories, so `app` must outlive the flow; the filter is
// copied into it.
std::unique_ptr<FlujoEmpresa<std::vector<Producto>>>
flujoProductos(ContextoApp &app, ProductoRepository::Filtro filtro) {
    Repositorios &repos = app.repositorios;
    return std::make_unique<FlujoEmpresa<std::vector<Producto>>>(
        app.sesion.empresaId, [&repos, filtro](const std::string &e) {
            return repos.productos(e).streamProductos(filtro);
        });
}

std::unique_ptr<FlujoEmpresa<std::vector<Familia>>> flujoFamilias(ContextoApp &app) {
    Repositorios &repos = app.repositorios;
    return std::make_unique<FlujoEmpresa<std::vector<Familia>>>(
        app.sesion.empresaId,
        [&repos](const std::string &e) { return repos.familias(e).streamFamilias(); });
}

QVBoxLayout *listaDesplazable(QVBoxLayout *raiz, const QString &nombre, QMargins margenes,
                              int separacion, QWidget *padre) {
    auto *scroll = crearDesplazamiento(nullptr, padre, Desplazamiento::libre);
    scroll->setObjectName(nombre);
    auto *cuerpo = new QWidget(scroll);
    auto *lista = new QVBoxLayout(cuerpo);
    lista->setContentsMargins(margenes);
    lista->setSpacing(separacion);
    // Qt wants the body's layout in place before the body is handed to the scroll area.
    scroll->setWidget(cuerpo);
    raiz->addWidget(scroll, 1);
    return lista;
}

// The company is fixed when the dialog opens, not when it is accepted. `creada` must hold a
// function, as it is called without a test.
DialogFamilia *abrirFamiliaNueva(QWidget *padre, ContextoApp &app,
                                 std::function<void(const Familia &)> creada) {
    ContextoApp *a = &app;
    const std::string empresa = app.sesion.empresaId.value();
    auto *d = new DialogFamilia(
        padre, std::nullopt,
        [a, empresa, creada](QString nombre, std::uint32_t color,
                             std::optional<std::string> icono) -> QCoro::Task<void> {
            Familia f;
            f.id = nuevoUuid();
            f.nombre = nombre.toStdString();
            f.color = color;
            f.iconId = icono;
            FamiliaRepository repo = a->repositorios.familias(empresa);
            co_await repo.crear(f);
            // Reached when the write has succeeded; an exception from crear leaves through the
            // task and skips it.
            creada(f);
        });
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->abrir();
    return d;
}

}  // namespace qx::productos
