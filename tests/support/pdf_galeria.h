#pragma once
// A PDF as the gallery shows its pages: each on white paper with a 20 px grey margin all
// round, as a viewer shows it. In the gallery's run a PDF that embeds a font the program
// does not ship fails the test.

#include "support/fuentes_cubiertas.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTest>

namespace qxtest {

class PdfGaleria {
public:
    explicit PdfGaleria(const QByteArray &pdf) {
        // A printout in a font the program does not ship drew a character none of its
        // fonts has (the PDF writer fell back to one of the machine's).
        if (qEnvironmentVariableIsSet("QUEXAL_GALERIA_TEXTOS"))
            if (const QStringList ajenas = fuentesAjenasDelPdf(pdf); !ajenas.isEmpty())
                QTest::qFail(qPrintable(QStringLiteral("impreso con fuentes ajenas: ") +
                                        ajenas.join(QStringLiteral(", "))),
                             __FILE__, __LINE__);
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
