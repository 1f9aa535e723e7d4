#pragma once
// The block layout of printed documents. A document is a column of blocks (gaps, rules,
// texts that wrap, rows of weighted or fixed-width cells, boxes, side-by-side blocks,
// tables, images, QR codes); laying it out is two passes: measuring every block at the
// content width, then painting. How the measured blocks fall on pages is the page
// policy's:
//   PoliticaRollo    one page of the 80 mm roll, exactly as tall as its content;
//   PoliticaPaginas  fixed-size pages (A4 portrait by default) with a header and a
//                    footer repeated on every page; the body flows over as many pages
//                    as it needs. A block that does not fit the rest of a page moves to
//                    the next one, unless it can be cut: texts are cut between lines,
//                    columns between (and inside) their children, tables between rows,
//                    and a table continued on a new page repeats its header row there.
//                    A block taller than a whole page and without a place to cut is
//                    sliced at the page's end. Header and footer are built for each page
//                    once the number of pages is known ("Página X de Y" in two passes).
//
// Example: a two-page A4 list with a heading on every page and a page count.
//
//     PoliticaPaginas::Opciones o;   // A4 portrait, margins 40 pt at the sides, 36 pt
//     o.cabecera = [&](int, int) {   // above and below
//         std::vector<BloquePtr> v;
//         v.push_back(texto("Listado", fuentes.negrita(16), Alineacion::Izquierda));
//         v.push_back(hueco(8));
//         return v;
//     };
//     o.pie = [&](int pagina, int paginas) {
//         std::vector<BloquePtr> v;
//         v.push_back(texto(QString("Página %1 de %2").arg(pagina).arg(paginas),
//                           fuentes.normal(7), Alineacion::Derecha));
//         return v;
//     };
//     std::vector<BloquePtr> filas;
//     for (...) filas.push_back(fila({Celda{.texto = n, .estilo = e, .ancho = 72},
//                                     Celda{.peso = 1, .texto = nombre, .estilo = e}}));
//     std::vector<BloquePtr> cuerpo;
//     cuerpo.push_back(tabla(fila({...cabeceras...}), std::move(filas)));
//     QByteArray pdf = Maqueta(std::move(cuerpo),
//                              std::make_shared<PoliticaPaginas>(std::move(o))).pdf();
//
// tests/shared/printing/test_maquetacion.cpp (paginasA4) builds such a document.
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

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QPainter;

namespace qx::impresion {

enum class Alineacion { Izquierda, Centro, Derecha };
// Where the shorter parts of a row sit in its height.
enum class Vertical { Arriba, Centro, Abajo };

struct Estilo {
    QFont fuente;  // its size in points
    QColor color = Qt::black;
};

// A font of the bundled `familia` at `puntos` points and `peso` (400, 700, 800...).
// Throws std::runtime_error when the bundled file of that family and weight is missing:
// a printout never falls back on another typeface.
QFont fuenteImpresa(const QString &familia, double puntos, int peso);

// The advance of `texto` in `fuente` on the page, in points (one line, no wrapping).
double anchoTexto(const QString &texto, const QFont &fuente);

// One block of a column. medir() is called once, with the width the block gets, before
// pintar() paints it in a rectangle of that width and the measured height.
class Bloque {
public:
    virtual ~Bloque() = default;
    virtual double medir(double ancho) = 0;
    virtual void pintar(QPainter &pintor, const QRectF &area) const = 0;

    // For pages of fixed size, after medir(): the offsets from the block's top, strictly
    // between 0 and its height and ascending, where a page may end inside the block.
    // None: the block is kept whole (unless it is taller than a whole page).
    virtual std::vector<double> cortes() const { return {}; }
    // What is painted again on top of every fragment but the first when the block is cut
    // (a table's header row): its height, and painting it in a rectangle of that height.
    virtual double altoRepetido() const { return 0; }
    virtual void pintarRepetido(QPainter &, const QRectF &) const {}
    // Paints only the part between `desde` and `hasta` points of the block's height,
    // `area` being the whole block's rectangle. Blocks with cuts paint just what lies in
    // it; the default paints the whole block clipped to the fragment.
    virtual void pintarTrozo(QPainter &pintor, const QRectF &area, double desde,
                             double hasta) const;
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
    double ancho = 0;  // > 0: this many points wide, and the weight is not used
};
// Cells side by side: those of a fixed width take it, the others share what is left in
// proportion to their weights. Each text wraps in its cell; the cells sit in the row's
// height as `vertical` says (centred by default).
BloquePtr fila(std::vector<Celda> celdas, Vertical vertical = Vertical::Centro);

// Blocks side by side, each measured at its part's width (fixed, or a share of what the
// fixed parts leave, as for cells); the row is as tall as its tallest part.
struct Parte {
    double peso = 1;
    double ancho = 0;  // > 0: fixed width in points
    BloquePtr bloque;
};
BloquePtr lado(std::vector<Parte> partes, Vertical vertical = Vertical::Arriba);

// A vertical stack of blocks with space above and below it.
class Columna final : public Bloque {
public:
    explicit Columna(double arriba = 0, double abajo = 0) : arriba_(arriba), abajo_(abajo) {}
    Columna &agregar(BloquePtr bloque) {
        hijos_.push_back(std::move(bloque));
        return *this;
    }
    // Kept whole on one page (a heading with its first row).
    Columna &indivisible() {
        indivisible_ = true;
        return *this;
    }
    bool vacia() const { return hijos_.empty(); }
    double medir(double ancho) override;
    void pintar(QPainter &pintor, const QRectF &area) const override;
    // Between children, and inside children that can be cut.
    std::vector<double> cortes() const override;
    void pintarTrozo(QPainter &pintor, const QRectF &area, double desde,
                     double hasta) const override;

private:
    double arriba_, abajo_;
    bool indivisible_ = false;
    std::vector<BloquePtr> hijos_;
    std::vector<double> altos_;
};

// A table: `encabezado` (its header row, any block) above `filas`. On fixed-size pages
// it is cut only between rows, never right under its header, and every page it
// continues on starts with the header again.
BloquePtr tabla(BloquePtr encabezado, std::vector<BloquePtr> filas);

struct Recuadro {
    double borde = 1;
    QColor colorBorde = Qt::black;
    QColor fondo = Qt::transparent;
    QMarginsF interior;  // inset between the border's inner edge and the content
    double radio = 0;    // > 0: rounded corners of this radius
};
// The full width, a border of `recuadro.borde` drawn inside the box's edge (none when
// 0), the background inside it, the column inside that. Kept whole on a page.
BloquePtr caja(Recuadro recuadro, std::unique_ptr<Columna> contenido);

// An image `ancho` points wide, its height in proportion, placed by `alineacion`.
BloquePtr imagen(QImage imagen, double ancho, Alineacion alineacion = Alineacion::Centro);

// How much of a QR code may be lost and still read: the roll receipt uses M, the A4
// document L.
enum class CorreccionQr { L, M };

// A QR code of `texto` (its UTF-8 bytes), `lado` points square, black on the page.
// Throws std::runtime_error when the text cannot be encoded.
BloquePtr qr(const QString &texto, double lado, Alineacion alineacion = Alineacion::Centro,
             CorreccionQr correccion = CorreccionQr::M);

// The modules of a QR code, row by row (true = dark).
std::vector<std::vector<bool>> modulosQr(const QByteArray &datos,
                                         CorreccionQr correccion = CorreccionQr::M);

// ---------------------------------------------------------------------------------
// Pages.

// A fragment of body block `bloque` on a page: from `desde` to `hasta` points of its own
// height, after its repeated part (table header) when `repetido`.
struct Trozo {
    int bloque = 0;
    double desde = 0;
    double hasta = 0;
    bool repetido = false;
};

// A page of a laid-out document: its size, the content rectangle, and the blocks of the
// body it holds (indices [desde, hasta)); `trozos`, when not empty, says which fragment of
// each block (a block may be cut over pages) in that order, from the content's top. A page
// of whole blocks only has no `trozos`: a year's report keeps its pages, not an entry for
// each of its rows.
struct Pagina {
    QSizeF tamano;
    QRectF contenido;
    int desde = 0;
    int hasta = 0;
    std::vector<Trozo> trozos;
};

// What a page policy knows of a measured body block.
struct MedidaBloque {
    double alto = 0;
    std::vector<double> cortes;
    double altoRepetido = 0;
};

class PoliticaPagina {
public:
    virtual ~PoliticaPagina() = default;
    // The width the body's blocks are measured at.
    virtual double anchoContenido() const = 0;
    // The pages for body blocks of the measured heights, in order.
    virtual std::vector<Pagina> paginar(const std::vector<double> &altos) const = 0;
    // The same, knowing where the blocks may be cut; by default paginar(heights).
    virtual std::vector<Pagina> paginarBloques(const std::vector<MedidaBloque> &medidas) const;
    // The same for `n` blocks whose measures `medida(i)` gives, asked in order, so that a
    // long document need not hold them all at once; by default over the vector of them.
    using Medidas = std::function<MedidaBloque(size_t)>;
    virtual std::vector<Pagina> paginarBloques(size_t n, const Medidas &medida) const;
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

// Pages of a fixed size (A4 portrait unless told) with margins, a header at the top and a
// footer at the bottom of the content area of every page; the body flows between them.
// The header and the footer are built for each page, given its number (from 1) and the
// number of pages; their heights are measured once, for page 1 of 1, so they must not
// change from page to page (a page number may change a text, not its number of lines).
class PoliticaPaginas final : public PoliticaPagina {
public:
    static constexpr double kAnchoA4 = 595.275590551181;
    static constexpr double kAltoA4 = 841.8897637795275;

    using Marco = std::function<std::vector<BloquePtr>(int pagina, int paginas)>;
    struct Opciones {
        QSizeF tamano{kAnchoA4, kAltoA4};
        QMarginsF margenes{40, 36, 40, 36};  // left, top, right, bottom
        Marco cabecera;                      // none: no header
        Marco pie;                           // none: no footer
        // The header is the same on every page: built and measured once, painted on each.
        bool cabeceraFija = false;
    };

    explicit PoliticaPaginas(Opciones opciones);
    PoliticaPaginas() : PoliticaPaginas(Opciones{}) {}

    double anchoContenido() const override;
    const Opciones &opciones() const { return o_; }
    // The height left to the body on every page.
    double altoCuerpo() const;
    std::vector<Pagina> paginar(const std::vector<double> &altos) const override;
    std::vector<Pagina> paginarBloques(const std::vector<MedidaBloque> &medidas) const override;
    std::vector<Pagina> paginarBloques(size_t n, const Medidas &medida) const override;
    void decorar(QPainter &pintor, const Pagina &pagina, int numero, int total) const override;

private:
    Opciones o_;
    std::vector<BloquePtr> cabeceraFija_;
    std::vector<double> altosCabecera_;
    double altoCabecera_ = 0;
    double altoPie_ = 0;
};

// The pages of `base` with one more block on the last page only (bank details, the
// conditions of a work order), made by `bloque` when painted, at the left margin and with
// its bottom `abajo` points from the top of the page. The body must leave it room.
class PoliticaBloqueFinal final : public PoliticaPagina {
public:
    PoliticaBloqueFinal(std::shared_ptr<PoliticaPaginas> base, std::function<BloquePtr()> bloque,
                        double abajo)
        : base_(std::move(base)), bloque_(std::move(bloque)), abajo_(abajo) {}
    double anchoContenido() const override { return base_->anchoContenido(); }
    std::vector<Pagina> paginar(const std::vector<double> &altos) const override {
        return base_->paginar(altos);
    }
    std::vector<Pagina> paginarBloques(const std::vector<MedidaBloque> &m) const override {
        return base_->paginarBloques(m);
    }
    std::vector<Pagina> paginarBloques(size_t n, const Medidas &medida) const override {
        return base_->paginarBloques(n, medida);
    }
    void decorar(QPainter &pintor, const Pagina &pagina, int numero, int total) const override;

private:
    std::shared_ptr<PoliticaPaginas> base_;
    std::function<BloquePtr()> bloque_;
    double abajo_;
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

// The printout of `cuerpo` laid out under `politica`: its PDF, titled `titulo`, and the
// laid-out pages the print dialog shows.
DocumentoImpresion documentoMaquetado(std::vector<BloquePtr> cuerpo,
                                      std::shared_ptr<const PoliticaPagina> politica,
                                      const QString &titulo);

// A document too long to hold laid out whole (a year's report): its `n` body blocks are
// made one at a time by `bloque(i)` (the same block for the same i every time), measured
// once to cut the pages, then made again for the page being painted and released once it
// is. Only the blocks' measures and the pages are kept, so memory stays flat however long
// the document is. `seguir`, when given, is asked before each page: once it answers false
// the pages left are not painted (the caller throws the document away).
class MaquetaPorPaginas final : public Imprimible {
public:
    using Fabrica = std::function<BloquePtr(size_t)>;
    MaquetaPorPaginas(size_t n, Fabrica bloque, std::shared_ptr<const PoliticaPagina> politica,
                      std::function<bool()> seguir = {});

    int paginas() const override { return int(paginas_.size()); }
    QSizeF tamanoPagina(int pagina) const override { return paginas_.at(size_t(pagina)).tamano; }
    void pintarPagina(QPainter &pintor, int pagina) const override;

    // The PDF written onto `destino` (open for writing) as its pages are painted, fonts
    // embedded as subsets at the end. Throws std::runtime_error when it cannot be written.
    void escribirPdf(QIODevice &destino, const QString &titulo = QString()) const;

private:
    Fabrica bloque_;
    std::vector<double> altos_;
    std::shared_ptr<const PoliticaPagina> politica_;
    std::function<bool()> seguir_;
    std::vector<Pagina> paginas_;
};

// A printout's blocks in order, added with <<.
struct Bloques {
    std::vector<BloquePtr> v;
    Bloques &operator<<(BloquePtr b) {
        v.push_back(std::move(b));
        return *this;
    }
};

}  // namespace qx::impresion
