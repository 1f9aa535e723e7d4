#pragma once
// Writing an XLSX workbook: named sheets, text, number and empty cells with styles,
// column widths and row heights; the finished workbook as bytes.
//
// The workbook writer library is reached through this class only. On Linux it is loaded
// with its own symbol scope: the zip code it carries (minizip) has the same symbol names
// as the modified copy inside the zip library the workbook reader uses, and whichever
// one a process loads first would serve both and crash the other.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace qx {

class LibroXlsx {
public:
    // A cell style; colours are 0xRRGGBB, a font size of 0 keeps the default.
    struct Estilo {
        bool negrita = false;
        bool cursiva = false;
        std::optional<std::uint32_t> colorLetra;
        std::optional<std::uint32_t> fondo;
        double tamanoLetra = 0;
        bool centrado = false;
        bool ajustarTexto = false;
        QString formatoNumero;  // e.g. "0.00"; empty keeps the general format
    };

    // Throws std::runtime_error «No se pudo generar el archivo» when the writer library
    // is missing or cannot start a workbook.
    LibroXlsx();
    ~LibroXlsx();
    LibroXlsx(const LibroXlsx &) = delete;
    LibroXlsx &operator=(const LibroXlsx &) = delete;

    // Adds a sheet and makes it the one the cell calls write to.
    void hoja(const QString &nombre);
    // Returns the style's handle for the calls below; -1 is "no style".
    int estilo(const Estilo &e);
    void texto(int fila, int columna, const QString &valor, int estilo = -1);
    void numero(int fila, int columna, double valor, int estilo = -1);
    // A cell without a value that still carries `estilo`.
    void vacia(int fila, int columna, int estilo);
    void anchoColumna(int columna, double ancho);
    void altoFila(int fila, double puntos);
    // Finishes the workbook and returns its bytes; the object can write nothing more.
    QByteArray cerrar();

private:
    struct Datos;
    std::unique_ptr<Datos> d_;
};

}  // namespace qx
