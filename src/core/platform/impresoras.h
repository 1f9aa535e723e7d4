#pragma once
// The system's printers: listing them, printing a document on one by name, sending raw
// bytes to one (the cash drawer), the print dialog and sharing a PDF file.
//
// Impresoras is the interface the printouts use; ImpresorasSistema is the one of this
// machine. On Linux it lists the queues through Qt print support (CUPS) and hands a
// document to the queue with `lp`, started with an argument list (no shell): the PDF
// reaches the spooler byte for byte and lp's exit status tells whether CUPS accepted
// the job. Where `lp` is missing the document's pages are painted on a QPrinter. A
// Windows build keeps the interface and sits on the spooler (QPrinter for documents, a
// RAW job for raw bytes).
//
// Only a name found in the installed-printer list is ever handed to the spooler.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace qx {

struct ImpresoraSistema {
    QString nombre;
    bool predeterminada = false;

    bool operator==(const ImpresoraSistema &) const = default;
};

// A laid-out document that can paint itself on any device: its pages, each with its own
// size in points. pintarPagina paints with one painter unit per point and the origin at
// the page's top-left corner (the caller scales the painter to the device).
class Imprimible {
public:
    virtual ~Imprimible() = default;
    virtual int paginas() const = 0;
    virtual QSizeF tamanoPagina(int pagina) const = 0;
    virtual void pintarPagina(QPainter &pintor, int pagina) const = 0;
};

// What is printed: the PDF as generated and the model it was written from.
struct DocumentoImpresion {
    QByteArray pdf;
    std::shared_ptr<const Imprimible> modelo;
    // The printer the print dialog opens with, when it is installed; empty: the system's
    // own choice.
    QString impresoraPropuesta;
    // A printer the dialog never opens with, even as the system's default (the kitchen
    // queue for an invoice): another installed one is chosen instead.
    QString impresoraEvitada{};
};

// Paints every page of `documento` on `dispositivo` (a QPrinter or a QPdfWriter), each
// page with its own size, on white. False when the device could not be opened.
bool pintarEn(QPagedPaintDevice &dispositivo, const Imprimible &documento);

class Impresoras {
public:
    virtual ~Impresoras() = default;

    // The installed printers; fails (throws) when the system cannot be asked.
    virtual QCoro::Task<std::vector<ImpresoraSistema>> listar() = 0;
    // Prints `documento` on the printer called `impresora` under the job name `trabajo`,
    // without any dialog. True when the spooler accepted the job; false when it did not,
    // or when no installed printer has exactly that name.
    virtual QCoro::Task<bool> imprimir(QString impresora, QString trabajo,
                                       DocumentoImpresion documento) = 0;
    // Sends `datos` unchanged to the printer's queue, as a raw job. Same answer as imprimir.
    virtual QCoro::Task<bool> enviarCrudo(QString impresora, QString trabajo, QByteArray datos) = 0;
};

// The system print dialog. Its widget implementation lives with the screens; below them
// only this interface is known.
class DialogImpresion {
public:
    virtual ~DialogImpresion() = default;
    // Shows the dialog for `documento` under the job name `trabajo` and prints it when the
    // user confirms. True when it was printed, false when the user cancelled.
    virtual QCoro::Task<bool> mostrar(QString trabajo, DocumentoImpresion documento) = 0;
};

// Sharing a PDF: the file is written under its (sanitised) name into one fixed folder and
// then offered to the user.
class Compartir {
public:
    virtual ~Compartir() = default;
    // Returns the file written; fails (throws std::runtime_error with a Spanish text)
    // when it cannot be written.
    virtual QCoro::Task<QString> compartir(QString nombreArchivo, QByteArray pdf) = 0;
};

// Opens `ruta` (a file or a folder) with the program the system has for its kind; false,
// without starting anything, when the system has none.
bool abrirConElSistema(const QString &ruta);
// Opens `carpeta` in the system's file manager; false when the system has nothing to open
// it with. Tests put a stand-in in its place with
// instalarAbridorCarpetas, which answers the one it replaced (none: the system's); the
// stand-in answers whether it opened the folder.
bool abrirCarpeta(const QString &carpeta);
using AbridorCarpetas = std::function<bool(const QString &carpeta)>;
AbridorCarpetas instalarAbridorCarpetas(AbridorCarpetas abridor);

// A file name built from user text (a document or ticket number with its series prefix,
// a period caption): letters (of any script), digits, inner blanks, "-", "_" and "." are
// kept, any other character (separators "/" "\\" ":", control characters...) becomes
// "_"; runs of dots become one and leading dots are dropped, so the name never climbs or
// hides; blanks and dots at the end are dropped; the stem is cut so that the whole name
// holds at most `maximo` characters, keeping the extension (the text after the last
// "."). An empty result is "documento" plus the extension.
QString nombreArchivoSeguro(const QString &propuesto, int maximo = 80);

// The proposed name of an exported list: `prefijo` + the period caption lower-cased with
// its blanks as "_" + ".pdf", through nombreArchivoSeguro ("informe_facturas_marzo_2025.pdf").
QString nombreArchivoPeriodo(const QString &prefijo, const QString &leyenda);

// `nombre` sanitised and joined to `carpeta`: the path always lies directly in `carpeta`.
QString rutaEnCarpeta(const QDir &carpeta, const QString &nombre);

// A job name for the spooler: the same safe characters, at most 64.
QString nombreTrabajoSeguro(const QString &propuesto);

class ImpresorasSistema final : public Impresoras {
public:
    // `lp`: the program that hands jobs to CUPS; empty looks it up in PATH.
    explicit ImpresorasSistema(QString lp = {});

    QCoro::Task<std::vector<ImpresoraSistema>> listar() override;
    QCoro::Task<bool> imprimir(QString impresora, QString trabajo,
                               DocumentoImpresion documento) override;
    QCoro::Task<bool> enviarCrudo(QString impresora, QString trabajo, QByteArray datos) override;

private:
    // True when `impresora` is the exact name of an installed printer.
    QCoro::Task<bool> instalada(const QString &impresora);
    // Runs lp with `opciones` plus the destination and title, feeding it `datos`.
    QCoro::Task<bool> lp(const QString &impresora, const QString &trabajo,
                         const QStringList &opciones, QByteArray datos);

    QString lp_;
};

// Shares by writing into `carpeta` (made when missing); nothing is opened: the caller
// announces the file's path with the way to open it (avisarPdfGuardado).
class CompartirEnCarpeta final : public Compartir {
public:
    explicit CompartirEnCarpeta(QDir carpeta);
    QCoro::Task<QString> compartir(QString nombreArchivo, QByteArray pdf) override;

    // Documents/Quexal in the user's documents folder.
    static QDir carpetaPorDefecto();

private:
    QDir carpeta_;
};

}  // namespace qx
