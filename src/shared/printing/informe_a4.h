#pragma once
// The page frame of the A4 list reports: on every page a header (title, company and
// period on the left, "Generado el" and the generation time on the right, a rule, the
// summary box with the report's figures spread across the width, the blue column bar)
// and a footer (a rule, "Quexal - Informe generado automáticamente" and "Página X de Y").
// The rows go in the body; filaInforme() lays a row's cells out under the column bar.
//
//     MarcoInforme m;
//     m.titulo = "Informe de Tickets";
//     m.empresa = "Bar Pepe"; m.periodo = "Enero 2025"; m.generado = Clock::actual().now();
//     m.cifras = {{"1.234,50 € ", "Total ventas", coloresInforme::verde}};
//     m.columnas = {{"NÚMERO", 0, 72}, {"FECHA", 3}, {"TOTAL", 0, 80, Alineacion::Derecha}};
//     const QxPdfFonts f = QxPdfFonts::load();
//     std::vector<BloquePtr> cuerpo;
//     cuerpo.push_back(filaInforme(m, {{"T2025/0001", f.negrita(9)}, ...}, Qt::white));
//     QByteArray pdf = Maqueta(std::move(cuerpo), politicaInforme(m, f)).pdf(m.titulo);

#include "shared/printing/maquetacion.h"
#include "shared/printing/qx_pdf_fonts.h"

#include <QDateTime>

#include <memory>
#include <vector>

namespace qx {

namespace coloresInforme {
inline const QColor tinta{0x11, 0x18, 0x27};
inline const QColor gris{0x6B, 0x72, 0x80};
inline const QColor palido{0x9C, 0xA3, 0xAF};
inline const QColor linea{0xE5, 0xE7, 0xEB};
inline const QColor panel{0xF9, 0xFA, 0xFB};
inline const QColor franja{0xF3, 0xF4, 0xF6};
inline const QColor azul{0x25, 0x63, 0xEB};
inline const QColor verde{0x05, 0x96, 0x69};
inline const QColor rojo{0xDC, 0x26, 0x26};
inline const QColor pizarra{0x37, 0x41, 0x51};
inline const QColor blancoTenue{0xBF, 0xBF, 0xBF};
}  // namespace coloresInforme

struct CifraInforme {
    QString valor;
    QString etiqueta;
    QColor color;
};

struct ColumnaInforme {
    QString etiqueta;
    double peso = 1;
    double ancho = 0;  // > 0: fixed width in points
    impresion::Alineacion alineacion = impresion::Alineacion::Izquierda;
};

struct MarcoInforme {
    QString titulo;
    QString empresa;
    QString separador = QStringLiteral("  ·  ");  // between company and period
    QString periodo;
    QDateTime generado;  // printed in local time
    std::vector<CifraInforme> cifras;
    std::vector<ColumnaInforme> columnas;
    QColor colorColumnas = coloresInforme::azul;  // the column bar
};

// A4 portrait, margins 40 pt at the sides and 36 pt above and below, with the report's
// header and footer on every page.
std::shared_ptr<impresion::PoliticaPaginas> politicaInforme(const MarcoInforme &marco,
                                                            const QxPdfFonts &fuentes);

// The inset of rows and bars under the column bar: 8 pt at each side.
constexpr double kInteriorLateralInforme = 8;

// One text of a row and its style.
struct TextoCelda {
    QString texto;
    impresion::Estilo estilo;
};
// A row of the report's columns (one text per column, in order) on `fondo`, inset 8 pt
// at the sides and `arriba` / `abajo` points above and below, with `vertical` placing
// the cells; optionally followed, on the same background, by `debajo`.
impresion::BloquePtr filaInforme(const MarcoInforme &marco, std::vector<TextoCelda> textos,
                                 QColor fondo, double arriba = 6, double abajo = 6,
                                 impresion::Vertical vertical = impresion::Vertical::Centro,
                                 impresion::BloquePtr debajo = nullptr);

// Money in the reports: "2.345,50" + no-break space + "€ ".
QString dineroInforme(double importe);

}  // namespace qx
