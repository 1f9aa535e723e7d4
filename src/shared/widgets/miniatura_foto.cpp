/*
 * Fetches a photo in a coroutine and shows it in a fixed square tile. The constructor starts the
 * load, and its result comes back through poner, which stores the original and a copy scaled to
 * cover the tile, then asks for a repaint. Until then, and after a failure, painting falls back to
 * a plain box.
 */
#include "shared/widgets/miniatura_foto.h"

#include "core/util/tareas.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace qx {

namespace {

// The parameters are taken by value so that they live in the coroutine's frame; the shared pointer
// keeps the store alive during the wait.
QCoro::Task<void> cargarFotoEn(std::shared_ptr<FuenteLogos> fuente, QString direccion,
                               QPointer<QObject> destino,
                               std::function<void(const QImage &)> poner) {
    QImage imagen;
    if (fuente) {
        try {
            imagen = co_await fuente->obtener(direccion);
        } catch (const std::exception &) {
            imagen = QImage();
        }
    }
    // The callback may capture the destination as a bare pointer, as the tile does, so it must not
    // run once that object is gone.
    if (destino) poner(imagen);
}

}  // namespace

void cargarFoto(std::shared_ptr<FuenteLogos> fuente, QString direccion, QObject *destino,
                std::function<void(const QImage &)> poner) {
    sinEsperar(cargarFotoEn(std::move(fuente), std::move(direccion), QPointer<QObject>(destino),
                            std::move(poner)));
}

MiniaturaFoto::MiniaturaFoto(std::shared_ptr<FuenteLogos> fuente, const QString &direccion,
                             int lado, int radio, QWidget *padre)
    : QWidget(padre), radio_(radio) {
    setObjectName(QStringLiteral("miniaturaFoto"));
    setFixedSize(lado, lado);
    setProperty("estadoFoto", QStringLiteral("cargando"));
    const auto &c = QXTheme::actual().colores();
    caja_ = conOpacidad(c.onSurface, 0.06);
    marca_ = conOpacidad(c.onSurface, 0.4);
    cargarFoto(std::move(fuente), direccion, this, [this](const QImage &i) { poner(i); });
}

void MiniaturaFoto::fijarTonos(const QColor &caja, const QColor &marca) {
    caja_ = caja;
    marca_ = marca;
    update();
}

void MiniaturaFoto::poner(const QImage &imagen) {
    cargada_ = true;
    foto_ = QPixmap::fromImage(imagen);
    // Covering keeps the proportions and lets one side overflow: a 400 by 200 photo in a tile of
    // 100 becomes 200 by 100, and paintEvent draws it from x = -50.
    lleno_ = foto_.isNull()
                 ? QPixmap()
                 : foto_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    setProperty("estadoFoto", foto_.isNull() ? QStringLiteral("rota") : QStringLiteral("cargada"));
    setCursor(foto_.isNull() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void MiniaturaFoto::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath forma;
    forma.addRoundedRect(QRectF(rect()), radio_, radio_);
    p.setClipPath(forma);
    if (lleno_.isNull()) {
        p.fillRect(rect(), caja_);
        // A missing picture means failure only after poner has run; before that the box stays
        // unmarked.
        if (cargada_) {
            const qreal m = width() / 3.0;
            pintarIcono(p, Icono::Prohibido, QRectF(m, m, width() - 2 * m, height() - 2 * m),
                        marca_);
        }
        return;
    }
    p.drawPixmap((width() - lleno_.width()) / 2, (height() - lleno_.height()) / 2, lleno_);
}

void MiniaturaFoto::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton && !foto_.isNull() &&
        rect().contains(e->position().toPoint()))
        Q_EMIT pulsada();
    QWidget::mouseReleaseEvent(e);
}

}  // namespace qx
