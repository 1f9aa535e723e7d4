#include "features/home/alertas_stock_banner.h"

#include "core/platform/fuentes.h"
#include "core/util/categorias_log.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QDebug>
#include <QPainter>

namespace qx {

namespace {

const QColor kAmbar(0xB07D04);
constexpr int kAltoVacio = 8;
constexpr int kAltoFranja = 62;
constexpr int kMargenV = 10;  // around the strip, inside the banner

}  // namespace

TextosAlertaStock textosAlertaStock(const std::vector<Producto> &bajoMinimo) {
    TextosAlertaStock t;
    const int n = int(bajoMinimo.size());
    if (n == 0) return t;
    t.titulo = n == 1 ? QStringLiteral("1 producto bajo el mínimo de stock")
                      : QString::number(n) + QStringLiteral(" productos bajo el mínimo de stock");
    QStringList nombres;
    if (n <= 3) {
        for (const auto &p : bajoMinimo) nombres << QString::fromStdString(p.nombre);
        t.nombres = nombres.join(QStringLiteral(", "));
    } else {
        nombres << QString::fromStdString(bajoMinimo[0].nombre)
                << QString::fromStdString(bajoMinimo[1].nombre);
        t.nombres = nombres.join(QStringLiteral(", ")) + QStringLiteral(" y ") +
                    QString::number(n - 2) + QStringLiteral(" más");
    }
    return t;
}

AlertasStockBanner::AlertasStockBanner(ContextoApp &app, QWidget *parent)
    : QAbstractButton(parent), app_(app) {
    setObjectName(QStringLiteral("alertasStock"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!productos_.empty()) app_.router.push(QStringLiteral("/gestion/stock"));
    });
    empresaSub_ = app_.sesion.empresaId.addNotifier([this] { escucharEmpresa(); });
    escucharEmpresa();
    mostrar({});
}

void AlertasStockBanner::escucharEmpresa() {
    flujo_.reset();
    mostrar({});
    const std::string empresa = app_.sesion.empresaId.value();
    if (empresa.empty()) return;
    ProductoRepository repo = app_.repositorios.productos(empresa);
    ProductoRepository::Filtro todos;
    todos.tipo = std::string("todos");
    flujo_ = repo.streamProductos(todos);
    // A stream error keeps the last list shown.
    flujo_->escuchar(
        this,
        [this](const std::vector<Producto> &lista) {
            mostrar(soloStockBajo(ordenarPorStock(lista)));
        },
        [](const std::string &error) {
            qCWarning(lcStock).noquote() << "lista de productos:" << error.c_str();
        });
}

void AlertasStockBanner::mostrar(std::vector<Producto> bajoMinimo) {
    productos_ = std::move(bajoMinimo);
    textos_ = textosAlertaStock(productos_);
    const bool hay = !productos_.empty();
    setCursor(hay ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(hay ? Qt::TabFocus : Qt::NoFocus);
    setText(textos_.titulo);
    setFixedHeight(sizeHint().height());
    updateGeometry();
    update();
}

QSize AlertasStockBanner::sizeHint() const {
    return QSize(400, productos_.empty() ? kAltoVacio : kAltoFranja + 2 * kMargenV);
}

void AlertasStockBanner::paintEvent(QPaintEvent *) {
    if (productos_.empty()) return;
    const QXTheme &tema = QXTheme::de(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF franja = QRectF(rect()).adjusted(20, kMargenV, -20, -kMargenV);
    p.setPen(QPen(conOpacidad(kAmbar, underMouse() ? 0.8 : 0.55), 1.5));
    p.setBrush(conOpacidad(kAmbar, isDown() ? 0.22 : (tema.oscuro() ? 0.18 : 0.12)));
    p.drawRoundedRect(franja.adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);

    const qreal icono = 26;
    pintarIcono(p, Icono::AvisoTriangulo,
                QRectF(franja.left() + 16, franja.center().y() - icono / 2, icono, icono), kAmbar);
    pintarIcono(p, Icono::Chevron,
                QRectF(franja.right() - 16 - 20, franja.center().y() - 10, 20, 20), kAmbar);

    const qreal x = franja.left() + 16 + icono + 14;
    const qreal ancho = franja.right() - 16 - 20 - 12 - x;
    const QFont f1 = fuenteTexto(14, 700);
    const QFont f2 = fuenteTexto(12.5, 400);
    const QFontMetricsF m1(f1), m2(f2);
    const qreal alto = m1.height() + 2 + m2.height();
    const qreal y = franja.center().y() - alto / 2;
    p.setFont(f1);
    p.setPen(tema.oscuro() ? kAmbar.lighter(150) : kAmbar.darker(115));
    p.drawText(QRectF(x, y, ancho, m1.height()), Qt::AlignLeft | Qt::AlignVCenter,
               m1.elidedText(textos_.titulo, Qt::ElideRight, ancho));
    p.setFont(f2);
    p.setPen(conOpacidad(tema.colores().onSurface, 0.75));
    p.drawText(QRectF(x, y + m1.height() + 2, ancho, m2.height()), Qt::AlignLeft | Qt::AlignVCenter,
               m2.elidedText(textos_.nombres, Qt::ElideRight, ancho));
}

}  // namespace qx
