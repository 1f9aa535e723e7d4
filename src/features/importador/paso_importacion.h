#pragma once
// One import step of the importer: the expected columns and the file button while it
// waits; the file's summary, its rows left out and a preview as the first check; a
// confirmation card as the second; then the import running and its result.

#include "features/importador/pasos_importador.h"
#include "shared/importacion/lectores_importacion.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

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

    SubEstado subEstado() const { return estado_; }
    const std::optional<ResultadoParseado> &resultado() const { return filas_; }
    QString nombreArchivo() const { return archivo_; }

    // Reads the workbook `bytes` named `nombre` as this step's kind. A file that is not a
    // workbook, or not a template of this kind (a column missing), is told on screen; a
    // sheet without rows or errors shows «El archivo no tiene datos válidos.». Returns
    // whether the step moved to its first check.
    bool leerArchivo(const QString &nombre, const QByteArray &bytes);
    // The buttons' actions.
    void irA(SubEstado estado);
    QCoro::Task<void> ejecutarImportacion();

private:
    QCoro::Task<void> seleccionarArchivo();
    void redibujar();
    void construirEsperando(QVBoxLayout *col);
    void construirPrimeraRevision(QVBoxLayout *col);
    void construirSegundaRevision(QVBoxLayout *col);
    void construirImportando(QVBoxLayout *col);
    void construirResultado(QVBoxLayout *col);
    QWidget *panelColumnas();
    QWidget *panelErrores();
    QWidget *tarjetaConfirmacion();
    QWidget *resumenFila(const QString &etiqueta, const QString &valor, QWidget *parent);
    QWidget *botonOmitir();

    const InfoPaso &info_;
    EmpresaImportacion empresa_;
    AccionImportar importar_;
    std::function<void(QString)> alTerminar_;
    SubEstado estado_ = SubEstado::esperando;
    std::optional<ResultadoParseado> filas_;
    QString archivo_;
    QString resultado_;
    QWidget *cuerpo_ = nullptr;
    QPointer<QProgressBar> progreso_;
    QPointer<QProgressBar> progresoImportacion_;
    QPointer<QLabel> textoProgreso_;
};

}  // namespace qx
