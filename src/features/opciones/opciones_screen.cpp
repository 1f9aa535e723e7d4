#include "features/opciones/opciones_screen.h"

#include "shared/widgets/iconos.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qx {

namespace {

// The cards' symbols on the shared 24 × 24 grid, in the order of the cards.
void pintarTienda(QPainter &p) {
    p.drawLine(QPointF(4, 10), QPointF(4, 21));
    p.drawLine(QPointF(20, 10), QPointF(20, 21));
    p.drawLine(QPointF(3, 21), QPointF(21, 21));
    p.drawPolyline(QPolygonF() << QPointF(2.5, 8) << QPointF(5, 3) << QPointF(19, 3)
                               << QPointF(21.5, 8));
    p.drawArc(QRectF(2.5, 5.5, 6.5, 5), 180 * 16, 180 * 16);
    p.drawArc(QRectF(8.75, 5.5, 6.5, 5), 180 * 16, 180 * 16);
    p.drawArc(QRectF(15, 5.5, 6.5, 5), 180 * 16, 180 * 16);
    p.drawRect(QRectF(10, 14, 4, 7));
}

void pintarDeslizadores(QPainter &p) {
    const qreal ys[3] = {6, 12, 18};
    const qreal xs[3] = {8, 16, 11};
    for (int i = 0; i < 3; ++i) {
        p.drawLine(QPointF(3, ys[i]), QPointF(21, ys[i]));
        p.setBrush(p.pen().color());
        p.drawEllipse(QPointF(xs[i], ys[i]), 2.2, 2.2);
        p.setBrush(Qt::NoBrush);
    }
}

void pintarPersonaEngranaje(QPainter &p) {
    p.drawEllipse(QPointF(9, 7), 3.5, 3.5);
    p.drawArc(QRectF(2, 13, 14, 14), 20 * 16, 140 * 16);
    p.drawEllipse(QPointF(18, 17), 2.2, 2.2);
    for (int i = 0; i < 6; ++i) {
        const qreal a = i * M_PI / 3;
        p.drawLine(QPointF(18 + 3.2 * std::cos(a), 17 + 3.2 * std::sin(a)),
                   QPointF(18 + 4.4 * std::cos(a), 17 + 4.4 * std::sin(a)));
    }
}

void pintarArchivoSubida(QPainter &p) {
    p.drawPolygon(QPolygonF() << QPointF(5, 2.5) << QPointF(14, 2.5) << QPointF(19, 7.5)
                              << QPointF(19, 21.5) << QPointF(5, 21.5));
    p.drawPolyline(QPolygonF() << QPointF(14, 2.5) << QPointF(14, 7.5) << QPointF(19, 7.5));
    p.drawLine(QPointF(12, 18), QPointF(12, 11));
    p.drawPolyline(QPolygonF() << QPointF(9, 14) << QPointF(12, 11) << QPointF(15, 14));
}

void pintarImpresora(QPainter &p) {
    p.drawRect(QRectF(6.5, 3, 11, 5));
    p.drawRoundedRect(QRectF(3, 8, 18, 9), 2, 2);
    p.drawRect(QRectF(6.5, 13.5, 11, 7.5));
    p.drawLine(QPointF(9, 17), QPointF(15, 17));
}

void pintarLista(QPainter &p) {
    for (int i = 0; i < 3; ++i) {
        const qreal y = 6 + i * 6;
        p.drawLine(QPointF(9, y), QPointF(21, y));
    }
    QFont f = p.font();
    f.setPixelSize(6);
    f.setBold(true);
    p.setFont(f);
    for (int i = 0; i < 3; ++i)
        p.drawText(QRectF(1.5, 3 + i * 6, 6, 6), Qt::AlignCenter, QString::number(i + 1));
}

void pintarDispositivos(QPainter &p) {
    p.drawRoundedRect(QRectF(2, 4, 14, 10), 1.5, 1.5);
    p.drawLine(QPointF(6, 17), QPointF(12, 17));
    p.drawLine(QPointF(9, 14), QPointF(9, 17));
    p.drawRoundedRect(QRectF(15, 9, 7, 12), 1.5, 1.5);
    p.drawLine(QPointF(17.5, 18.5), QPointF(19.5, 18.5));
}

void pintarPaleta(QPainter &p) {
    QPainterPath c;
    c.moveTo(12, 3);
    c.cubicTo(5, 3, 2.5, 8, 2.5, 12);
    c.cubicTo(2.5, 17.5, 7, 21, 12, 21);
    c.cubicTo(14, 21, 14.5, 19, 13.5, 17.5);
    c.cubicTo(12.5, 16, 13.5, 14.5, 15.5, 14.5);
    c.lineTo(18, 14.5);
    c.cubicTo(20.5, 14.5, 21.5, 12.5, 21.5, 11);
    c.cubicTo(21.5, 6, 17, 3, 12, 3);
    p.drawPath(c);
    p.setBrush(p.pen().color());
    for (const QPointF &m :
         {QPointF(7.5, 10), QPointF(10.5, 6.5), QPointF(15, 6.5), QPointF(7.5, 15)})
        p.drawEllipse(m, 1.2, 1.2);
}

QIcon iconoDestino(int i, const QColor &color) {
    using Pintor = void (*)(QPainter &);
    static const Pintor pintores[] = {
        pintarTienda,    pintarDeslizadores, pintarPersonaEngranaje, pintarArchivoSubida,
        pintarImpresora, pintarLista,        pintarDispositivos,     pintarPaleta};
    const Pintor pintor = pintores[i];
    return iconoDibujado(
        [pintor](QPainter &p, const QRectF &r, const QColor &c) {
            p.save();
            prepararRejilla(p, r, c, 1.8);
            pintor(p);
            p.restore();
        },
        color);
}

QList<MenuCard> tarjetas(AppRouter &router) {
    QList<MenuCard> lista;
    const auto &destinos = OpcionesScreen::destinos();
    for (size_t i = 0; i < destinos.size(); ++i) {
        const auto &d = destinos[i];
        const QColor color = QColor::fromRgba(d.color);
        const QString ruta = QString::fromLatin1(d.ruta);
        lista << MenuCard{QString::fromUtf8(d.titulo), QString::fromUtf8(d.subtitulo),
                          iconoDestino(int(i), color), color,
                          [&router, ruta] { router.push(ruta); }};
    }
    return lista;
}

}  // namespace

const std::vector<OpcionesScreen::Destino> &OpcionesScreen::destinos() {
    static const std::vector<Destino> lista{
        {"Mi negocio", "Nombre · logo · datos fiscales", 0xFFE8533A, "/opciones/negocio"},
        {"Módulos", "Activar · desactivar funciones", 0xFF7864C8, "/opciones/modulos"},
        {"Usuarios", "Empleados · roles · accesos", 0xFF1A916E, "/opciones/usuarios"},
        {"Importador", "Excel · clientes · productos", 0xFFB07D04, "/opciones/importador"},
        {"Impresoras", "Local · Remota · Publicar · Probar", 0xFF1A916E, "/opciones/impresora"},
        {"Series y Cobros", "Numeración · formas de pago", 0xFF7864C8, "/opciones/series"},
        {"Dispositivos", "TPV · comanderos · equipos registrados", 0xFF1A916E,
         "/opciones/dispositivos"},
        {"Diseño", "Color de facturas y documentos", 0xFF7864C8, "/opciones/diseno"},
    };
    return lista;
}

OpcionesScreen::OpcionesScreen(ContextoApp &app, QWidget *parent)
    : MenuScreen(QStringLiteral("Opciones"), tarjetas(app.router), QStringLiteral("/"), parent) {
    setObjectName(QStringLiteral("OpcionesScreen"));
    AppRouter &router = app.router;
    setPuedeVolver([&router] { return router.canPop(); });
    connect(this, &MenuScreen::volverAtras, &router, [&router] { router.pop(); });
    connect(this, &MenuScreen::navegar, &router,
            [&router](const QString &ruta) { router.go(ruta); });
}

}  // namespace qx
