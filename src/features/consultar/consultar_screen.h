#pragma once
// "/consultar": finds the company's documents and chaptered budgets by type, date range
// and text, newest first, and opens the one tapped in its editor.
//
// Opening the page searches at once with no filters. Typing waits for a 400 ms pause;
// chips, dates and the clear buttons search at once. Searches are not serialised, but
// only the latest one started writes its results: an older answer that arrives late is
// dropped instead of showing results for filters no longer set. A failed search keeps
// the previous results and only stops the spinner.

#include "features/consultar/consulta_documentos.h"
#include "sesion/contexto_app.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QStackedWidget;

namespace qx {

class IndicadorCircular;

class ConsultarScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPausaMs = 400;

    explicit ConsultarScreen(ContextoApp &app, QWidget *parent = nullptr);
    ~ConsultarScreen() override;

    const std::vector<DocItem> &resultados() const { return resultados_; }
    bool cargando() const { return cargando_; }
    const consulta::Filtros &filtros() const { return filtros_; }
    // Searches that have ended (successfully or not), for tests that wait for one.
    int busquedasTerminadas() const { return terminadas_; }

    // The type chips, in order: label and type key (none: all types).
    struct Chip {
        const char *label;
        std::optional<std::string> tipo;
    };
    static const std::vector<Chip> &chips();

private:
    void construir();
    QWidget *construirChips(QWidget *cuerpo);
    QWidget *construirBusqueda(QWidget *cuerpo);
    QHBoxLayout *construirFechas(QWidget *cuerpo);
    QWidget *construirResultados(QWidget *cuerpo);
    void lanzarBusqueda();
    QCoro::Task<void> buscar();
    void alCambiarTexto();
    void elegirTipo(const std::optional<std::string> &tipo);
    QCoro::Task<void> elegirFecha(bool desde);
    void limpiarFechas();
    void pintarFiltros();
    void pintarResultados();

    ContextoApp &app_;
    consulta::Filtros filtros_;
    std::vector<DocItem> resultados_;
    bool cargando_ = false;
    std::uint64_t generacion_ = 0;
    int terminadas_ = 0;
    QTimer pausa_;

    IndicadorCircular *spinner_ = nullptr;
    std::vector<QPushButton *> botonesChip_;
    QLineEdit *campo_ = nullptr;
    QToolButton *limpiarTexto_ = nullptr;
    QPushButton *desde_ = nullptr;
    QPushButton *hasta_ = nullptr;
    QToolButton *limpiarFechas_ = nullptr;
    QLabel *recuento_ = nullptr;
    QStackedWidget *cuerpo_ = nullptr;
    QWidget *lista_ = nullptr;
    QVBoxLayout *listaLayout_ = nullptr;
    QWidget *vacio_ = nullptr;
    QLabel *vacioIcono_ = nullptr;
    QLabel *vacioTitulo_ = nullptr;
    QLabel *vacioSubtitulo_ = nullptr;
};

}  // namespace qx
