#pragma once
// Photos of the backend's storage on screen: the one loader (through a picture store,
// which checks the address, caps size and time, and keeps what it read) and the square
// tile that shows one photo cropped to fill, a quiet box while it loads and the
// broken-picture mark only when the photo cannot be had.

#include "shared/printing/fuente_logos.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace qx {

// Reads the picture at `direccion` through `fuente` and hands it to `poner` while
// `destino` lives: a null image when it cannot be had (no store, an address the store
// does not take, a failed or too large read, not a picture).
void cargarFoto(std::shared_ptr<FuenteLogos> fuente, QString direccion, QObject *destino,
                std::function<void(const QImage &)> poner);

class MiniaturaFoto : public QWidget {
    Q_OBJECT
public:
    // A `lado` × `lado` tile with corners rounded by `radio`; starts loading at once.
    // Its state is also the property "estadoFoto": "cargando", "cargada" or "rota".
    MiniaturaFoto(std::shared_ptr<FuenteLogos> fuente, const QString &direccion, int lado,
                  int radio, QWidget *padre);

    // The box and mark colours while loading and when broken (the theme's by default).
    void fijarTonos(const QColor &caja, const QColor &marca);
    const QPixmap &foto() const { return foto_; }

Q_SIGNALS:
    // A tap on a loaded photo.
    void pulsada();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void poner(const QImage &imagen);

    int radio_;
    bool cargada_ = false;
    QPixmap foto_;
    QPixmap lleno_;  // the photo scaled to cover the tile
    QColor caja_, marca_;
};

}  // namespace qx
