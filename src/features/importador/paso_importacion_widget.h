#pragma once
// One import step of the importer: the expected columns and the file button while it
// waits; the file's summary, its rows left out and a preview as the first check; a
// confirmation card as the second; then the import running and its result.

#include "features/importador/pasos_importador.h"
#include "shared/importacion/lectores_importacion.h"
#include "shared/procesos/proceso_importacion.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace qx {

// How far an import has gone: rows written out of all of them.
using AvanceImportacion = std::function<void(int hechas, int total)>;

// Runs the import of one step's rows for a company and gives the result text (it begins
// with "✓" when every row went in), telling its progress as it goes. It gets its own
// copy of the rows: leaving the wizard does not stop it. None: this version cannot
// import yet.
using AccionImportar = std::function<QCoro::Task<QString>(
    ResultadoParseado filas, std::string empresaId, AvanceImportacion avance)>;

// What importing a step's rows would do now, asked for the second check: the rows new to
// the company, those it has already, those refused.
using AccionRecontar =
    std::function<QCoro::Task<RecuentoImportacion>(ResultadoParseado filas, std::string empresaId)>;

enum class SubEstado { esperando, primeraRevision, segundaRevision, importando, completado, error };

// The company whose data a step reads: its id, and the VAT rates it sells with (the only
// ones a row may carry).
struct EmpresaImportacion {
    std::function<std::string()> id;
    std::function<std::vector<double>()> tiposIva;
};

class PasoImportacionWidget : public QWidget {
    Q_OBJECT
public:
    // `alTerminar` receives the result text ("Omitido" when skipped).
    PasoImportacionWidget(const InfoPaso &info, EmpresaImportacion empresa, AccionImportar importar,
                          std::function<void(QString)> alTerminar, QWidget *parent = nullptr);
    ~PasoImportacionWidget() override;

    SubEstado subEstado() const { return estado_; }
    const std::optional<ResultadoParseado> &resultado() const { return filas_; }
    QString nombreArchivo() const { return archivo_; }

    // Reads the workbook `bytes` named `nombre` as this step's kind, on a thread of its
    // own while the progress bar and «Cancelar» show. A file that is not a workbook, one
    // past the reader's bounds, or not a template of this kind (a column missing), is told
    // on screen, and so is any other failure of the reading (memory too); a sheet without
    // rows or errors shows «El archivo no tiene datos válidos.». Returns whether the step
    // moved to its first check.
    QCoro::Task<bool> leerArchivo(QString nombre, QByteArray bytes);
    // Whether a file is being read, and stopping that reading (the step keeps waiting).
    bool leyendo() const { return bool(lectura_); }
    void cancelarLectura();
    // The count the second check shows; without it the card shows the rows read.
    void fijarRecuento(AccionRecontar recontar) { recontar_ = std::move(recontar); }
    const std::optional<RecuentoImportacion> &recuento() const { return recuento_; }
    // The buttons' actions.
    void irA(SubEstado estado);
    QCoro::Task<void> ejecutarImportacion();

private:
    QCoro::Task<void> seleccionarArchivo();
    QCoro::Task<void> recontarFilas();
    void mostrarLectura(bool enCurso);
    void redibujar();
    void construirEsperando(QVBoxLayout *col);
    void construirPrimeraRevision(QVBoxLayout *col);
    void construirSegundaRevision(QVBoxLayout *col);
    void construirImportando(QVBoxLayout *col);
    void construirResultado(QVBoxLayout *col);
    QWidget *panelColumnas();
    QWidget *panelErrores();
    QWidget *tarjetaConfirmacion();
    QWidget *resumenFila(const QString &etiqueta, const QString &valor, QWidget *parent,
                         const QString &nombre = {});
    void filasDelRecuento(QFrame *tarjeta);
    QString textoRecuento() const;
    QWidget *botonOmitir();

    const InfoPaso &info_;
    EmpresaImportacion empresa_;
    AccionImportar importar_;
    AccionRecontar recontar_;
    std::optional<RecuentoImportacion> recuento_;
    bool recontando_ = false;
    std::function<void(QString)> alTerminar_;
    SubEstado estado_ = SubEstado::esperando;
    std::optional<ResultadoParseado> filas_;
    QString archivo_;
    QString resultado_;
    QWidget *cuerpo_ = nullptr;
    QPointer<QProgressBar> progreso_;
    QPointer<QWidget> botonArchivo_;
    QPointer<QWidget> botonCancelar_;
    struct Lectura;
    std::shared_ptr<Lectura> lectura_;  // the reading under way
    QPointer<QProgressBar> progresoImportacion_;
    QPointer<QLabel> textoProgreso_;
};

}  // namespace qx
