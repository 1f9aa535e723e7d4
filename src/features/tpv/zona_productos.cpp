#include "features/tpv/zona_productos.h"
#include "features/comun/texto_legible.h"
#include "features/tpv/campo_codigo.h"
#include "features/tpv/dialogos_tpv.h"
#include "features/tpv/zona_familias.h"

#include "shared/widgets/etiqueta_con_icono.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/marco_redondeado.h"
#include "shared/widgets/qx_theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qx {

namespace {

QString cssZonaProductos(const QColor &c) { return c.name(QColor::HexArgb); }
const QColor kAmbar = QColor::fromRgba(0xFFB07D04);
const QColor kRojoZonaProductos(0xE5, 0x39, 0x35);
constexpr int kAltoNavegador = 54;

// The tiles paint all of themselves: they are plain buttons, not push buttons, so that no
// rule of the application's style sheet names them and styling the page does not give
// each of them the push buttons' box, letter and colours only to paint over them. They
// draw with the application's letter, the push buttons' family.
class FamiliaBtn : public QAbstractButton {
public:
    FamiliaBtn(const Familia &f, bool elegida, QWidget *padre)
        : QAbstractButton(padre), f_(f), elegida_(elegida) {
        setObjectName(QStringLiteral("familia_") + QString::fromStdString(f.id));
        setCursor(Qt::PointingHandCursor);
        setToolTip(QString::fromStdString(f.nombre));
    }

protected:
    // The tile is drawn once per look (family, state, size, letter) into the picture cache
    // and copied from there: the counter shows the same tiles every time it opens.
    void paintEvent(QPaintEvent *) override {
        if (size().isEmpty()) return;
        const qreal dpr = devicePixelRatioF();
        const bool oscuro = QXTheme::de(this).oscuro();
        if (clave_.isEmpty() || claveTam_ != size() || claveDpr_ != dpr || claveOscuro_ != oscuro) {
            claveTam_ = size();
            claveDpr_ = dpr;
            claveOscuro_ = oscuro;
            clave_ = QStringLiteral("qx-familia:%1:%2:%3:%4:%5:%6x%7:%8:%9:%10")
                         .arg(QString::fromStdString(f_.id), QString::fromStdString(f_.nombre),
                              f_.colorValue().name(QColor::HexArgb))
                         .arg(QString::fromStdString(f_.iconId.value_or(std::string())))
                         .arg(elegida_)
                         .arg(width())
                         .arg(height())
                         .arg(qRound64(dpr * 64))
                         .arg(font().key())
                         .arg(oscuro);
        }
        const QString &clave = clave_;
        QPixmap imagen;
        if (!QPixmapCache::find(clave, &imagen)) {
            imagen = QPixmap(size() * dpr);
            imagen.setDevicePixelRatio(dpr);
            imagen.fill(Qt::transparent);
            QPainter q(&imagen);
            pintar(q);
            q.end();
            QPixmapCache::insert(clave, imagen);
        }
        QPainter(this).drawPixmap(0, 0, imagen);
    }

    void changeEvent(QEvent *e) override {
        if (e->type() == QEvent::FontChange) clave_.clear();
        QAbstractButton::changeEvent(e);
    }

public:
    // Marks the tile as the family chosen, or not; drawn again only when that changes.
    void elegir(bool elegida) {
        if (elegida == elegida_) return;
        elegida_ = elegida;
        clave_.clear();
        update();
    }

    const std::string &familiaId() const { return f_.id; }

private:
    void pintar(QPainter &p) const {
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = f_.colorValue();
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(elegida_ ? c : conOpacidad(c, 0.2), 1.5));
        p.setBrush(elegida_ ? c : conOpacidad(c, 0.1));
        p.drawRoundedRect(r, 10, 10);
        // The family's colour stays; its icon and name read on it, or on its tint.
        const QColor tinta =
            elegida_ ? textoSobre(c) : textoSobreTinte(c, 0.1, QXTheme::de(this).colores().fondo);
        const QRectF icono(r.center().x() - 14, r.top() + r.height() * 0.18, 28, 28);
        pintarFamiliaIcon(p, f_.iconId, icono, tinta);
        QFont fo = font();
        fo.setPixelSize(12);
        fo.setBold(true);
        p.setFont(fo);
        p.setPen(tinta);
        const QRectF texto(r.left() + 4, icono.bottom() + 4, r.width() - 8,
                           r.bottom() - icono.bottom() - 6);
        const QString nombre = QString::fromStdString(f_.nombre);
        const QFontMetrics fm(fo);
        QString linea1 = nombre, linea2;
        if (fm.horizontalAdvance(nombre) > texto.width()) {
            const int corte = nombre.lastIndexOf(QLatin1Char(' '), nombre.size() / 2 + 4);
            linea1 = corte > 0 ? nombre.left(corte) : nombre;
            linea2 = corte > 0 ? nombre.mid(corte + 1) : QString();
        }
        linea1 = fm.elidedText(linea1, Qt::ElideRight, int(texto.width()));
        linea2 = fm.elidedText(linea2, Qt::ElideRight, int(texto.width()));
        p.drawText(texto, Qt::AlignHCenter | Qt::AlignTop,
                   linea2.isEmpty() ? linea1 : linea1 + QLatin1Char('\n') + linea2);
    }

    Familia f_;
    bool elegida_;
    // The picture's key, made again when the tile's size or pixel ratio changes.
    QString clave_;
    QSize claveTam_;
    qreal claveDpr_ = 0;
    bool claveOscuro_ = false;
};

class ProductoBtn : public QAbstractButton {
public:
    ProductoBtn(const Producto &p, QWidget *padre) : QAbstractButton(padre) {
        setObjectName(QStringLiteral("producto_") + QString::fromStdString(p.id));
        setCursor(Qt::PointingHandCursor);
        nombre_ = QString::fromStdString(p.nombre).toUpper();
        setToolTip(QString::fromStdString(p.nombre));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QXTheme &t = QXTheme::de(this);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        pintarCajaRedondeada(p, size(), 0.5, 8,
                             isDown() ? t.colores().surfaceContainerHighest : t.colores().surface,
                             t.colores().outline);
        QFont f = font();
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.setPen(t.colores().onSurface);
        const QRectF texto = r.adjusted(6, 4, -6, -4);
        // At most three lines, the last one cut with an ellipsis.
        const QFontMetrics fm(f);
        QStringList lineas;
        QString resto = nombre_;
        while (!resto.isEmpty() && lineas.size() < 3) {
            if (lineas.size() == 2) {
                lineas << fm.elidedText(resto, Qt::ElideRight, int(texto.width()));
                break;
            }
            int n = resto.size();
            while (n > 1 && fm.horizontalAdvance(resto.left(n)) > texto.width()) {
                const int esp = resto.lastIndexOf(QLatin1Char(' '), n - 1);
                n = esp > 0 ? esp : n - 1;
            }
            lineas << resto.left(n).trimmed();
            resto = resto.mid(n).trimmed();
        }
        p.drawText(texto, Qt::AlignCenter, lineas.join(QLatin1Char('\n')));
    }

private:
    QString nombre_;
};

// A page button: amber outline and bold label, grey when there is no page that way. Its
// box comes from the picture cache; its size is its label's and 14 pixels each side.
class PaginaProductosBtn : public QPushButton {
public:
    PaginaProductosBtn(const QString &texto, QWidget *padre) : QPushButton(texto, padre) {
        setProperty("qxPintaSolo", true);
    }

    QSize sizeHint() const override {
        return {QFontMetrics(letra()).size(Qt::TextShowMnemonic, text()).width() + 2 * (14 + 1),
                38};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const bool activo = isEnabled();
        const QColor gris(0x9E, 0x9E, 0x9E, 0x80);
        // The box leaves a pixel of the page around it; the label reads on its tint.
        pintarCajaRedondeada(p, size(), 1.5, 7.5,
                             activo ? conOpacidad(kAmbar, 0.1) : Qt::transparent,
                             activo ? conOpacidad(kAmbar, 0.4) : gris);
        p.setFont(letra());
        p.setPen(activo ? textoSobreTinte(kAmbar, 0.1, QXTheme::de(this).colores().fondo) : gris);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    // The application's button letter, in bold.
    QFont letra() const {
        QFont f = font();
        f.setWeight(QFont::Bold);
        return f;
    }
};

QPushButton *navBtn(const QString &nombre, const QString &texto, QWidget *padre) {
    auto *b = new PaginaProductosBtn(texto, padre);
    b->setObjectName(nombre);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(38);
    return b;
}

}  // namespace

// ---------------------------------------------------------------- families

ZonaFamilias::ZonaFamilias(ContextoApp &, EstadoMostrador &estado, CatalogoPorPaginas &catalogo,
                           QWidget *parent)
    : QWidget(parent), estado_(estado), catalogo_(catalogo) {
    setObjectName(QStringLiteral("zonaFamilias"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *cargando = new EtiquetaConIcono(this);
    cargando->setObjectName(QStringLiteral("cargandoCatalogo"));
    QFont fc = cargando->font();
    fc.setPixelSize(12);
    cargando->setFont(fc);
    cargando->fijar(QStringLiteral("⏳"), QStringLiteral("  Cargando catálogo..."));
    cargando_ = cargando;
    cargando_->setContentsMargins(12, 6, 12, 6);
    // Its band's tint from the palette: a sheet of its own would be parsed on every opening.
    QPalette banda = cargando_->palette();
    banda.setColor(QPalette::Window, conOpacidad(QXTheme::actual().colores().primary, 0.08));
    cargando_->setPalette(banda);
    cargando_->setAutoFillBackground(true);
    col->addWidget(cargando_);
    auto *cab = crearEtiqueta(QStringLiteral("Familias"), 14, true, this);
    cab->setContentsMargins(12, 8, 12, 6);
    col->addWidget(cab);
    mensaje_ = new EtiquetaConIcono(this);
    mensaje_->setObjectName(QStringLiteral("mensajeFamilias"));
    QFont fm = mensaje_->font();
    fm.setPixelSize(14);
    mensaje_->setFont(fm);
    mensaje_->setAlignment(Qt::AlignCenter);
    mensaje_->setWordWrap(true);
    col->addWidget(mensaje_, 1);
    // The tiles' scroll area comes with the first families (crearRejilla), after the message.
    subs_[0] = catalogo_.familias().addNotifier([this] { reconstruir(); });
    subs_[1] = estado_.familia.addNotifier([this] { reconstruir(); });
    // Each page read tells whether the catalogue is still loading or failed; the tiles
    // are built again only when that changes.
    subs_[2] = catalogo_.pagina.addNotifier([this] {
        if (situacion() != mostrada_) reconstruir();
    });
    reconstruir();
}

ZonaFamilias::Situacion ZonaFamilias::situacion() const {
    // Loading while either the families or the first page are; the families' failure
    // before the products'.
    const EstadoFlujo<std::vector<Familia>> &f = catalogo_.familias().value();
    const EstadoFlujo<PaginaCatalogo> &p = catalogo_.pagina.value();
    if (f.cargando || p.cargando) return {true, std::nullopt};
    if (f.error) return {false, f.error};
    if (p.error) return {false, p.error};
    return {false, std::nullopt};
}

void ZonaFamilias::reconstruir() {
    mostrada_ = situacion();
    const auto &[cargandoCatalogo, error] = mostrada_;
    const bool conDatos = !cargandoCatalogo && !error;
    cargando_->setVisible(cargandoCatalogo);
    mensaje_->setVisible(!conDatos);
    if (conDatos && !area_) crearRejilla();
    if (area_) area_->setVisible(conDatos);
    if (cargandoCatalogo) mensaje_->fijar(QStringLiteral("⏳"), {});
    if (error) mensaje_->setText(QStringLiteral("Error: ") + QString::fromStdString(*error));
    if (!conDatos) return;
    // The tiles are made again only for other families; a family chosen, or a page read,
    // keeps them as they are.
    const std::vector<Familia> &familias = *catalogo_.familias().value().valor;
    if (!familiasMostradas_ || *familiasMostradas_ != familias) crearTiles(familias);
    const auto elegida = estado_.familia.value();
    for (QAbstractButton *b : tiles_) {
        auto *t = static_cast<FamiliaBtn *>(b);
        t->elegir(elegida && *elegida == t->familiaId());
    }
}

void ZonaFamilias::crearTiles(const std::vector<Familia> &familias) {
    for (QAbstractButton *b : tiles_) {
        b->hide();
        b->deleteLater();
    }
    tiles_.clear();
    familiasMostradas_ = familias;
    const auto elegida = estado_.familia.value();
    for (const Familia &f : familias) {
        auto *b = new FamiliaBtn(f, elegida && *elegida == f.id, rejilla_);
        const std::string id = f.id;
        connect(b, &QAbstractButton::clicked, this, [this, id] {
            const auto actual = estado_.familia.value();
            if (actual && *actual == id)
                estado_.familia = std::nullopt;
            else
                estado_.familia = id;
        });
        tiles_.push_back(b);
    }
    colocar();
}

void ZonaFamilias::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    colocar();
}

bool ZonaFamilias::eventFilter(QObject *objeto, QEvent *evento) {
    if (area_ && objeto == area_->viewport() && evento->type() == QEvent::Resize) colocar();
    return QWidget::eventFilter(objeto, evento);
}

void ZonaFamilias::crearRejilla() {
    area_ = new QScrollArea(this);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rejilla_ = new QWidget;
    rejilla_->setObjectName(QStringLiteral("rejillaFamilias"));
    area_->setWidget(rejilla_);
    // The tiles follow the visible part's own size (the bar's height, a scroll bar).
    area_->viewport()->installEventFilter(this);
    layout()->addWidget(area_);
    static_cast<QVBoxLayout *>(layout())->setStretchFactor(area_, 1);
}

void ZonaFamilias::colocar() {
    if (!area_) return;
    const int ancho = area_->viewport()->width();
    const Reparto r = repartir(static_cast<int>(tiles_.size()), std::max(0, ancho - 24),
                               area_->viewport()->height() - 4);
    // Placed before they are shown: a tile shown without a size would first be given the
    // size its text asks for, measured for nothing. Shown here only on a bar already on
    // screen; otherwise they come with it. A tile shown earlier takes its style from a page
    // not yet placed in the window, and placing the page would style it all over again.
    const bool enPantalla = rejilla_->isVisible();
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const int f = static_cast<int>(i) / r.columnas, c = static_cast<int>(i) % r.columnas;
        tiles_[i]->setGeometry(12 + c * (r.ancho + 8), f * (r.alto + 8), r.ancho, r.alto);
        if (enPantalla) tiles_[i]->show();
    }
    const int filas = (static_cast<int>(tiles_.size()) + r.columnas - 1) / r.columnas;
    rejilla_->resize(ancho, std::max(0, filas * (r.alto + 8) - 8 + 4));
}

ZonaFamilias::Reparto ZonaFamilias::repartir(int n, int ancho, int alto) {
    // The columns that give the largest tiles with every family in view: a tile is at most
    // 120 tall and 160 wide, at least as tall as its picture and two lines of its name.
    // Only when even the smallest tiles cannot all be seen does the bar scroll.
    constexpr int kMaxAlto = 120, kMaxAncho = 160, kMinAlto = 76, kMinAncho = 84, kHueco = 8;
    Reparto mejor{1, kMinAncho, kMinAlto};
    int mejorLado = -1;
    const int maxCols = std::max(1, (ancho + kHueco) / (kMinAncho + kHueco));
    for (int c = 1; c <= std::max(1, std::min(n, maxCols)); ++c) {
        const int filas = std::max(1, (n + c - 1) / c);
        const int w = std::min(kMaxAncho, (ancho - (c - 1) * kHueco) / c);
        const int h = std::min({kMaxAlto, w, (alto - (filas - 1) * kHueco) / filas});
        if (w < kMinAncho) break;
        const int lado = std::min(w, h);
        if (h >= kMinAlto && lado > mejorLado) {
            mejorLado = lado;
            mejor = {c, w, std::max(h, kMinAlto)};
        }
    }
    if (mejorLado < 0) {
        // Too many to show at once: as many columns as fit, rows of the smallest height.
        const int c = std::max(1, std::min(n, maxCols));
        mejor = {c, std::max(kMinAncho, std::min(kMaxAncho, (ancho - (c - 1) * kHueco) / c)),
                 kMinAlto};
    }
    return mejor;
}

// ---------------------------------------------------------------- code field

CampoCodigo::CampoCodigo(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("campoCodigo"));
    auto *f = new QHBoxLayout(this);
    // Inside the painted border (2 pixels, as a frame of 1.5 takes them).
    f->setContentsMargins(12, 6, 12, 6);
    icono_ = crearEtiqueta(QStringLiteral("▥"), 18, false, this, QStringLiteral("iconoCodigo"));
    editor_ = new QLineEdit(this);
    marcarSinEdicion(editor_);  // a code typed to find a product
    editor_->setObjectName(QStringLiteral("editorCodigo"));
    editor_->setFrame(false);
    // The application's sheet draws it without a box: the field paints its own.
    editor_->setProperty("qxSinMarco", true);
    chip_ = crearEtiqueta({}, 12, true, this, QStringLiteral("chipMultiplicador"));
    f->addWidget(icono_);
    f->addWidget(editor_, 1);
    f->addWidget(chip_);
    setFixedHeight(44);
}

void CampoCodigo::paintEvent(QPaintEvent *) {
    // The box a 1.5-pixel style-sheet border gives (drawn 2 pixels wide) with a 10-pixel
    // outer radius, from the picture cache.
    QPainter p(this);
    pintarCajaRedondeada(p, size(), 1, 9, fondo_, borde_, 2);
}

void CampoCodigo::pintar(const EntradaCodigo &e) {
    const QXTheme &t = QXTheme::de(this);
    editor_->setPlaceholderText(e.pista());
    QColor borde = t.colores().outline, fondo = t.rellenoCampo(),
           tinta = t.colores().onSurfaceVariant;
    chip_->clear();
    // The chip's sheet only while it shows something, the icon's colour from its palette:
    // the field at rest parses no sheet, and a sheet is set again only when it changes.
    QString hojaChip;
    if (e.error()) {
        borde = kRojoZonaProductos;
        fondo = conOpacidad(kRojoZonaProductos, 0.08);
        tinta = textoSobreTinte(kRojoZonaProductos, 0.08, t.colores().fondo);
        chip_->setText(QStringLiteral("⚠"));
        hojaChip = QStringLiteral("QLabel#chipMultiplicador{color:%1;font-size:16px}")
                       .arg(cssZonaProductos(tinta));
    } else if (e.multiplicador()) {
        borde = kAmbar;
        fondo = conOpacidad(kAmbar, 0.08);
        tinta = textoSobreTinte(kAmbar, 0.08, t.colores().fondo);
        chip_->setText(QStringLiteral("×%1").arg(*e.multiplicador()));
        hojaChip = QStringLiteral("QLabel#chipMultiplicador{color:white;background:%1;"
                                  "border-radius:8px;padding:2px 8px}")
                       .arg(cssZonaProductos(rellenoBajoBlanco(kAmbar)));
    }
    icono_->setText(e.ocupado() ? QStringLiteral("⏳") : QStringLiteral("▥"));
    if (icono_->palette().color(QPalette::WindowText) != tinta) {
        QPalette pi = icono_->palette();
        pi.setColor(QPalette::WindowText, tinta);
        icono_->setPalette(pi);
    }
    if (chip_->styleSheet() != hojaChip) chip_->setStyleSheet(hojaChip);
    // Its own box is painted here (paintEvent).
    if (fondo != fondo_ || borde != borde_) {
        fondo_ = fondo;
        borde_ = borde;
        update();
    }
    setProperty("estadoCodigo", e.error()           ? QStringLiteral("error")
                                : e.multiplicador() ? QStringLiteral("multiplicador")
                                : e.ocupado()       ? QStringLiteral("ocupado")
                                                    : QStringLiteral("reposo"));
}

// ---------------------------------------------------------------- products

ZonaProductos::ZonaProductos(ContextoApp &app, EstadoMostrador &estado,
                             CatalogoPorPaginas &catalogo, QWidget *parent)
    : QWidget(parent), app_(app), estado_(estado), catalogo_(catalogo),
      familiaVista_(estado.familia.value()) {
    setObjectName(QStringLiteral("zonaProductos"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(0);
    if (app_.sesion.tenantConfig.value().tpvCodigoBusqueda) {
        campo_ = new CampoCodigo(this);
        auto *m = new QHBoxLayout;
        m->setContentsMargins(12, 0, 12, 4);
        m->addWidget(campo_);
        col->addLayout(m);
        QLineEdit *ed = campo_->editor();
        connect(ed, &QLineEdit::returnPressed, this, [this] {
            const QString t = campo_->editor()->text();
            buscarYAgregarPorCodigo(t);
        });
        ed->installEventFilter(this);
        qApp->installEventFilter(this);
        pintarCampo();
    }
    cabecera_ = crearEtiqueta(QStringLiteral("Productos"), 14, true, this);
    cabecera_->setContentsMargins(12, 4, 12, 6);
    col->addWidget(cabecera_);
    rejilla_ = new QWidget(this);
    rejilla_->setObjectName(QStringLiteral("rejillaProductos"));
    col->addWidget(rejilla_, 1);
    rejilla_->installEventFilter(this);
    mensaje_ = crearEtiqueta({}, 14, false, rejilla_, QStringLiteral("mensajeProductos"));
    mensaje_->setAlignment(Qt::AlignCenter);
    mensaje_->setWordWrap(true);
    nav_ = new QWidget(this);
    nav_->setObjectName(QStringLiteral("navPaginas"));
    nav_->setFixedHeight(kAltoNavegador);
    auto *n = new QHBoxLayout(nav_);
    n->setContentsMargins(12, 8, 12, 8);
    anterior_ = navBtn(QStringLiteral("botonAnterior"), QStringLiteral("‹  Anterior"), nav_);
    siguiente_ = navBtn(QStringLiteral("botonSiguiente"), QStringLiteral("Siguiente  ›"), nav_);
    textoPagina_ = crearEtiqueta({}, 14, true, nav_, QStringLiteral("textoPagina"));
    textoPagina_->setAlignment(Qt::AlignCenter);
    n->addWidget(anterior_);
    n->addWidget(textoPagina_, 1);
    n->addWidget(siguiente_);
    connect(anterior_, &QPushButton::clicked, this, [this] {
        pagina_ = std::max(0, pagina_ - 1);
        reconstruir();
    });
    connect(siguiente_, &QPushButton::clicked, this, [this] {
        pagina_ = std::min(paginas_ - 1, pagina_ + 1);
        reconstruir();
    });
    col->addWidget(nav_);
    subs_[0] = catalogo_.pagina.addNotifier([this] { reconstruir(); });
    subs_[1] = estado_.familia.addNotifier([this] {
        if (estado_.familia.value() != familiaVista_) {
            familiaVista_ = estado_.familia.value();
            pagina_ = 0;
        }
        reconstruir();
    });
    if (campo_) QTimer::singleShot(0, campo_->editor(), [e = campo_->editor()] { e->setFocus(); });
}

ZonaProductos::~ZonaProductos() {
    if (campo_) qApp->removeEventFilter(this);
}

int ZonaProductos::cols(int ancho) {
    const int c = static_cast<int>(std::ceil((ancho - 24) / 138.0));
    return std::clamp(c, 1, 30);
}

int ZonaProductos::filas(int alto) {
    // A row takes at least 50 pixels and the 8-pixel gap above it.
    return std::clamp(alto / 58, 1, 3);
}

void ZonaProductos::resizeEvent(QResizeEvent *event) {
    // The columns follow the zone's width; the rows follow the grid's own resize.
    QWidget::resizeEvent(event);
    if (event->oldSize().width() != width()) reconstruir();
}

void ZonaProductos::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    reconstruir();
}

void ZonaProductos::reconstruir() {
    // A hidden zone has no size of its own yet (or an old one): the page it would ask for
    // and lay out is not the one shown. The first page is asked for and laid out once,
    // when the zone is shown with its size.
    if (!isVisible()) return;
    // Asking for a page may answer at once, and the answer rebuilds the zone: that call
    // is run once this one ends.
    if (reconstruyendo_) {
        repetir_ = true;
        return;
    }
    reconstruyendo_ = true;
    do {
        repetir_ = false;
        reconstruirUnaVez();
    } while (repetir_);
    reconstruyendo_ = false;
}

void ZonaProductos::reconstruirUnaVez() {
    const EstadoFlujo<PaginaCatalogo> &e = catalogo_.pagina.value();
    const auto fam = estado_.familia.value();
    // How many products the list holds: known from a page of it read before.
    std::optional<long long> cantidad;
    if (e.valor && e.valor->familiaId == fam) cantidad = e.valor->cantidad;
    const int w = width();
    const int c = cols(w);
    const int n = static_cast<int>(std::min<long long>(cantidad.value_or(0), 1 << 24));
    // The height below the header holds the grid and, when there is more than one page,
    // the navigator: taken from the zone itself, it does not depend on whether the
    // navigator was shown before. A short zone has fewer rows per page, never cut ones.
    const int bajoCabecera = std::max(0, height() - rejilla_->y());
    int f = filas(bajoCabecera);
    const bool navegar = n > c * f;
    if (navegar) f = filas(bajoCabecera - kAltoNavegador);
    const int altoRejilla = bajoCabecera - (navegar ? kAltoNavegador : 0);
    const int porPagina = c * f;
    const int paginas = std::clamp((n + porPagina - 1) / porPagina, 1, 9999);
    const int pag = std::clamp(pagina_, 0, paginas - 1);
    const CatalogoPorPaginas::Ventana ventana{fam, pag * porPagina, porPagina};
    if (!(e.valor && CatalogoPorPaginas::esDe(*e.valor, ventana)) && !e.error) {
        // Not read yet: what is shown stays until it is.
        catalogo_.pedir(ventana);
        if (tiles_.empty() && e.cargando) mostrarMensajeProductos(QStringLiteral("⏳"), false);
        return;
    }
    filas_ = f;
    paginas_ = paginas;
    nav_->setVisible(e.valor && navegar);
    anterior_->setEnabled(pag >= 1);
    siguiente_->setEnabled(pag < paginas_ - 1);
    textoPagina_->setText(QStringLiteral("%1 / %2").arg(pag + 1).arg(paginas_));
    // The same page as shown: its tiles are only placed again.
    const bool mismos = e.valor && !tiles_.empty() && lecturaMostrada_ == catalogo_.lecturas() &&
                        ventanaMostrada_ == ventana;
    if (!mismos) {
        for (QAbstractButton *b : tiles_) {
            b->hide();
            b->deleteLater();
        }
        tiles_.clear();
        lecturaMostrada_ = catalogo_.lecturas();
        ventanaMostrada_ = ventana;
    }
    if (!e.valor) {
        // The page asked for failed; asking again (another page or family, a change of the
        // catalogue) reads it again.
        catalogo_.pedir(ventana);
        mostrarMensajeProductos(QStringLiteral("Error: ") + QString::fromStdString(*e.error),
                                false);
        return;
    }
    if (e.valor->productos.empty()) {
        mostrarMensajeProductos(QStringLiteral("Sin productos"), true);
        return;
    }
    mensaje_->hide();
    if (!mismos)
        for (const Producto &p : e.valor->productos) {
            auto *b = new ProductoBtn(p, rejilla_);
            connect(b, &QAbstractButton::clicked, this, [this, p] { pulsarProducto(p); });
            tiles_.push_back(b);
        }
    const int alto = std::clamp((altoRejilla - 8 * (f - 1) - 12) / f, 50, 220);
    const double ancho = (w - 24 - (c - 1) * 8) / static_cast<double>(c);
    for (std::size_t k = 0; k < tiles_.size(); ++k) {
        const int i = static_cast<int>(k);
        tiles_[k]->setGeometry(int(12 + (i % c) * (ancho + 8)), 8 + (i / c) * (alto + 8),
                               int(ancho), alto);
        tiles_[k]->show();
    }
}

void ZonaProductos::mostrarMensajeProductos(const QString &texto, bool apagado) {
    nav_->setVisible(false);
    mensaje_->setGeometry(rejilla_->rect());
    mensaje_->setText(texto);
    const QString hoja =
        apagado ? QStringLiteral("color:%1")
                      .arg(cssZonaProductos(QXTheme::actual().colores().onSurfaceVariant))
                : QString();
    // A new sheet restyles the label: only when it changes.
    if (mensaje_->styleSheet() != hoja) mensaje_->setStyleSheet(hoja);
    mensaje_->show();
}

void ZonaProductos::pulsarProducto(const Producto &p) {
    if (p.tieneOpciones()) {
        EstadoMostrador *estado = &estado_;
        QPointer<ZonaProductos> yo(this);
        mostrarDialogoOpciones(this, p, [yo, estado, p](std::vector<std::size_t> elegidas) {
            if (!yo) return;
            std::vector<LineaTPV> l = estado->lineas.value();
            agregarConOpciones(l, p, elegidas);
            estado->lineas = std::move(l);
        });
        return;
    }
    std::vector<LineaTPV> l = estado_.lineas.value();
    if (agregarProducto(l, p, 1)) estado_.lineas = std::move(l);
}

void ZonaProductos::pintarCampo() {
    if (campo_) campo_->pintar(entrada_);
}

QCoro::Task<void> ZonaProductos::buscarYAgregarPorCodigo(QString texto) {
    const EntradaCodigo::Envio e = entrada_.enviar(texto);
    if (e.accion == EntradaCodigo::Accion::Nada) co_return;
    QLineEdit *ed = campo_ ? campo_->editor() : nullptr;
    if (ed) {
        // Emptied at once, so that a scanner's next code starts on a clean field.
        ed->clear();
        ed->setFocus();
    }
    pintarCampo();
    if (e.accion == EntradaCodigo::Accion::Multiplicador) co_return;

    QPointer<ZonaProductos> yo(this);
    ProductoRepository repo = app_.repositorios.productos(app_.sesion.empresaId.value());
    std::optional<Producto> producto;
    bool fallo = false;
    try {
        producto = co_await repo.buscarPorCodigo(e.codigo);
    } catch (const std::exception &) {
        fallo = true;
    }
    if (!yo) co_return;
    using R = EntradaCodigo::Resultado;
    const QString codigo = QString::fromStdString(e.codigo);
    auto devolverCodigo = [&] {
        // The field keeps the code that was not added, unless something new was typed.
        if (ed && ed->text().isEmpty()) ed->setText(codigo);
    };
    if (fallo) {
        entrada_.terminar(e.lookup, R::Fallo);
        devolverCodigo();
    } else if (!producto) {
        entrada_.terminar(e.lookup, R::NoEncontrado);
        devolverCodigo();
        const int lookup = e.lookup;
        QTimer::singleShot(1500, Qt::PreciseTimer, this, [this, lookup] {
            entrada_.caducarError(lookup);
            pintarCampo();
        });
    } else {
        entrada_.terminar(e.lookup, R::Encontrado);
        std::vector<LineaTPV> l = estado_.lineas.value();
        if (agregarProducto(l, *producto, e.cantidad)) estado_.lineas = std::move(l);
    }
    pintarCampo();
}

void ZonaProductos::recapturarFoco() {
    QPointer<ZonaProductos> yo(this);
    QTimer::singleShot(0, this, [yo] {
        if (!yo || !yo->campo_) return;
        QLineEdit *ed = yo->campo_->editor();
        if (!yo->isVisible() || ed->hasFocus()) return;
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
        // A button pressed with the mouse or a finger took the focus; taking it back before
        // the release would cancel the press (a button that loses the focus is no longer
        // down) and the tap would do nothing. Once the release is handled it is taken.
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
            yo->recapturaTrasSoltar_ = true;
            return;
        }
        QWidget *f = QApplication::focusWidget();
        if (f && f->window() != yo->window()) return;
        ed->setFocus(Qt::OtherFocusReason);
    });
}

bool ZonaProductos::eventFilter(QObject *objeto, QEvent *evento) {
    if (objeto == rejilla_) {
        // The tiles are placed in the grid's own size, known once the layout has run.
        if (evento->type() == QEvent::Resize) reconstruir();
        return false;
    }
    if (!campo_) return QWidget::eventFilter(objeto, evento);
    if (recapturaTrasSoltar_ && evento->type() == QEvent::MouseButtonRelease) {
        // Run after the release has reached its button and made its click.
        recapturaTrasSoltar_ = false;
        recapturarFoco();
    }
    QLineEdit *ed = campo_->editor();
    if (objeto == ed) {
        if (evento->type() == QEvent::FocusOut) recapturarFoco();
        if (evento->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(evento)->key() == Qt::Key_Escape) {
            if (entrada_.escape()) {
                ed->clear();
                pintarCampo();
                return true;
            }
        }
        return false;
    }
    // A key typed while another control of this screen has the focus (a scanner does not
    // wait for the focus to come back) goes to the code field.
    if (evento->type() == QEvent::KeyPress && objeto->isWidgetType() && isVisible()) {
        auto *w = static_cast<QWidget *>(objeto);
        QWidget *pantalla = parentWidget();
        // Not the field itself nor a widget holding it (an ignored key climbs up to them).
        if (w != ed && !w->isAncestorOf(ed) && pantalla && pantalla->isAncestorOf(w) &&
            !qobject_cast<QLineEdit *>(w) && !QApplication::activeModalWidget() &&
            !QApplication::activePopupWidget()) {
            auto *k = static_cast<QKeyEvent *>(evento);
            const bool util =
                !k->text().isEmpty() || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
            if (util && k->key() != Qt::Key_Escape && k->key() != Qt::Key_Tab) {
                ed->setFocus(Qt::OtherFocusReason);
                QKeyEvent copia(k->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat(),
                                ushort(k->count()));
                QApplication::sendEvent(ed, &copia);
                return true;
            }
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

}  // namespace qx
