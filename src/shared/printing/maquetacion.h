#pragma once
// The block layout of printed documents. A document is a column of blocks (gaps, rules,
// texts that wrap, rows of weighted cells, bordered boxes, images, QR codes); laying it
// out is two passes: measuring every block at the content width, then painting. How the
// measured blocks fall on pages is the page policy's: PoliticaRollo gives one page of
// the 80 mm roll exactly as tall as its content; a policy of fixed-size pages with a
// repeated header and footer breaks the same blocks over several pages.
//
// Units are points throughout. Fonts are the bundled ones (core/platform/fuentes.h).

#include "core/platform/impresoras.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;

namespace qx::impresion {

enum class Alineacion { Izquierda, Centro, Derecha };

struct Estilo {
    QFont fuente;  // its size in points
    QColor color = Qt::black;
};

// A font of the bundled `familia` at `puntos` points and `peso` (400, 700, 800...).
// Throws std::runtime_error when the bundled file of that family and weight is missing:
// a printout never falls back on another typeface.
QFont fuenteImpresa(const QString &familia, double puntos, int peso);

// One block of a column. medir() is called once, with the width the block gets, before
// pintar() paints it in a rectangle of that width and the measured height.
class Bloque {
public:
    virtual ~Bloque() = default;
    virtual double medir(double ancho) = 0;
    virtual void pintar(QPainter &pintor, const QRectF &area) const = 0;
};
using BloquePtr = std::unique_ptr<Bloque>;

// n points of empty space.
BloquePtr hueco(double alto);
// A line `grosor` thick across the width, in the middle of a strip `franja` high.
BloquePtr regla(QColor color = Qt::black, double franja = 1, double grosor = 1);
// A text that wraps at blanks (a word longer than the width is broken); "\n" starts a line.
BloquePtr texto(QString texto, Estilo estilo, Alineacion alineacion = Alineacion::Centro);

struct Celda {
    double peso = 1;
    QString texto;
    Estilo estilo;
    Alineacion alineacion = Alineacion::Izquierda;
};
// Cells sharing the width in proportion to their weights, each text wrapping in its
// cell, the cells centred vertically in the row.
BloquePtr fila(std::vector<Celda> celdas);

// A vertical stack of blocks with space above and below it.
class Columna final : public Bloque {
public:
    explicit Columna(double arriba = 0, double abajo = 0) : arriba_(arriba), abajo_(abajo) {}
    Columna &agregar(BloquePtr bloque) {
        hijos_.push_back(std::move(bloque));
        return *this;
    }
    bool vacia() const { return hijos_.empty(); }
    double medir(double ancho) override;
    void pintar(QPainter &pintor, const QRectF &area) const override;

private:
    double arriba_, abajo_;
    std::vector<BloquePtr> hijos_;
    std::vector<double> altos_;
};

struct Recuadro {
    double borde = 1;
    QColor colorBorde = Qt::black;
    QColor fondo = Qt::transparent;
    QMarginsF interior;  // inset between the border's inner edge and the content
};
// The full width, a border of `recuadro.borde` drawn inside the box's edge, the column
// inside it.
BloquePtr caja(Recuadro recuadro, std::unique_ptr<Columna> contenido);

// An image `ancho` points wide, its height in proportion, placed by `alineacion`.
BloquePtr imagen(QImage imagen, double ancho, Alineacion alineacion = Alineacion::Centro);

// A QR code of `texto` (its UTF-8 bytes), `lado` points square, error correction M,
// black on the page. Throws std::runtime_error when the text cannot be encoded.
BloquePtr qr(const QString &texto, double lado, Alineacion alineacion = Alineacion::Centro);

// The modules of a QR code, row by row (true = dark). Error correction M.
std::vector<std::vector<bool>> modulosQr(const QByteArray &datos);

// ---------------------------------------------------------------------------------
// Pages.

// A page of a laid-out document: its size, the content rectangle, and the blocks of the
// body it holds (indices [desde, hasta)).
struct Pagina {
    QSizeF tamano;
    QRectF contenido;
    int desde = 0;
    int hasta = 0;
};

class PoliticaPagina {
public:
    virtual ~PoliticaPagina() = default;
    // The width the body's blocks are measured at.
    virtual double anchoContenido() const = 0;
    // The pages for body blocks of the measured heights, in order.
    virtual std::vector<Pagina> paginar(const std::vector<double> &altos) const = 0;
    // What a page carries besides its blocks (headers, footers, "Página X de Y"); the
    // page's number `numero` counts from 1 up to `total`.
    virtual void decorar(QPainter &, const Pagina &, int /*numero*/, int /*total*/) const {}
};

// The 80 mm roll: 204.378 pt (72.1 mm) wide, 4 mm above and below, 2 mm at each side by
// default; one page as tall as its content plus the top and bottom margins.
class PoliticaRollo final : public PoliticaPagina {
public:
    static constexpr double kAncho = 204.3779527559055;
    static constexpr double kMargenVertical = 11.338582677165356;       // 4 mm
    static constexpr double kMargenLateral = 5.669291338582678;         // 2 mm
    static constexpr double kMargenLateralComanda = 8.503937007874017;  // 3 mm

    explicit PoliticaRollo(double margenLateral = kMargenLateral) : lateral_(margenLateral) {}
    double anchoContenido() const override { return kAncho - 2 * lateral_; }
    std::vector<Pagina> paginar(const std::vector<double> &altos) const override;

private:
    double lateral_;
};

// A document laid out by a policy: the blocks measured, the pages computed. It paints
// itself on any paged device (Imprimible) and writes its PDF.
class Maqueta final : public Imprimible {
public:
    Maqueta(std::vector<BloquePtr> cuerpo, std::shared_ptr<const PoliticaPagina> politica);

    const std::vector<Pagina> &paginasMaquetadas() const { return paginas_; }
    int paginas() const override { return int(paginas_.size()); }
    QSizeF tamanoPagina(int pagina) const override { return paginas_.at(size_t(pagina)).tamano; }
    void pintarPagina(QPainter &pintor, int pagina) const override;

    // The PDF document (title `titulo`), fonts embedded as subsets. Throws
    // std::runtime_error when it cannot be written.
    QByteArray pdf(const QString &titulo = QString()) const;

private:
    std::vector<BloquePtr> cuerpo_;
    std::vector<double> altos_;
    std::shared_ptr<const PoliticaPagina> politica_;
    std::vector<Pagina> paginas_;
};

}  // namespace qx::impresion
