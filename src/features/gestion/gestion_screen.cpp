#include "features/gestion/gestion_screen.h"

#include "shared/widgets/iconos.h"

#include <QPainter>
#include <QPixmap>

#include <functional>

namespace qx {

namespace {

enum class Dibujo { Categorias, Inventario, NotaLapiz };

// The three symbols the shared icon set lacks, drawn on the same 24 × 24 grid.
void pintar(QPainter &p, Dibujo d, const QRectF &r, const QColor &color) {
    p.save();
    prepararRejilla(p, r, color, 1.8);
    switch (d) {
    case Dibujo::Categorias: {  // a triangle, a circle and two squares
        QPolygonF tri;
        tri << QPointF(7, 3) << QPointF(11.5, 10.5) << QPointF(2.5, 10.5);
        p.drawPolygon(tri);
        p.drawEllipse(QPointF(17, 7), 4, 4);
        p.drawRoundedRect(QRectF(3, 14, 7.5, 7.5), 1, 1);
        p.drawRoundedRect(QRectF(13.5, 14, 7.5, 7.5), 1, 1);
        break;
    }
    case Dibujo::Inventario:  // three stacked boxes
        p.drawRect(QRectF(3, 13, 8, 8));
        p.drawRect(QRectF(13, 13, 8, 8));
        p.drawRect(QRectF(8, 4, 8, 8));
        p.drawLine(QPointF(6, 13), QPointF(8, 13));
        p.drawLine(QPointF(11, 4), QPointF(13, 4));
        break;
    case Dibujo::NotaLapiz: {  // a sheet with lines and a pen across it
        p.drawRoundedRect(QRectF(3, 3, 13, 18), 1.5, 1.5);
        p.drawLine(QPointF(6, 8), QPointF(13, 8));
        p.drawLine(QPointF(6, 12), QPointF(11, 12));
        QPolygonF lapiz;
        lapiz << QPointF(20.5, 9.5) << QPointF(22, 11) << QPointF(14, 19) << QPointF(12, 19.5)
              << QPointF(12.5, 17.5);
        p.setBrush(color);
        p.drawPolygon(lapiz);
        break;
    }
    }
    p.restore();
}

QIcon dibujado(Dibujo d, const QColor &color) {
    return iconoDibujado([d](QPainter &p, const QRectF &r, const QColor &c) { pintar(p, d, r, c); },
                         color);
}

QIcon iconoDestino(int i, const QColor &color) {
    switch (i) {
    case 0:
        return icono(Icono::Personas, color);
    case 1:
        return icono(Icono::Caja, color);
    case 2:
        return dibujado(Dibujo::Categorias, color);
    case 3:
        return dibujado(Dibujo::Inventario, color);
    default:
        return dibujado(Dibujo::NotaLapiz, color);
    }
}

QList<MenuCard> tarjetas(AppRouter &router) {
    QList<MenuCard> lista;
    const auto &destinos = GestionScreen::destinos();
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

const std::vector<GestionScreen::Destino> &GestionScreen::destinos() {
    static const std::vector<Destino> lista{
        {"Clientes", "Fichas · historial · buscar", 0xFF1A916E, "/clientes/lista"},
        {"Productos", "Catálogo completo · buscar", 0xFFB07D04, "/productos/catalogo"},
        {"Familias", "Categorías · grupos", 0xFF7864C8, "/productos/familias"},
        {"Stock", "Inventario · alertas · reposición", 0xFF059669, "/productos/stock"},
        {"Editor de precios", "Actualización rápida · masiva", 0xFFD97706,
         "/productos/editor-rapido"},
    };
    return lista;
}

GestionScreen::GestionScreen(ContextoApp &app, QWidget *parent)
    : MenuScreen(QStringLiteral("Productos/Clientes"), tarjetas(app.router), QStringLiteral("/"),
                 parent) {
    setObjectName(QStringLiteral("GestionScreen"));
    AppRouter &router = app.router;
    setPuedeVolver([&router] { return router.canPop(); });
    connect(this, &MenuScreen::volverAtras, &router, [&router] { router.pop(); });
    connect(this, &MenuScreen::navegar, &router,
            [&router](const QString &ruta) { router.go(ruta); });
}

}  // namespace qx
