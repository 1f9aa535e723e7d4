#pragma once
// The gallery's shared steps: the look a run of pictures is taken in, where each picture
// is saved, and a dialog drawn over the window background as it shows over the program.

#include "shared/widgets/qx_theme.h"
#include "support/soporte.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace qxtest {

// The suffix of the pictures taken in the light or the dark look.
inline QString sufijoTema(bool oscuro) {
    return oscuro ? QStringLiteral("_oscuro") : QStringLiteral("_claro");
}

// Applies the light or the dark look; the suffix of the pictures taken in it.
inline QString aplicarTema(bool oscuro) {
    qx::QXTheme::segun(oscuro).aplicar();
    return sufijoTema(oscuro);
}

// Saves `img` as `nombre`.png in the gallery folder; false when the picture is empty or
// could not be written.
inline bool guardarEnGaleria(const QImage &img, const QString &nombre) {
    return !img.isNull() &&
           img.save(QDir(carpetaGaleria()).filePath(nombre + QStringLiteral(".png")));
}

// The same, named after the look it was taken in (`nombre`_claro.png, `nombre`_oscuro.png).
inline bool guardarEnGaleria(const QImage &img, const QString &nombre, bool oscuro) {
    return guardarEnGaleria(img, nombre + sufijoTema(oscuro));
}

// A dialog's picture over `fondo` with a 24 px margin all round, composed in `formato`
// (its soft edges and shadows blend a little differently in each).
inline QImage sobreFondo(const QImage &hoja, const QColor &fondo,
                         QImage::Format formato = QImage::Format_ARGB32_Premultiplied) {
    QImage img(hoja.size() + QSize(48, 48), formato);
    img.fill(fondo);
    QPainter p(&img);
    p.drawImage(24, 24, hoja);
    p.end();
    return img;
}

}  // namespace qxtest
