#include "shared/printing/maquetacion.h"

#include "core/platform/fuentes.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>

#include <qrencode.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <stdexcept>

namespace qx::impresion {

namespace {

// Texts are measured against a 72 dpi PDF device: one pixel is one point, as on the page.
const QPaintDevice &dispositivoMedida() {
    static QBuffer nulo;
    static QPdfWriter escritor(&nulo);
    static const bool listo = [] {
        escritor.setResolution(72);
        return true;
    }();
    (void)listo;
    return escritor;
}

// The painter's unit is one point whatever the device; a font's point size is turned
// into device pixels by the device's resolution, so it is scaled back here.
void usarFuente(QPainter &pintor, const Estilo &estilo) {
    const int dpi = pintor.device() ? pintor.device()->logicalDpiY() : 72;
    if (dpi == 72) {
        pintor.setFont(estilo.fuente);
    } else {
        QFont f = estilo.fuente;
        f.setPointSizeF(estilo.fuente.pointSizeF() * 72.0 / dpi);
        pintor.setFont(f);
    }
    if (pintor.pen().color() != estilo.color) pintor.setPen(estilo.color);
}

double xAlineado(const QRectF &area, double ancho, Alineacion a) {
    switch (a) {
    case Alineacion::Izquierda:
        return area.left();
    case Alineacion::Centro:
        return area.left() + (area.width() - ancho) / 2;
    case Alineacion::Derecha:
        return area.right() - ancho;
    }
    return area.left();
}

// Text broken into lines that fit a width.
struct Renglones {
    std::vector<QString> lineas;
    std::vector<double> anchos;
    double altoLinea = 0;
    double ascenso = 0;

    double alto() const { return altoLinea * double(lineas.size()); }

    void medir(const QString &texto, const QFont &fuente, double ancho) {
        lineas.clear();
        anchos.clear();
        const QFontMetricsF fm(fuente, &dispositivoMedida());
        altoLinea = fm.height();
        ascenso = fm.ascent();
        if (texto.isEmpty()) return;
        auto anadir = [&](const QString &l) {
            lineas.push_back(l);
            anchos.push_back(fm.horizontalAdvance(l));
        };
        for (const QString &parrafo : texto.split(QLatin1Char('\n'))) {
            const double entero = fm.horizontalAdvance(parrafo);
            if (entero <= ancho) {  // the usual case: the whole paragraph fits
                lineas.push_back(parrafo);
                anchos.push_back(entero);
                continue;
            }
            QString actual;
            for (const QString &palabra : parrafo.split(QLatin1Char(' '))) {
                const QString prueba =
                    actual.isEmpty() ? palabra : actual + QLatin1Char(' ') + palabra;
                if (fm.horizontalAdvance(prueba) <= ancho) {
                    actual = prueba;
                    continue;
                }
                if (!actual.isEmpty()) anadir(actual);
                actual = palabra;
                // A word wider than the whole width is broken where it no longer fits.
                while (fm.horizontalAdvance(actual) > ancho && actual.size() > 1) {
                    qsizetype n = actual.size() - 1;
                    while (n > 1 && fm.horizontalAdvance(actual.left(n)) > ancho) --n;
                    anadir(actual.left(n));
                    actual = actual.mid(n);
                }
            }
            anadir(actual);
        }
    }

    void pintar(QPainter &pintor, const Estilo &estilo, const QRectF &area, Alineacion a,
                double y) const {
        usarFuente(pintor, estilo);
        for (size_t i = 0; i < lineas.size(); ++i) {
            const double base = y + double(i) * altoLinea + ascenso;
            pintor.drawText(QPointF(xAlineado(area, anchos[i], a), base), lineas[i]);
        }
    }
};

class Hueco final : public Bloque {
public:
    explicit Hueco(double alto) : alto_(alto) {}
    double medir(double) override { return alto_; }
    void pintar(QPainter &, const QRectF &) const override {}

private:
    double alto_;
};

class Regla final : public Bloque {
public:
    Regla(QColor color, double franja, double grosor)
        : color_(color), franja_(franja), grosor_(grosor) {}
    double medir(double) override { return franja_; }
    void pintar(QPainter &pintor, const QRectF &area) const override {
        const double medio = area.top() + franja_ / 2;
        pintor.fillRect(QRectF(area.left(), medio - grosor_ / 2, area.width(), grosor_), color_);
    }

private:
    QColor color_;
    double franja_, grosor_;
};

class Texto final : public Bloque {
public:
    Texto(QString texto, Estilo estilo, Alineacion a)
        : texto_(std::move(texto)), estilo_(std::move(estilo)), a_(a) {}
    double medir(double ancho) override {
        r_.medir(texto_, estilo_.fuente, ancho);
        return r_.alto();
    }
    void pintar(QPainter &pintor, const QRectF &area) const override {
        r_.pintar(pintor, estilo_, area, a_, area.top());
    }

private:
    QString texto_;
    Estilo estilo_;
    Alineacion a_;
    Renglones r_;
};

class Fila final : public Bloque {
public:
    explicit Fila(std::vector<Celda> celdas)
        : celdas_(std::move(celdas)), renglones_(celdas_.size()) {}
    double medir(double ancho) override {
        const double pesos =
            std::accumulate(celdas_.begin(), celdas_.end(), 0.0,
                            [](double s, const Celda &c) { return s + std::max(0.0, c.peso); });
        anchos_.assign(celdas_.size(), 0);
        alto_ = 0;
        for (size_t i = 0; i < celdas_.size(); ++i) {
            anchos_[i] = pesos > 0 ? ancho * std::max(0.0, celdas_[i].peso) / pesos : 0;
            renglones_[i].medir(celdas_[i].texto, celdas_[i].estilo.fuente, anchos_[i]);
            alto_ = std::max(alto_, renglones_[i].alto());
        }
        return alto_;
    }
    void pintar(QPainter &pintor, const QRectF &area) const override {
        double x = area.left();
        for (size_t i = 0; i < celdas_.size(); ++i) {
            const QRectF celda(x, area.top(), anchos_[i], area.height());
            const double y = area.top() + (area.height() - renglones_[i].alto()) / 2;
            renglones_[i].pintar(pintor, celdas_[i].estilo, celda, celdas_[i].alineacion, y);
            x += anchos_[i];
        }
    }

private:
    std::vector<Celda> celdas_;
    std::vector<Renglones> renglones_;
    std::vector<double> anchos_;
    double alto_ = 0;
};

class Caja final : public Bloque {
public:
    Caja(Recuadro r, std::unique_ptr<Columna> contenido)
        : r_(std::move(r)), contenido_(std::move(contenido)) {}
    double medir(double ancho) override {
        const double interior = ancho - 2 * r_.borde - r_.interior.left() - r_.interior.right();
        altoContenido_ = contenido_ ? contenido_->medir(std::max(0.0, interior)) : 0;
        return 2 * r_.borde + r_.interior.top() + r_.interior.bottom() + altoContenido_;
    }
    void pintar(QPainter &pintor, const QRectF &area) const override {
        const double b = r_.borde;
        const QRectF dentro = area.adjusted(b / 2, b / 2, -b / 2, -b / 2);
        if (r_.fondo.alpha() > 0) pintor.fillRect(area.adjusted(b, b, -b, -b), r_.fondo);
        if (b > 0) {
            pintor.setPen(QPen(r_.colorBorde, b, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            pintor.setBrush(Qt::NoBrush);
            pintor.drawRect(dentro);
        }
        if (contenido_)
            contenido_->pintar(
                pintor,
                QRectF(area.left() + b + r_.interior.left(), area.top() + b + r_.interior.top(),
                       area.width() - 2 * b - r_.interior.left() - r_.interior.right(),
                       altoContenido_));
    }

private:
    Recuadro r_;
    std::unique_ptr<Columna> contenido_;
    double altoContenido_ = 0;
};

class Imagen final : public Bloque {
public:
    Imagen(QImage img, double ancho, Alineacion a) : ancho_(ancho), a_(a) {
        // Kept at about 8 pixels per point at most: enough for any receipt printer,
        // and a large logo does not swell every document.
        const int maximo = std::max(1, int(ancho * 8));
        img_ = img.width() > maximo ? img.scaledToWidth(maximo, Qt::SmoothTransformation)
                                    : std::move(img);
    }
    double medir(double ancho) override {
        usado_ = std::min(ancho_, ancho);
        return img_.isNull() || img_.width() == 0 ? 0 : usado_ * img_.height() / img_.width();
    }
    void pintar(QPainter &pintor, const QRectF &area) const override {
        if (img_.isNull()) return;
        pintor.save();
        pintor.setRenderHint(QPainter::SmoothPixmapTransform);
        pintor.drawImage(QRectF(xAlineado(area, usado_, a_), area.top(), usado_, area.height()),
                         img_);
        pintor.restore();
    }

private:
    QImage img_;
    double ancho_;
    double usado_ = 0;
    Alineacion a_;
};

class Qr final : public Bloque {
public:
    Qr(const QString &texto, double lado, Alineacion a)
        : modulos_(modulosQr(texto.toUtf8())), lado_(lado), a_(a) {}
    double medir(double ancho) override {
        usado_ = std::min(lado_, ancho);
        return usado_;
    }
    void pintar(QPainter &pintor, const QRectF &area) const override {
        const int n = int(modulos_.size());
        const double x0 = xAlineado(area, usado_, a_);
        // One pixel per module, scaled up without smoothing: the page holds a 1-bit image
        // that every viewer and printer draws with sharp module edges and no seams.
        QImage img(n, n, QImage::Format_Mono);
        img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        img.fill(0);
        for (size_t f = 0; f < modulos_.size(); ++f)
            for (size_t c = 0; c < modulos_[f].size(); ++c)
                if (modulos_[f][c]) img.setPixel(int(c), int(f), 1);
        pintor.save();
        pintor.setRenderHint(QPainter::SmoothPixmapTransform, false);
        pintor.setRenderHint(QPainter::Antialiasing, false);
        pintor.drawImage(QRectF(x0, area.top(), usado_, usado_), img);
        pintor.restore();
    }

private:
    std::vector<std::vector<bool>> modulos_;
    double lado_;
    double usado_ = 0;
    Alineacion a_;
};

}  // namespace

QFont fuenteImpresa(const QString &familia, double puntos, int peso) {
    static std::set<std::pair<QString, int>> comprobadas;
    QFont f(familia);
    f.setPointSizeF(puntos);
    f.setWeight(static_cast<QFont::Weight>(peso));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    if (!comprobadas.count({familia, peso})) {
        // The family must be one of the bundled files, in exactly that weight: no other
        // typeface and no synthesised bold.
        bool hay = registrarFuentes().contains(familia);
        bool conPeso = false;
        if (hay)
            for (const QString &estilo : QFontDatabase::styles(familia))
                if (QFontDatabase::weight(familia, estilo) == peso &&
                    !QFontDatabase::italic(familia, estilo))
                    conPeso = true;
        const QRawFont raw = QRawFont::fromFont(f);
        if (!hay || !conPeso || !raw.isValid() || raw.familyName() != familia)
            throw std::runtime_error(QStringLiteral("No se encuentra la fuente %1 de peso %2")
                                         .arg(familia)
                                         .arg(peso)
                                         .toStdString());
        comprobadas.insert({familia, peso});
    }
    return f;
}

BloquePtr hueco(double alto) { return std::make_unique<Hueco>(alto); }
BloquePtr regla(QColor color, double franja, double grosor) {
    return std::make_unique<Regla>(color, franja, grosor);
}
BloquePtr texto(QString t, Estilo estilo, Alineacion a) {
    return std::make_unique<Texto>(std::move(t), std::move(estilo), a);
}
BloquePtr fila(std::vector<Celda> celdas) { return std::make_unique<Fila>(std::move(celdas)); }
BloquePtr caja(Recuadro r, std::unique_ptr<Columna> contenido) {
    return std::make_unique<Caja>(std::move(r), std::move(contenido));
}
BloquePtr imagen(QImage img, double ancho, Alineacion a) {
    return std::make_unique<Imagen>(std::move(img), ancho, a);
}
BloquePtr qr(const QString &t, double lado, Alineacion a) {
    return std::make_unique<Qr>(t, lado, a);
}

std::vector<std::vector<bool>> modulosQr(const QByteArray &datos) {
    QRcode *codigo = QRcode_encodeData(int(datos.size()),
                                       reinterpret_cast<const unsigned char *>(datos.constData()),
                                       0, QR_ECLEVEL_M);
    if (!codigo) throw std::runtime_error("No se pudo generar el código QR");
    std::vector<std::vector<bool>> m(size_t(codigo->width),
                                     std::vector<bool>(size_t(codigo->width)));
    for (int f = 0; f < codigo->width; ++f)
        for (int c = 0; c < codigo->width; ++c)
            m[size_t(f)][size_t(c)] = codigo->data[f * codigo->width + c] & 1;
    QRcode_free(codigo);
    return m;
}

double Columna::medir(double ancho) {
    altos_.clear();
    double total = arriba_ + abajo_;
    for (auto &h : hijos_) {
        altos_.push_back(h->medir(ancho));
        total += altos_.back();
    }
    return total;
}

void Columna::pintar(QPainter &pintor, const QRectF &area) const {
    double y = area.top() + arriba_;
    for (size_t i = 0; i < hijos_.size(); ++i) {
        hijos_[i]->pintar(pintor, QRectF(area.left(), y, area.width(), altos_[i]));
        y += altos_[i];
    }
}

std::vector<Pagina> PoliticaRollo::paginar(const std::vector<double> &altos) const {
    const double contenido = std::accumulate(altos.begin(), altos.end(), 0.0);
    Pagina p;
    p.tamano = QSizeF(kAncho, contenido + 2 * kMargenVertical);
    p.contenido = QRectF(lateral_, kMargenVertical, anchoContenido(), contenido);
    p.desde = 0;
    p.hasta = int(altos.size());
    return {p};
}

Maqueta::Maqueta(std::vector<BloquePtr> cuerpo, std::shared_ptr<const PoliticaPagina> politica)
    : cuerpo_(std::move(cuerpo)), politica_(std::move(politica)) {
    const double ancho = politica_->anchoContenido();
    altos_.reserve(cuerpo_.size());
    for (auto &b : cuerpo_) altos_.push_back(b->medir(ancho));
    paginas_ = politica_->paginar(altos_);
}

void Maqueta::pintarPagina(QPainter &pintor, int pagina) const {
    const Pagina &p = paginas_.at(size_t(pagina));
    double y = p.contenido.top();
    for (int i = p.desde; i < p.hasta; ++i) {
        cuerpo_[size_t(i)]->pintar(
            pintor, QRectF(p.contenido.left(), y, p.contenido.width(), altos_[size_t(i)]));
        y += altos_[size_t(i)];
    }
    politica_->decorar(pintor, p, pagina + 1, paginas());
}

QByteArray Maqueta::pdf(const QString &titulo) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter escritor(&buffer);
        escritor.setResolution(72);
        escritor.setCreator(QStringLiteral("Quexal"));
        if (!titulo.isEmpty()) escritor.setTitle(titulo);
        if (!pintarEn(escritor, *this)) throw std::runtime_error("No se pudo generar el PDF");
    }
    return bytes;
}

}  // namespace qx::impresion
