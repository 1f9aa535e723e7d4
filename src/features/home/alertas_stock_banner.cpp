/*
 * Turns the low-stock count of the current company into a strip painted by hand. A company change
 * drops the old product feed, clears the strip, joins the new feed and counts; a feed event starts
 * a zero timer that leads to the same count. Only one read runs at a time: a request that arrives
 * meanwhile leaves a mark, and the read that ends starts another. Results go through mostrar,
 * which keeps count, texts, height, cursor and focus in step.
 */
#include "features/home/alertas_stock_banner.h"

#include "core/platform/fuentes.h"
#include "core/util/categorias_log.h"
#include "core/util/tareas.h"
#include "sesion/router/rutas.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QDebug>
#include <QPainter>

namespace qx {

namespace {

constexpr int kAltoVacio = 8;
constexpr int kAltoFranja = 62;
constexpr int kMargenV = 10;  // around the strip, inside the banner

}  // namespace

TextosAlertaStock textosAlertaStock(const AlertaStock &alerta) {
    TextosAlertaStock t;
    const long long n = alerta.cantidad;
    if (n <= 0) return t;
    t.titulo = n == 1 ? QStringLiteral("1 producto bajo el mínimo de stock")
                      : QString::number(n) + QStringLiteral(" productos bajo el mínimo de stock");
    QStringList nombres;
    for (const auto &nombre : alerta.nombres) nombres << QString::fromStdString(nombre);
    // Up to three products are all named; beyond that two names stand for the rest, and the
    // remainder comes from the count, not from the list: 5 products give "Agua, Pan y 3 más".
    if (n <= 3) {
        t.nombres = nombres.join(QStringLiteral(", "));
    } else {
        t.nombres = nombres.mid(0, 2).join(QStringLiteral(", ")) + QStringLiteral(" y ") +
                    QString::number(n - 2) + QStringLiteral(" más");
    }
    return t;
}

AlertasStockBanner::AlertasStockBanner(ContextoApp &app, QWidget *parent)
    : QAbstractButton(parent), app_(app) {
    setObjectName(QStringLiteral("alertasStock"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (alerta_.cantidad > 0) app_.router.push(QString(rutas::kGestionStock));
    });
    // Starting a pending single shot again only re-arms it, so a burst of feed events handled
    // together ends in one count.
    cambios_.setSingleShot(true);
    cambios_.setInterval(0);
    connect(&cambios_, &QTimer::timeout, this, [this] { contar(); });
    empresaSub_ = app_.sesion.empresaId.addNotifier([this] { escucharEmpresa(); });
    escucharEmpresa();
}

AlertasStockBanner::~AlertasStockBanner() { soltarCanal(); }

// Must run while empresa_ still names the company the feed was opened for, because the repository
// that releases the feed is looked up by that id.
void AlertasStockBanner::soltarCanal() {
    if (canal_)
        sinEsperar(soltarCanalProductos(app_.repositorios.productos(empresa_), std::move(canal_)));
    canal_.reset();
}

void AlertasStockBanner::escucharEmpresa() {
    soltarCanal();
    // The old company's figure goes at once, so the strip stays hidden when there is no new
    // company or its first count fails.
    mostrar({});
    empresa_ = app_.sesion.empresaId.value();
    if (empresa_.empty()) return;
    // The feed is joined before the first count, so no change falls between the two.
    QPointer<AlertasStockBanner> yo(this);
    canal_ = app_.repositorios.productos(empresa_).canalProductos([yo](const RowChange &) {
        if (yo) yo->cambios_.start();
    });
    sinEsperar(suscribirCanalProductos(canal_));
    contar();
}

void AlertasStockBanner::contar() {
    if (empresa_.empty()) return;
    if (leyendo_) {
        otraVez_ = true;
        return;
    }
    sinEsperar(leer(QPointer<AlertasStockBanner>(this)));
}

// Static, with a guarded pointer in place of `this`, because the banner may be destroyed while the
// backend answers; after the await, yo is checked before anything of the banner is touched.
QCoro::Task<void> AlertasStockBanner::leer(QPointer<AlertasStockBanner> yo) {
    yo->leyendo_ = true;
    yo->otraVez_ = false;
    const std::string empresa = yo->empresa_;
    ProductoRepository repo = yo->app_.repositorios.productos(empresa);
    std::optional<AlertaStock> leida;
    try {
        leida = co_await repo.alertaStock();
    } catch (const std::exception &e) {
        // A failed count keeps the last one shown.
        qCWarning(lcStock).noquote() << "productos bajo el mínimo:" << e.what();
    }
    if (!yo) co_return;
    yo->leyendo_ = false;
    // The company changed during the read, so this figure belongs to the old one: it is dropped
    // and the new company counted. With no company now, contar returns without reading.
    if (yo->empresa_ != empresa) {
        yo->contar();
        co_return;
    }
    if (leida) yo->mostrar(std::move(*leida));
    if (yo->otraVez_) yo->contar();
}

void AlertasStockBanner::mostrar(AlertaStock alerta) {
    alerta_ = std::move(alerta);
    textos_ = textosAlertaStock(alerta_);
    const bool hay = alerta_.cantidad > 0;
    setCursor(hay ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(hay ? Qt::TabFocus : Qt::NoFocus);
    setText(textos_.titulo);
    setFixedHeight(sizeHint().height());
    updateGeometry();
    update();
}

QSize AlertasStockBanner::sizeHint() const {
    // 8 high with nothing short, otherwise 62 + 2 × 10 = 82. mostrar fixes the widget to this
    // height, so it must set alerta_ first.
    return QSize(400, alerta_.cantidad <= 0 ? kAltoVacio : kAltoFranja + 2 * kMargenV);
}

void AlertasStockBanner::paintEvent(QPaintEvent *) {
    if (alerta_.cantidad <= 0) return;
    const QXTheme &tema = QXTheme::de(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF franja = QRectF(rect()).adjusted(20, kMargenV, -20, -kMargenV);
    p.setPen(QPen(conOpacidad(QColor(colores::ambar), underMouse() ? 0.8 : 0.55), 1.5));
    p.setBrush(
        conOpacidad(QColor(colores::ambar), isDown() ? 0.22 : (tema.oscuro() ? 0.18 : 0.12)));
    p.drawRoundedRect(franja.adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);

    const qreal icono = 26;
    pintarIcono(p, Icono::AvisoTriangulo,
                QRectF(franja.left() + 16, franja.center().y() - icono / 2, icono, icono),
                QColor(colores::ambar));
    pintarIcono(p, Icono::Chevron,
                QRectF(franja.right() - 16 - 20, franja.center().y() - 10, 20, 20),
                QColor(colores::ambar));

    // In a banner 400 wide the strip runs from 20 to 380; the text starts at 20 + 16 + 26 + 14 =
    // 76 and has 380 - 16 - 20 - 12 - 76 = 256 before the gap to the chevron. Longer texts are
    // elided.
    const qreal x = franja.left() + 16 + icono + 14;
    const qreal ancho = franja.right() - 16 - 20 - 12 - x;
    const QFont f1 = fuenteTexto(14, 700);
    const QFont f2 = fuenteTexto(12.5, 400);
    const QFontMetricsF m1(f1), m2(f2);
    const qreal alto = m1.height() + 2 + m2.height();
    const qreal y = franja.center().y() - alto / 2;
    p.setFont(f1);
    p.setPen(tema.oscuro() ? QColor(colores::ambar).lighter(150)
                           : QColor(colores::ambar).darker(115));
    p.drawText(QRectF(x, y, ancho, m1.height()), Qt::AlignLeft | Qt::AlignVCenter,
               m1.elidedText(textos_.titulo, Qt::ElideRight, ancho));
    p.setFont(f2);
    p.setPen(conOpacidad(tema.colores().onSurface, 0.75));
    p.drawText(QRectF(x, y + m1.height() + 2, ancho, m2.height()), Qt::AlignLeft | Qt::AlignVCenter,
               m2.elidedText(textos_.nombres, Qt::ElideRight, ancho));
}

}  // namespace qx
