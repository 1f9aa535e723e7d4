#include "shared/printing/maquetacion.h"

#include "core/platform/fuentes.h"
#include "core/util/oyente_pdf.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QMutex>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>
#include <QThreadStorage>

#include <qrencode.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <stdexcept>
#include <unordered_map>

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

// Measuring texts in a font on the measuring device. Making the metrics resolves the
// font for that device, which costs more than measuring a short text, and a document
// repeats its short texts (states, methods, labels) row after row: the last few fonts
// are kept, each with the widths it has measured.
class Medidor {
public:
    double altoLinea() const { return fm_.height(); }
    double ascenso() const { return fm_.ascent(); }
    double ancho(const QString &texto) {
        if (texto.size() > 40) return fm_.horizontalAdvance(texto);
        if (auto it = anchos_.constFind(texto); it != anchos_.constEnd()) return *it;
        if (anchos_.size() > 4096) anchos_.clear();
        const double a = fm_.horizontalAdvance(texto);
        anchos_.insert(texto, a);
        return a;
    }
    // The width of a one-line text of Latin letters, digits and signs that surely fits
    // `ancho`, told without shaping it (shaping is most of the cost of measuring, and a
    // long report's numbers and dates are each measured once): the sum of its characters'
    // own advances, with room to spare for kerning. Negative when that cannot tell: the
    // text is then measured whole.
    double anchoSiCabe(const QString &texto, double ancho) {
        if (texto.size() > 120) return -1;
        double suma = 0;
        for (const QChar c : texto) {
            const char16_t u = c.unicode();
            if (u < 0x20 || u >= kLatinos) return -1;
            double &a = avances_[u];
            if (a < 0) a = fm_.horizontalAdvance(c);
            suma += a;
        }
        return suma * 1.03 + 1 <= ancho ? suma : -1;
    }

    // The glyphs of a one-line text already drawn once in this font, shaped the second
    // time and kept (their origin on the baseline): a report repeats its short texts
    // (methods, states, sums) row after row, and shaping is most of the cost of drawing
    // one. Null for a text seen for the first time, and for one the font's own glyphs do
    // not make in one run: those are drawn as texts.
    const QGlyphRun *trazo(const QString &texto) {
        if (texto.size() > 40) return nullptr;
        auto it = trazos_.find(texto);
        if (it == trazos_.end()) {
            if (trazos_.size() > 4096) trazos_.clear();
            trazos_.insert(texto, Trazo{});
            return nullptr;
        }
        if (!it->hecho) {
            it->hecho = true;
            QTextLayout l(texto, fuente_, const_cast<QPaintDevice *>(&dispositivoMedida()));
            l.beginLayout();
            QTextLine linea = l.createLine();
            linea.setLineWidth(1e6);
            l.endLayout();
            const QList<QGlyphRun> runs = l.glyphRuns();
            if (runs.size() == 1 && linea.textLength() == texto.size()) {
                it->run = runs.front();
                QList<QPointF> posiciones = it->run.positions();
                for (QPointF &p : posiciones) p.ry() -= linea.ascent();
                it->run.setPositions(posiciones);
                it->valido = true;
            }
        }
        return it->valido ? &it->run : nullptr;
    }

    // Each thread keeps its own: a long report is laid out on a thread of its own while
    // the window measures its texts, and a font's metrics serve only the thread that
    // made them.
    static Medidor &de(const QFont &fuente) {
        std::vector<std::unique_ptr<Medidor>> &cache = delHilo();
        for (auto &m : cache)
            if (m->fuente_ == fuente) return *m;
        if (cache.size() >= 16) cache.erase(cache.begin());
        cache.push_back(std::unique_ptr<Medidor>(new Medidor(fuente)));
        return *cache.back();
    }

private:
    using Cache = std::vector<std::unique_ptr<Medidor>>;
    // A thread's storages are freed when it ends, the last made first, and Qt keeps each
    // thread's font cache in one too: this one is made after the font cache's (measuring
    // once first makes that), so a thread's measures are freed while its fonts still
    // stand.
    static Cache &delHilo() {
        static QThreadStorage<Cache *> *const porHilo = [] {
            QFontMetricsF(QFont(), &dispositivoMedida()).height();
            return new QThreadStorage<Cache *>;
        }();
        if (!porHilo->hasLocalData()) porHilo->setLocalData(new Cache);
        return *porHilo->localData();
    }
    // Basic Latin, Latin-1 and Latin Extended: no combining marks, no other script.
    static constexpr char16_t kLatinos = 0x0300;
    explicit Medidor(const QFont &f) : fuente_(f), fm_(f, &dispositivoMedida()) {
        std::fill(std::begin(avances_), std::end(avances_), -1.0);
    }
    struct Trazo {
        bool hecho = false, valido = false;
        QGlyphRun run;
    };
    QFont fuente_;
    QFontMetricsF fm_;
    QHash<QString, double> anchos_;
    QHash<QString, Trazo> trazos_;
    double avances_[kLatinos];
};

// The painter's unit is one point whatever the device; a font's point size is turned
// into device pixels by the device's resolution, so it is scaled back here.
void usarFuente(QPainter &pintor, const Estilo &estilo) {
    const int dpi = pintor.device() ? pintor.device()->logicalDpiY() : 72;
    if (dpi == 72) {
        // Setting a font resolves it for the device: skipped when it is already the one.
        if (!(pintor.font() == estilo.fuente)) pintor.setFont(estilo.fuente);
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

    // `exacto`: the widths are needed (the text is centred or right-aligned); otherwise a
    // line's width is only used to tell where it breaks.
    void medir(const QString &texto, const QFont &fuente, double ancho, bool exacto) {
        lineas.clear();
        anchos.clear();
        Medidor &fm = Medidor::de(fuente);
        altoLinea = fm.altoLinea();
        ascenso = fm.ascenso();
        if (texto.isEmpty()) return;
        if (!exacto && !texto.contains(QLatin1Char('\n'))) {
            if (const double a = fm.anchoSiCabe(texto, ancho); a >= 0) {
                lineas.push_back(texto);
                anchos.push_back(a);
                return;
            }
        }
        auto anadir = [&](const QString &l) {
            lineas.push_back(l);
            anchos.push_back(fm.ancho(l));
        };
        for (const QString &parrafo : texto.split(QLatin1Char('\n'))) {
            const double entero = fm.ancho(parrafo);
            if (entero <= ancho) {  // the usual case: the whole paragraph fits
                lineas.push_back(parrafo);
                anchos.push_back(entero);
                continue;
            }
            QString actual;
            for (const QString &palabra : parrafo.split(QLatin1Char(' '))) {
                const QString prueba =
                    actual.isEmpty() ? palabra : actual + QLatin1Char(' ') + palabra;
                if (fm.ancho(prueba) <= ancho) {
                    actual = prueba;
                    continue;
                }
                if (!actual.isEmpty()) anadir(actual);
                actual = palabra;
                // A word wider than the whole width is broken where it no longer fits.
                while (fm.ancho(actual) > ancho && actual.size() > 1) {
                    qsizetype n = actual.size() - 1;
                    while (n > 1 && fm.ancho(actual.left(n)) > ancho) --n;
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
        // The glyphs kept are those of the measuring device, a PDF at its resolution: on
        // any other device the texts are drawn as texts.
        Medidor *fm = pintor.paintEngine() && pintor.paintEngine()->type() == QPaintEngine::Pdf &&
                              pintor.font() == estilo.fuente
                          ? &Medidor::de(estilo.fuente)
                          : nullptr;
        for (size_t i = 0; i < lineas.size(); ++i) {
            const QPointF punto(xAlineado(area, anchos[i], a), y + double(i) * altoLinea + ascenso);
            if (const QGlyphRun *run = fm ? fm->trazo(lineas[i]) : nullptr)
                pintor.drawGlyphRun(punto, *run);
            else
                pintor.drawText(punto, lineas[i]);
        }
    }
};

constexpr double kHolguraTrozo = 0.01;  // rounding of measured heights

// Paints child `b`, at `y` (its height `alto`) inside a parent laid out in `area`, as
// far as it lies in the parent's fragment [desde, hasta).
void pintarParte(const Bloque &b, QPainter &pintor, const QRectF &area, double y, double alto,
                 double desde, double hasta) {
    if (y + alto <= desde + kHolguraTrozo || y >= hasta - kHolguraTrozo) return;
    const QRectF rect(area.left(), area.top() + y, area.width(), alto);
    if (y >= desde - kHolguraTrozo && y + alto <= hasta + kHolguraTrozo)
        b.pintar(pintor, rect);
    else
        b.pintarTrozo(pintor, rect, desde - y, hasta - y);
}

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
        r_.medir(texto_, estilo_.fuente, ancho, a_ != Alineacion::Izquierda);
        return r_.alto();
    }
    void pintar(QPainter &pintor, const QRectF &area) const override {
        r_.pintar(pintor, estilo_, area, a_, area.top());
    }
    std::vector<double> cortes() const override {
        std::vector<double> c;
        for (size_t i = 1; i < r_.lineas.size(); ++i) c.push_back(r_.altoLinea * double(i));
        return c;
    }
    void pintarTrozo(QPainter &pintor, const QRectF &area, double desde,
                     double hasta) const override {
        usarFuente(pintor, estilo_);
        for (size_t i = 0; i < r_.lineas.size(); ++i) {
            const double arriba = r_.altoLinea * double(i);
            if (arriba + kHolguraTrozo < desde || arriba + r_.altoLinea > hasta + kHolguraTrozo)
                continue;
            pintor.drawText(
                QPointF(xAlineado(area, r_.anchos[i], a_), area.top() + arriba + r_.ascenso),
                r_.lineas[i]);
        }
    }

private:
    QString texto_;
    Estilo estilo_;
    Alineacion a_;
    Renglones r_;
};

// The widths of parts that are fixed (ancho > 0) or share the rest by weight.
template <typename T>
void repartir(const std::vector<T> &partes, double ancho, std::vector<double> &anchos) {
    double fijo = 0, pesos = 0;
    for (const auto &p : partes) {
        if (p.ancho > 0)
            fijo += p.ancho;
        else
            pesos += std::max(0.0, p.peso);
    }
    const double resto = std::max(0.0, ancho - fijo);
    anchos.assign(partes.size(), 0);
    for (size_t i = 0; i < partes.size(); ++i)
        anchos[i] = partes[i].ancho > 0 ? partes[i].ancho
                    : pesos > 0         ? resto * std::max(0.0, partes[i].peso) / pesos
                                        : 0;
}

double yVertical(const QRectF &area, double alto, Vertical v) {
    switch (v) {
    case Vertical::Arriba:
        return area.top();
    case Vertical::Centro:
        return area.top() + (area.height() - alto) / 2;
    case Vertical::Abajo:
        return area.bottom() - alto;
    }
    return area.top();
}

class Fila final : public Bloque {
public:
    Fila(std::vector<Celda> celdas, Vertical v)
        : celdas_(std::move(celdas)), renglones_(celdas_.size()), v_(v) {}
    double medir(double ancho) override {
        repartir(celdas_, ancho, anchos_);
        alto_ = 0;
        for (size_t i = 0; i < celdas_.size(); ++i) {
            renglones_[i].medir(celdas_[i].texto, celdas_[i].estilo.fuente, anchos_[i],
                                celdas_[i].alineacion != Alineacion::Izquierda);
            alto_ = std::max(alto_, renglones_[i].alto());
        }
        return alto_;
    }
    void pintar(QPainter &pintor, const QRectF &area) const override {
        double x = area.left();
        for (size_t i = 0; i < celdas_.size(); ++i) {
            const QRectF celda(x, area.top(), anchos_[i], area.height());
            const double y = yVertical(area, renglones_[i].alto(), v_);
            renglones_[i].pintar(pintor, celdas_[i].estilo, celda, celdas_[i].alineacion, y);
            x += anchos_[i];
        }
    }

private:
    std::vector<Celda> celdas_;
    std::vector<Renglones> renglones_;
    std::vector<double> anchos_;
    double alto_ = 0;
    Vertical v_;
};

class Lado final : public Bloque {
public:
    Lado(std::vector<Parte> partes, Vertical v) : partes_(std::move(partes)), v_(v) {}
    double medir(double ancho) override {
        repartir(partes_, ancho, anchos_);
        altos_.assign(partes_.size(), 0);
        double alto = 0;
        for (size_t i = 0; i < partes_.size(); ++i) {
            if (partes_[i].bloque) altos_[i] = partes_[i].bloque->medir(anchos_[i]);
            alto = std::max(alto, altos_[i]);
        }
        return alto;
    }
    void pintar(QPainter &pintor, const QRectF &area) const override {
        double x = area.left();
        for (size_t i = 0; i < partes_.size(); ++i) {
            if (partes_[i].bloque)
                partes_[i].bloque->pintar(
                    pintor, QRectF(x, yVertical(area, altos_[i], v_), anchos_[i], altos_[i]));
            x += anchos_[i];
        }
    }

private:
    std::vector<Parte> partes_;
    Vertical v_;
    std::vector<double> anchos_, altos_;
};

class Tabla final : public Bloque {
public:
    Tabla(BloquePtr encabezado, std::vector<BloquePtr> filas)
        : encabezado_(std::move(encabezado)), filas_(std::move(filas)) {}
    double medir(double ancho) override {
        altoEncabezado_ = encabezado_ ? encabezado_->medir(ancho) : 0;
        double total = altoEncabezado_;
        altos_.clear();
        for (auto &f : filas_) {
            altos_.push_back(f->medir(ancho));
            total += altos_.back();
        }
        return total;
    }
    void pintar(QPainter &pintor, const QRectF &area) const override {
        if (encabezado_) pintarRepetido(pintor, area);
        double y = area.top() + altoEncabezado_;
        for (size_t i = 0; i < filas_.size(); ++i) {
            filas_[i]->pintar(pintor, QRectF(area.left(), y, area.width(), altos_[i]));
            y += altos_[i];
        }
    }
    std::vector<double> cortes() const override {
        // After each row but the last; the first place is under the first row, so the
        // header never ends a page alone.
        std::vector<double> c;
        double y = altoEncabezado_;
        for (size_t i = 0; i + 1 < filas_.size(); ++i) {
            y += altos_[i];
            c.push_back(y);
        }
        return c;
    }
    void pintarTrozo(QPainter &pintor, const QRectF &area, double desde,
                     double hasta) const override {
        if (encabezado_ && desde < kHolguraTrozo) pintarRepetido(pintor, area);
        double y = altoEncabezado_;
        for (size_t i = 0; i < filas_.size(); ++i) {
            pintarParte(*filas_[i], pintor, area, y, altos_[i], desde, hasta);
            y += altos_[i];
        }
    }
    double altoRepetido() const override { return altoEncabezado_; }
    void pintarRepetido(QPainter &pintor, const QRectF &area) const override {
        if (encabezado_)
            encabezado_->pintar(pintor,
                                QRectF(area.left(), area.top(), area.width(), altoEncabezado_));
    }

private:
    BloquePtr encabezado_;
    std::vector<BloquePtr> filas_;
    double altoEncabezado_ = 0;
    std::vector<double> altos_;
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
        if (r_.radio > 0) {
            pintor.save();
            pintor.setRenderHint(QPainter::Antialiasing);
            pintor.setPen(b > 0 ? QPen(r_.colorBorde, b) : QPen(Qt::NoPen));
            pintor.setBrush(r_.fondo.alpha() > 0 ? QBrush(r_.fondo) : QBrush(Qt::NoBrush));
            pintor.drawRoundedRect(dentro, r_.radio, r_.radio);
            pintor.restore();
        } else if (r_.fondo.alpha() > 0) {
            pintor.fillRect(area.adjusted(b, b, -b, -b), r_.fondo);
        }
        if (b > 0 && r_.radio <= 0) {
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
    Qr(const QString &texto, double lado, Alineacion a, CorreccionQr correccion)
        : modulos_(modulosQr(texto.toUtf8(), correccion)), lado_(lado), a_(a) {}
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
    static QMutex guarda;
    static std::set<std::pair<QString, int>> comprobadas;
    const QMutexLocker cerrado(&guarda);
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

double anchoTexto(const QString &texto, const QFont &fuente) {
    return Medidor::de(fuente).ancho(texto);
}

BloquePtr hueco(double alto) { return std::make_unique<Hueco>(alto); }
BloquePtr regla(QColor color, double franja, double grosor) {
    return std::make_unique<Regla>(color, franja, grosor);
}
BloquePtr texto(QString t, Estilo estilo, Alineacion a) {
    return std::make_unique<Texto>(std::move(t), std::move(estilo), a);
}
BloquePtr fila(std::vector<Celda> celdas, Vertical v) {
    return std::make_unique<Fila>(std::move(celdas), v);
}
BloquePtr lado(std::vector<Parte> partes, Vertical v) {
    return std::make_unique<Lado>(std::move(partes), v);
}
BloquePtr tabla(BloquePtr encabezado, std::vector<BloquePtr> filas) {
    return std::make_unique<Tabla>(std::move(encabezado), std::move(filas));
}
BloquePtr caja(Recuadro r, std::unique_ptr<Columna> contenido) {
    return std::make_unique<Caja>(std::move(r), std::move(contenido));
}
BloquePtr imagen(QImage img, double ancho, Alineacion a) {
    return std::make_unique<Imagen>(std::move(img), ancho, a);
}
BloquePtr qr(const QString &t, double lado, Alineacion a, CorreccionQr correccion) {
    return std::make_unique<Qr>(t, lado, a, correccion);
}

std::vector<std::vector<bool>> modulosQr(const QByteArray &datos, CorreccionQr correccion) {
    QRcode *codigo = QRcode_encodeData(
        int(datos.size()), reinterpret_cast<const unsigned char *>(datos.constData()), 0,
        correccion == CorreccionQr::L ? QR_ECLEVEL_L : QR_ECLEVEL_M);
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

void Bloque::pintarTrozo(QPainter &pintor, const QRectF &area, double desde, double hasta) const {
    pintor.save();
    pintor.setClipRect(
        QRectF(area.left() - area.width(), area.top() + desde, 3 * area.width(), hasta - desde),
        Qt::IntersectClip);
    pintar(pintor, area);
    pintor.restore();
}

void Columna::pintarTrozo(QPainter &pintor, const QRectF &area, double desde, double hasta) const {
    double y = arriba_;
    for (size_t i = 0; i < hijos_.size(); ++i) {
        pintarParte(*hijos_[i], pintor, area, y, altos_[i], desde, hasta);
        y += altos_[i];
    }
}

std::vector<double> Columna::cortes() const {
    std::vector<double> c;
    if (indivisible_) return c;
    double y = arriba_;
    for (size_t i = 0; i < hijos_.size(); ++i) {
        if (i > 0 && y > 0) c.push_back(y);
        for (double d : hijos_[i]->cortes()) c.push_back(y + d);
        y += altos_[i];
    }
    return c;
}

std::vector<Pagina> PoliticaPagina::paginarBloques(const std::vector<MedidaBloque> &m) const {
    std::vector<double> altos;
    altos.reserve(m.size());
    for (const auto &b : m) altos.push_back(b.alto);
    return paginar(altos);
}

std::vector<Pagina> PoliticaPagina::paginarBloques(size_t n, const Medidas &medida) const {
    std::vector<MedidaBloque> m;
    m.reserve(n);
    for (size_t i = 0; i < n; ++i) m.push_back(medida(i));
    return paginarBloques(m);
}

namespace {

double medirMarco(const PoliticaPaginas::Marco &marco, double ancho) {
    if (!marco) return 0;
    double alto = 0;
    for (auto &b : marco(1, 1)) alto += b->medir(ancho);
    return alto;
}

// Paints the blocks of a header or footer from `y` down; their height.
void pintarMarco(QPainter &pintor, std::vector<BloquePtr> bloques, double x, double y,
                 double ancho) {
    for (auto &b : bloques) {
        const double alto = b->medir(ancho);
        b->pintar(pintor, QRectF(x, y, ancho, alto));
        y += alto;
    }
}

}  // namespace

PoliticaPaginas::PoliticaPaginas(Opciones o) : o_(std::move(o)) {
    if (o_.cabeceraFija && o_.cabecera) {
        cabeceraFija_ = o_.cabecera(1, 1);
        for (auto &b : cabeceraFija_) {
            altosCabecera_.push_back(b->medir(anchoContenido()));
            altoCabecera_ += altosCabecera_.back();
        }
    } else {
        altoCabecera_ = medirMarco(o_.cabecera, anchoContenido());
    }
    altoPie_ = medirMarco(o_.pie, anchoContenido());
}

double PoliticaPaginas::anchoContenido() const {
    return std::max(1.0, o_.tamano.width() - o_.margenes.left() - o_.margenes.right());
}

double PoliticaPaginas::altoCuerpo() const {
    return std::max(1.0, o_.tamano.height() - o_.margenes.top() - o_.margenes.bottom() -
                             altoCabecera_ - altoPie_);
}

std::vector<Pagina> PoliticaPaginas::paginar(const std::vector<double> &altos) const {
    std::vector<MedidaBloque> m;
    m.reserve(altos.size());
    for (double a : altos) m.push_back({a, {}, 0});
    return paginarBloques(m);
}

std::vector<Pagina> PoliticaPaginas::paginarBloques(const std::vector<MedidaBloque> &m) const {
    return paginarBloques(m.size(), [&m](size_t i) { return m[i]; });
}

std::vector<Pagina> PoliticaPaginas::paginarBloques(size_t n, const Medidas &medida) const {
    constexpr double kHolgura = 0.01;  // rounding of measured heights
    const double util = altoCuerpo();
    std::vector<Pagina> paginas;
    Pagina p;
    p.tamano = o_.tamano;
    p.contenido =
        QRectF(o_.margenes.left(), o_.margenes.top() + altoCabecera_, anchoContenido(), util);
    double y = 0;
    bool enteros = true;  // the page holds whole blocks only
    auto guardar = [&] {
        paginas.push_back(p);
        if (enteros) paginas.back().trozos = {};
    };
    auto nueva = [&] {
        guardar();
        p.trozos.clear();
        p.desde = p.hasta;
        y = 0;
        enteros = true;
    };
    auto poner = [&](int i, double desde, double hasta, bool repetido, double alto, bool entero) {
        if (p.trozos.empty()) p.desde = i;
        p.trozos.push_back({i, desde, hasta, repetido});
        p.hasta = i + 1;
        y += alto;
        enteros = enteros && entero;
    };
    for (int i = 0; i < int(n); ++i) {
        const MedidaBloque b = medida(size_t(i));
        double desde = 0;
        do {
            const double extra = desde > 0 ? b.altoRepetido : 0;
            const double libre = util - y;
            if (b.alto - desde + extra <= libre + kHolgura) {
                poner(i, desde, b.alto, desde > 0, b.alto - desde + extra, desde <= 0);
                break;
            }
            // The furthest place to cut that still fits.
            double corte = -1;
            for (double c : b.cortes)
                if (c > desde + kHolgura && c - desde + extra <= libre + kHolgura) corte = c;
            if (corte < 0) {
                if (y > 0) {  // it may fit, or be cut better, on a page of its own
                    nueva();
                    continue;
                }
                // Not even its first fragment fits a whole page: sliced at the page's end.
                corte = desde + std::max(1.0, util - extra);
            }
            poner(i, desde, corte, desde > 0, corte - desde + extra, false);
            nueva();
            desde = corte;
        } while (desde < b.alto);
    }
    if (!p.trozos.empty() || paginas.empty()) guardar();
    return paginas;
}

void PoliticaBloqueFinal::decorar(QPainter &pintor, const Pagina &pagina, int numero,
                                  int total) const {
    base_->decorar(pintor, pagina, numero, total);
    if (!bloque_ || numero != total) return;
    BloquePtr bloque = bloque_();
    const double ancho = anchoContenido();
    const double alto = bloque->medir(ancho);
    bloque->pintar(pintor, QRectF(base_->opciones().margenes.left(), abajo_ - alto, ancho, alto));
}

void PoliticaPaginas::decorar(QPainter &pintor, const Pagina &, int numero, int total) const {
    const double x = o_.margenes.left();
    if (!cabeceraFija_.empty()) {
        double y = o_.margenes.top();
        for (size_t i = 0; i < cabeceraFija_.size(); ++i) {
            cabeceraFija_[i]->pintar(pintor, QRectF(x, y, anchoContenido(), altosCabecera_[i]));
            y += altosCabecera_[i];
        }
    } else if (o_.cabecera) {
        pintarMarco(pintor, o_.cabecera(numero, total), x, o_.margenes.top(), anchoContenido());
    }
    if (o_.pie)
        pintarMarco(pintor, o_.pie(numero, total), x,
                    o_.tamano.height() - o_.margenes.bottom() - altoPie_, anchoContenido());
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
    std::vector<MedidaBloque> medidas;
    medidas.reserve(cuerpo_.size());
    altos_.reserve(cuerpo_.size());
    for (auto &b : cuerpo_) {
        altos_.push_back(b->medir(ancho));
        medidas.push_back({altos_.back(), b->cortes(), b->altoRepetido()});
    }
    paginas_ = politica_->paginarBloques(medidas);
}

namespace {

// The body of page `p`: the blocks (or fragments) it holds, `cuerpo(i)` giving block i and
// `altos` the measured heights.
void pintarCuerpo(QPainter &pintor, const Pagina &p,
                  const std::function<const Bloque &(int)> &cuerpo,
                  const std::vector<double> &altos) {
    double y = p.contenido.top();
    const double x = p.contenido.left();
    const double ancho = p.contenido.width();
    if (p.trozos.empty()) {
        for (int i = p.desde; i < p.hasta; ++i) {
            cuerpo(i).pintar(pintor, QRectF(x, y, ancho, altos[size_t(i)]));
            y += altos[size_t(i)];
        }
    }
    for (const Trozo &t : p.trozos) {
        const Bloque &b = cuerpo(t.bloque);
        const double alto = altos[size_t(t.bloque)];
        if (t.repetido) {
            const double r = b.altoRepetido();
            b.pintarRepetido(pintor, QRectF(x, y, ancho, r));
            y += r;
        }
        if (t.desde <= 0 && t.hasta >= alto) {
            b.pintar(pintor, QRectF(x, y, ancho, alto));
        } else {
            b.pintarTrozo(pintor, QRectF(x, y - t.desde, ancho, alto), t.desde, t.hasta);
        }
        y += t.hasta - t.desde;
    }
}

// `documento` as a PDF on `destino`.
void escribirPdfSoloEn(QIODevice &destino, const Imprimible &documento, const QString &titulo) {
    QPdfWriter escritor(&destino);
    escritor.setResolution(72);
    escritor.setCreator(QStringLiteral("Quexal"));
    if (!titulo.isEmpty()) escritor.setTitle(titulo);
    if (!pintarEn(escritor, documento)) throw std::runtime_error("No se pudo generar el PDF");
}

// The same, told to the one who hears every PDF (core/util/oyente_pdf.h) when one does.
void escribirPdfEn(QIODevice &destino, const Imprimible &documento, const QString &titulo) {
    const OyentePdf oyente = oyentePdf();
    if (!oyente) return escribirPdfSoloEn(destino, documento, titulo);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    escribirPdfSoloEn(buffer, documento, titulo);
    oyente(bytes);
    if (destino.write(bytes) != bytes.size()) throw std::runtime_error("No se pudo generar el PDF");
}

}  // namespace

void Maqueta::pintarPagina(QPainter &pintor, int pagina) const {
    const Pagina &p = paginas_.at(size_t(pagina));
    pintarCuerpo(
        pintor, p, [this](int i) -> const Bloque & { return *cuerpo_.at(size_t(i)); }, altos_);
    politica_->decorar(pintor, p, pagina + 1, paginas());
}

QByteArray Maqueta::pdf(const QString &titulo) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    escribirPdfEn(buffer, *this, titulo);
    return bytes;
}

DocumentoImpresion documentoMaquetado(std::vector<BloquePtr> cuerpo,
                                      std::shared_ptr<const PoliticaPagina> politica,
                                      const QString &titulo) {
    auto maqueta = std::make_shared<Maqueta>(std::move(cuerpo), std::move(politica));
    DocumentoImpresion d;
    d.pdf = maqueta->pdf(titulo);
    d.modelo = std::move(maqueta);
    return d;
}

MaquetaPorPaginas::MaquetaPorPaginas(size_t n, Fabrica bloque,
                                     std::shared_ptr<const PoliticaPagina> politica,
                                     std::function<bool()> seguir)
    : bloque_(std::move(bloque)), politica_(std::move(politica)), seguir_(std::move(seguir)) {
    const double ancho = politica_->anchoContenido();
    // Only the heights are kept for every block; the few that may be cut (tables, long
    // texts) keep their whole measure.
    std::unordered_map<size_t, MedidaBloque> cortables;
    altos_.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (seguir_ && i % 256 == 0 && !seguir_()) break;
        const BloquePtr b = bloque_(i);
        altos_.push_back(b->medir(ancho));
        MedidaBloque m{altos_.back(), b->cortes(), b->altoRepetido()};
        if (!m.cortes.empty() || m.altoRepetido != 0) cortables.emplace(i, std::move(m));
    }
    paginas_ = politica_->paginarBloques(altos_.size(), [&](size_t i) {
        const auto c = cortables.find(i);
        return c != cortables.end() ? c->second : MedidaBloque{altos_[i], {}, 0};
    });
}

void MaquetaPorPaginas::pintarPagina(QPainter &pintor, int pagina) const {
    if (seguir_ && !seguir_()) return;
    const Pagina &p = paginas_.at(size_t(pagina));
    // The page's blocks, made and measured again; gone when the page is painted.
    const int desde = p.trozos.empty() ? p.desde : p.trozos.front().bloque;
    const int hasta = p.trozos.empty() ? p.hasta : p.trozos.back().bloque + 1;
    const double ancho = politica_->anchoContenido();
    std::vector<BloquePtr> bloques;
    for (int i = desde; i < hasta; ++i) {
        bloques.push_back(bloque_(size_t(i)));
        bloques.back()->medir(ancho);
    }
    pintarCuerpo(
        pintor, p, [&](int i) -> const Bloque & { return *bloques.at(size_t(i - desde)); }, altos_);
    politica_->decorar(pintor, p, pagina + 1, paginas());
}

void MaquetaPorPaginas::escribirPdf(QIODevice &destino, const QString &titulo) const {
    escribirPdfEn(destino, *this, titulo);
}

}  // namespace qx::impresion
