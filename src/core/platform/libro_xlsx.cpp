/*
 * Writes an XLSX workbook through libxlsxwriter into a temporary folder and hands its bytes back.
 * The library's functions are gathered once per process into a table, which the constructor takes
 * before it starts the workbook. The expected order is to construct, add a sheet, write cells to
 * the sheet added last, then close once. Styles belong to the workbook and callers refer to them
 * by index. The failures checked here all throw the same message, whichever step they come from.
 */
#include "core/platform/libro_xlsx.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>
#include <vector>

#include <xlsxwriter.h>

#ifdef __linux__
#include <dlfcn.h>
#endif
#ifdef QUEXAL_MEMORIA_XLSX_VISIBLE
#include <QCoreApplication>
#include <QDir>

#include <cstdlib>
#include <malloc.h>
#endif

namespace qx {

namespace {

const char *const kLibroNoGenerado = "No se pudo generar el archivo";

// The writer's entry points this class uses, typed by the library's own declarations.
struct FuncionesXlsx {
    decltype(&workbook_new) nuevo = nullptr;
    decltype(&workbook_add_worksheet) anadirHoja = nullptr;
    decltype(&workbook_add_format) anadirFormato = nullptr;
    decltype(&workbook_close) cerrar = nullptr;
    decltype(&format_set_bold) negrita = nullptr;
    decltype(&format_set_italic) cursiva = nullptr;
    decltype(&format_set_font_color) colorLetra = nullptr;
    decltype(&format_set_font_size) tamanoLetra = nullptr;
    decltype(&format_set_bg_color) fondo = nullptr;
    decltype(&format_set_align) alinear = nullptr;
    decltype(&format_set_text_wrap) ajustar = nullptr;
    decltype(&format_set_num_format) formatoNumero = nullptr;
    decltype(&worksheet_write_string) texto = nullptr;
    decltype(&worksheet_write_number) numero = nullptr;
    decltype(&worksheet_write_blank) vacia = nullptr;
    decltype(&worksheet_set_column) columna = nullptr;
    decltype(&worksheet_set_row) fila = nullptr;

    // One missing entry makes the whole table unusable, so a library lacking a function is turned
    // down before a workbook starts, not at a null call midway. A function added to the table must
    // be added here too.
    bool completas() const {
        return nuevo && anadirHoja && anadirFormato && cerrar && negrita && cursiva && colorLetra &&
               tamanoLetra && fondo && alinear && ajustar && formatoNumero && texto && numero &&
               vacia && columna && fila;
    }
};

#ifdef __linux__
// Loaded once, in a link namespace of its own (dlmopen): the library, its minizip and what
// they need resolve their symbols among themselves, so the reader's zip library (QuaZip,
// whose zipOpen takes a device where minizip's takes a path) cannot stand in for them.
// RTLD_DEEPBIND did the same but is refused by AddressSanitizer, whose allocator the
// library would bypass; in its own namespace the library keeps its own C library, and
// nothing it allocates is freed here or the other way round.
template <typename F> void resolver(void *h, const char *nombre, F &destino) {
    destino = reinterpret_cast<F>(dlsym(h, nombre));
}

#ifdef QUEXAL_MEMORIA_XLSX_VISIBLE
// The sanitizer build: the namespace is started by a small object beside the program that
// has the writer among its dependencies and allocates through this program's allocator
// (src/modulos/memoria_xlsx), so AddressSanitizer sees the writer's memory as the
// program's. Its handle reaches the writer's functions through its dependencies.
void *abrirEscritor() {
    using Fijar =
        void (*)(void *(*)(size_t), void (*)(void *), void *(*)(size_t, size_t),
                 void *(*)(void *, size_t), int (*)(void **, size_t, size_t), size_t (*)(void *));
    const QDir aqui(QCoreApplication::applicationDirPath());
    const QString nombre = QStringLiteral(QUEXAL_NOMBRE_MODULO_MEMORIA_XLSX);
    // Beside the program first, then the folder above it. An object that cannot be opened gives
    // way to the next path, but one that opens without the expected function ends the search with
    // null.
    for (const QString &ruta :
         {aqui.filePath(nombre), aqui.filePath(QStringLiteral("../") + nombre)}) {
        void *h = dlmopen(LM_ID_NEWLM, QFile::encodeName(ruta).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!h) continue;
        const auto fijar = reinterpret_cast<Fijar>(dlsym(h, "qx_memoria_xlsx_fijar"));
        if (!fijar) return nullptr;
        // Must come before the first call into the writer: a block taken from one allocator and
        // freed by another would corrupt the heap.
        fijar(&malloc, &free, &calloc, &realloc, &posix_memalign, &malloc_usable_size);
        return h;
    }
    return nullptr;
}
#else
// The first name that opens is kept: with only libxlsxwriter.so.5 installed, the first dlmopen
// returns null and the second gives the handle. It is never closed, because the resolved functions
// must stay valid until the program ends.
void *abrirEscritor() {
    for (const char *so : {"libxlsxwriter.so.4", "libxlsxwriter.so.5", "libxlsxwriter.so"})
        if (void *h = dlmopen(LM_ID_NEWLM, so, RTLD_NOW | RTLD_LOCAL)) return h;
    return nullptr;
}
#endif

FuncionesXlsx cargarFunciones() {
    FuncionesXlsx f;
    void *h = abrirEscritor();
    if (!h) return f;
    resolver(h, "workbook_new", f.nuevo);
    resolver(h, "workbook_add_worksheet", f.anadirHoja);
    resolver(h, "workbook_add_format", f.anadirFormato);
    resolver(h, "workbook_close", f.cerrar);
    resolver(h, "format_set_bold", f.negrita);
    resolver(h, "format_set_italic", f.cursiva);
    resolver(h, "format_set_font_color", f.colorLetra);
    resolver(h, "format_set_font_size", f.tamanoLetra);
    resolver(h, "format_set_bg_color", f.fondo);
    resolver(h, "format_set_align", f.alinear);
    resolver(h, "format_set_text_wrap", f.ajustar);
    resolver(h, "format_set_num_format", f.formatoNumero);
    resolver(h, "worksheet_write_string", f.texto);
    resolver(h, "worksheet_write_number", f.numero);
    resolver(h, "worksheet_write_blank", f.vacia);
    resolver(h, "worksheet_set_column", f.columna);
    resolver(h, "worksheet_set_row", f.fila);
    return f;
}
#else
FuncionesXlsx cargarFunciones() {
    FuncionesXlsx f;
    f.nuevo = &workbook_new;
    f.anadirHoja = &workbook_add_worksheet;
    f.anadirFormato = &workbook_add_format;
    f.cerrar = &workbook_close;
    f.negrita = &format_set_bold;
    f.cursiva = &format_set_italic;
    f.colorLetra = &format_set_font_color;
    f.tamanoLetra = &format_set_font_size;
    f.fondo = &format_set_bg_color;
    f.alinear = &format_set_align;
    f.ajustar = &format_set_text_wrap;
    f.formatoNumero = &format_set_num_format;
    f.texto = &worksheet_write_string;
    f.numero = &worksheet_write_number;
    f.vacia = &worksheet_write_blank;
    f.columna = &worksheet_set_column;
    f.fila = &worksheet_set_row;
    return f;
}
#endif

// The static is filled on the first call, once even with several threads. A failed load is
// remembered as well: later calls throw again without searching, so a library installed meanwhile
// is found only after a restart.
const FuncionesXlsx &funciones() {
    static const FuncionesXlsx f = cargarFunciones();
    if (!f.completas()) throw std::runtime_error(kLibroNoGenerado);
    return f;
}

void comprobar(lxw_error e) {
    if (e != LXW_NO_ERROR) throw std::runtime_error(kLibroNoGenerado);
}

}  // namespace

// f comes first so that a missing library throws before the temporary folder is made. libro is
// null before the workbook starts and after it is closed; hoja and the styles point into it and
// must not be used beyond that. Destroying this object deletes the folder with the file.
struct LibroXlsx::Datos {
    const FuncionesXlsx &f;
    QTemporaryDir carpeta;
    QString ruta;
    lxw_workbook *libro = nullptr;
    lxw_worksheet *hoja = nullptr;
    std::vector<lxw_format *> estilos;

    lxw_format *estilo(int i) const {
        return i >= 0 && i < int(estilos.size()) ? estilos[size_t(i)] : nullptr;
    }
    // Throws before the first sheet is added and after cerrar(), so no cell call reaches a null or
    // freed sheet.
    lxw_worksheet *hojaActual() const {
        if (!libro || !hoja) throw std::runtime_error(kLibroNoGenerado);
        return hoja;
    }
};

LibroXlsx::LibroXlsx() : d_(new Datos{funciones(), {}, {}, nullptr, nullptr, {}}) {
    // From here on a throw skips the destructor's body but still destroys d_, folder included.
    // libro is null at each of these throws, so no workbook is left open.
    if (!d_->carpeta.isValid()) throw std::runtime_error(kLibroNoGenerado);
    d_->ruta = d_->carpeta.filePath(QStringLiteral("libro.xlsx"));
    d_->libro = d_->f.nuevo(QFile::encodeName(d_->ruta).constData());
    if (!d_->libro) throw std::runtime_error(kLibroNoGenerado);
}

LibroXlsx::~LibroXlsx() {
    // A workbook never finished is closed here just to free its memory, while the folder it writes
    // to still exists. The result is dropped, as a destructor should not throw.
    if (d_->libro) d_->f.cerrar(d_->libro);
}

void LibroXlsx::hoja(const QString &nombre) {
    if (!d_->libro) throw std::runtime_error(kLibroNoGenerado);
    d_->hoja = d_->f.anadirHoja(d_->libro, nombre.toUtf8().constData());
    if (!d_->hoja) throw std::runtime_error(kLibroNoGenerado);
}

// Handles count from 0 in order of creation: the first style gives 0, the second 1. Equal styles
// are not merged, so create each once and reuse its handle.
int LibroXlsx::estilo(const Estilo &e) {
    if (!d_->libro) throw std::runtime_error(kLibroNoGenerado);
    lxw_format *f = d_->f.anadirFormato(d_->libro);
    if (!f) throw std::runtime_error(kLibroNoGenerado);
    if (e.negrita) d_->f.negrita(f);
    if (e.cursiva) d_->f.cursiva(f);
    if (e.colorLetra) d_->f.colorLetra(f, *e.colorLetra);
    if (e.tamanoLetra > 0) d_->f.tamanoLetra(f, e.tamanoLetra);
    if (e.fondo) d_->f.fondo(f, *e.fondo);
    if (e.centrado) d_->f.alinear(f, LXW_ALIGN_CENTER);
    if (e.ajustarTexto) d_->f.ajustar(f);
    if (!e.formatoNumero.isEmpty()) d_->f.formatoNumero(f, e.formatoNumero.toUtf8().constData());
    d_->estilos.push_back(f);
    return int(d_->estilos.size()) - 1;
}

// Rows and columns count from 0. The library returns an error for text over 32,767 characters, for
// instance, and comprobar() turns it into the exception.
void LibroXlsx::texto(int fila, int columna, const QString &valor, int estilo) {
    comprobar(d_->f.texto(d_->hojaActual(), lxw_row_t(fila), lxw_col_t(columna),
                          valor.toUtf8().constData(), d_->estilo(estilo)));
}

void LibroXlsx::numero(int fila, int columna, double valor, int estilo) {
    comprobar(d_->f.numero(d_->hojaActual(), lxw_row_t(fila), lxw_col_t(columna), valor,
                           d_->estilo(estilo)));
}

void LibroXlsx::vacia(int fila, int columna, int estilo) {
    comprobar(
        d_->f.vacia(d_->hojaActual(), lxw_row_t(fila), lxw_col_t(columna), d_->estilo(estilo)));
}

void LibroXlsx::anchoColumna(int columna, double ancho) {
    comprobar(
        d_->f.columna(d_->hojaActual(), lxw_col_t(columna), lxw_col_t(columna), ancho, nullptr));
}

void LibroXlsx::altoFila(int fila, double puntos) {
    comprobar(d_->f.fila(d_->hojaActual(), lxw_row_t(fila), puntos, nullptr));
}

QByteArray LibroXlsx::cerrar() {
    if (!d_->libro) throw std::runtime_error(kLibroNoGenerado);
    // The pointers are cleared before closing because the library frees the workbook even when
    // closing fails; otherwise the destructor would close it a second time. The file is complete
    // only after this close, so it is read afterwards.
    lxw_workbook *libro = d_->libro;
    d_->libro = nullptr;
    d_->hoja = nullptr;
    comprobar(d_->f.cerrar(libro));
    QFile archivo(d_->ruta);
    if (!archivo.open(QIODevice::ReadOnly)) throw std::runtime_error(kLibroNoGenerado);
    const QByteArray bytes = archivo.readAll();
    if (bytes.isEmpty()) throw std::runtime_error(kLibroNoGenerado);
    return bytes;
}

}  // namespace qx
