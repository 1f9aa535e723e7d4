/*
 * Draws the frame shared by the A4 reports and the rows that sit in it. politicaInforme() hands
 * the page layout two callbacks, one building the header blocks and one the footer blocks, and
 * both work on copies of what they print. The column bar and filaInforme() turn the frame's
 * columns into cells through celdas() and use the same side inset, which keeps each text under its
 * label. Cifras works out the widths of its texts when built, then spreads or shrinks them to the
 * summary box when painted.
 */
#include "shared/printing/informe_a4.h"

#include "core/util/dinero.h"
#include "core/util/fechas.h"

#include <QPainter>

#include <algorithm>

namespace qx {

using namespace impresion;
namespace C = coloresInforme;

namespace {

// The figures of the summary box spread across the width with equal space between them:
// each its value above its label, centred on each other.
class Cifras final : public Bloque {
public:
    Cifras(const std::vector<CifraInforme> &cifras, const QxPdfFonts &f) {
        for (const auto &c : cifras) {
            // ancho starts at 0 and anchoYAlto() raises it for the value and then for the label,
            // so it ends as the wider of the two: a value of 60 and a label of 45 give 60.
            Pieza p{c.valor, c.etiqueta, f.negrita(12, c.color), f.normal(8, C::palido), 0, 0, 0};
            p.altoValor = anchoYAlto(p.valor, p.estiloValor.fuente, p.ancho);
            p.altoEtiqueta = anchoYAlto(p.etiqueta, p.estiloEtiqueta.fuente, p.ancho);
            piezas_.push_back(std::move(p));
        }
    }
    // The given width is ignored: the height is that of the unscaled texts, and pintar() can only
    // shrink them, so they stay inside it. No figures give 0.
    double medir(double) override {
        double alto = 0;
        for (const auto &p : piezas_) alto = std::max(alto, p.altoValor + 2 + p.altoEtiqueta);
        return alto;
    }
    void pintar(QPainter &pintor, const QRectF &area) const override {
        double suma = 0;
        for (const auto &p : piezas_) suma += p.ancho;
        // Figures wider together than the box (nine of them) are drawn smaller to fit,
        // with a little space between them, never past the box's edge.
        const double minimo = 6.0 * double(std::max<size_t>(piezas_.size(), 1) - 1);
        // Three figures of 200 in a box of 500 need 600 + 12, so the scale is 500 / 612, about
        // 0.82; the width to fill becomes 612 in scaled units and each gap 6. Three of 100 keep
        // scale 1 and get gaps of (500 - 300) / 2 = 100. With no figures the max() above keeps the
        // unsigned subtraction from wrapping round.
        const double escala = suma + minimo > area.width() ? area.width() / (suma + minimo) : 1;
        pintor.save();
        pintor.translate(area.left(), area.top());
        pintor.scale(escala, escala);
        const double ancho = area.width() / escala;
        const double hueco =
            piezas_.size() > 1 ? std::max(0.0, ancho - suma) / double(piezas_.size() - 1) : 0;
        double x = 0;
        for (const auto &p : piezas_) {
            auto valor = texto(p.valor, p.estiloValor);
            auto etiqueta = texto(p.etiqueta, p.estiloEtiqueta);
            const double av = valor->medir(p.ancho + 1);
            const double ae = etiqueta->medir(p.ancho + 1);
            valor->pintar(pintor, QRectF(x - 0.5, 0, p.ancho + 1, av));
            etiqueta->pintar(pintor, QRectF(x - 0.5, av + 2, p.ancho + 1, ae));
            x += p.ancho + hueco;
        }
        pintor.restore();
    }

private:
    struct Pieza {
        QString valor, etiqueta;
        Estilo estiloValor, estiloEtiqueta;
        double ancho, altoValor, altoEtiqueta;
    };
    // Raises `ancho` to the text's width if that is larger, and returns the height at a width so
    // great that the text does not wrap.
    static double anchoYAlto(const QString &t, const QFont &f, double &ancho) {
        ancho = std::max(ancho, anchoTexto(t, f));
        auto b = texto(t, Estilo{f});
        return b->medir(1e6);
    }
    std::vector<Pieza> piezas_;
};

// The frame's columns fix the number of cells: with six columns and four texts the last two cells
// stay empty, and texts beyond the columns are dropped.
std::vector<Celda> celdas(const MarcoInforme &m, std::vector<TextoCelda> textos) {
    std::vector<Celda> v;
    for (size_t i = 0; i < m.columnas.size(); ++i) {
        const ColumnaInforme &c = m.columnas[i];
        Celda celda;
        celda.peso = c.peso;
        celda.ancho = c.ancho;
        celda.alineacion = c.alineacion;
        if (i < textos.size()) {
            celda.texto = std::move(textos[i].texto);
            celda.estilo = std::move(textos[i].estilo);
        }
        v.push_back(std::move(celda));
    }
    return v;
}

std::vector<BloquePtr> cabecera(const MarcoInforme &m, const QxPdfFonts &f,
                                const QString &generado) {
    std::vector<BloquePtr> v;
    auto izquierda = std::make_unique<Columna>();
    izquierda->agregar(texto(m.titulo, f.negrita(20, C::tinta), Alineacion::Izquierda))
        .agregar(hueco(3))
        .agregar(texto(m.empresa + m.separador + m.periodo, f.normal(11, C::gris),
                       Alineacion::Izquierda));
    auto derecha = std::make_unique<Columna>();
    derecha
        ->agregar(texto(QStringLiteral("Generado el"), f.normal(8, C::gris), Alineacion::Derecha))
        .agregar(texto(generado, f.normal(8, C::gris), Alineacion::Derecha));
    std::vector<Parte> partes;
    partes.push_back(Parte{1, 0, std::move(izquierda)});
    partes.push_back(Parte{0, 110, std::move(derecha)});
    v.push_back(lado(std::move(partes), Vertical::Abajo));
    v.push_back(hueco(10));
    v.push_back(regla(C::linea, 16, 1));
    v.push_back(hueco(8));
    auto dentro = std::make_unique<Columna>();
    dentro->agregar(std::make_unique<Cifras>(m.cifras, f));
    v.push_back(
        caja(Recuadro{1, C::linea, C::panel, QMarginsF(12, 12, 12, 12), 6}, std::move(dentro)));
    v.push_back(hueco(12));
    std::vector<TextoCelda> etiquetas;
    for (const auto &c : m.columnas) etiquetas.push_back({c.etiqueta, f.negrita(8, Qt::white)});
    auto barra = std::make_unique<Columna>();
    barra->agregar(fila(celdas(m, std::move(etiquetas))));
    // The side inset has to equal the one in filaInforme(), or the labels would stand off their
    // columns.
    v.push_back(caja(Recuadro{0, Qt::transparent, m.colorColumnas,
                              QMarginsF(kInteriorLateralInforme, 6, kInteriorLateralInforme, 6)},
                     std::move(barra)));
    return v;
}

std::vector<BloquePtr> pie(const QxPdfFonts &f, int pagina, int paginas) {
    std::vector<BloquePtr> v;
    v.push_back(regla(C::linea, 16, 1));
    v.push_back(hueco(4));
    const Estilo e = f.normal(7, C::gris);
    v.push_back(fila({Celda{1, QStringLiteral("Quexal - Informe generado automáticamente"), e},
                      Celda{1, QStringLiteral("Página %1 de %2").arg(pagina).arg(paginas), e,
                            Alineacion::Derecha}}));
    return v;
}

}  // namespace

std::shared_ptr<PoliticaPaginas> politicaInforme(const MarcoInforme &marco,
                                                 const QxPdfFonts &fuentes) {
    PoliticaPaginas::Opciones o;
    const QString generado = formatearFechaHora(marco.generado);
    // Captured by value, since the policy keeps the callbacks after this call returns. The time is
    // formatted beforehand, so each page prints the same text; the header takes no notice of the
    // page numbers.
    o.cabecera = [marco, fuentes, generado](int, int) {
        return cabecera(marco, fuentes, generado);
    };
    o.pie = [fuentes](int pagina, int paginas) { return pie(fuentes, pagina, paginas); };
    o.cabeceraFija = true;
    return std::make_shared<PoliticaPaginas>(std::move(o));
}

BloquePtr filaInforme(const MarcoInforme &marco, std::vector<TextoCelda> textos, QColor fondo,
                      double arriba, double abajo, Vertical vertical, BloquePtr debajo) {
    auto dentro = std::make_unique<Columna>();
    dentro->agregar(fila(celdas(marco, std::move(textos)), vertical));
    // Goes in the same column as the cells, so it shares their background and inset.
    if (debajo) dentro->agregar(std::move(debajo));
    return caja(
        Recuadro{0, Qt::transparent, fondo,
                 QMarginsF(kInteriorLateralInforme, arriba, kInteriorLateralInforme, abajo)},
        std::move(dentro));
}

QString dineroInforme(double importe) { return formatearMoneda(importe) + QLatin1Char(' '); }

}  // namespace qx
