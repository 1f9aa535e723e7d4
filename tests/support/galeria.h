#pragma once
// The gallery's shared steps: the look a run of pictures is taken in, where each picture
// is saved, and a dialog drawn over the window background as it shows over the program.

#include "shared/widgets/qx_theme.h"
#include "support/soporte.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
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

// A PDF as the gallery shows its pages: each on white paper with a 20 px grey margin all
// round, as a viewer shows it.
class PdfGaleria {
public:
    explicit PdfGaleria(const QByteArray &pdf) {
        buffer_.setData(pdf);
        buffer_.open(QIODevice::ReadOnly);
        doc_.load(&buffer_);
    }
    int paginas() const { return doc_.pageCount(); }
    // Page `n` (negative: from the end) at `escala` pixels a point; an empty picture when
    // there is no such page.
    QImage pagina(int n, double escala) {
        if (n < 0) n += doc_.pageCount();
        if (n < 0 || n >= doc_.pageCount()) return {};
        const QSize px = (doc_.pagePointSize(n) * escala).toSize();
        const QImage hoja = doc_.render(n, px);  // transparent where nothing is printed
        QImage img(px + QSize(40, 40), QImage::Format_RGB32);
        img.fill(QColor(0xE0, 0xE0, 0xE0));
        QPainter p(&img);
        p.fillRect(QRect(QPoint(20, 20), px), Qt::white);
        p.drawImage(20, 20, hoja);
        p.end();
        return img;
    }

private:
    QBuffer buffer_;
    QPdfDocument doc_;
};

}  // namespace qxtest
