#pragma once
// The "Series" tab: the company's active numbering series grouped by document type
// (factura, ticket, albaran, presupuesto, proforma), each group followed by the prefixes
// that stored documents or tickets carry without a series ("En uso", with a proposal to
// configure them). The series list is live; the prefixes in use are worked out again
// each time it changes. Cards edit, delete (after a confirmation) and configure through
// the series dialog.

#include "features/opciones/dialog_serie.h"
#include "sesion/contexto_app.h"
#include "shared/repositories/series_repository.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>
#include <set>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace qx {

class SeriesContent : public QWidget {
    Q_OBJECT
public:
    explicit SeriesContent(ContextoApp &app, QWidget *parent = nullptr);
    ~SeriesContent() override;

    // The live list's state, and the detected prefixes (empty while they load or failed).
    const EstadoFlujo<std::vector<SerieFact>> &estadoSeries() const { return estado_; }
    std::set<std::string> prefijosDetectados() const;
    // The group captions shown, in order ("FACTURA", "TICKET TPV", …).
    QStringList cabeceras() const;

    // Cards by object name: "serie_<PREFIJO>_<tipo>" with the buttons "botonEditar" and
    // "botonEliminar"; "detectada_<PREFIJO>_<tipo>" with "botonConfigurar". The empty
    // state is "estadoVacio", the failure text "errorSeries".
    QWidget *tarjeta(const QString &nombre) const;

    // The series dialog (blank, editing or from a proposal), open until it closes.
    DialogSerie *abrirDialogo(std::optional<SerieFact> serie = std::nullopt,
                              std::optional<SerieFact> prerellenar = std::nullopt);
    // Asks "Eliminar serie" and, on yes, deletes; a failed delete is shown.
    QCoro::Task<void> confirmarEliminar(SerieFact serie);

private:
    void suscribir();
    void alCambiarSeries();
    QCoro::Task<void> detectar(std::vector<SerieFact> series, int ronda);
    void reconstruir();
    void construirGrupos(QVBoxLayout *lista);
    QWidget *tarjetaSerie(const SerieFact &s);
    QWidget *tarjetaDetectada(const SerieDetectada &d);

    ContextoApp &app_;
    std::unique_ptr<Flujo<std::vector<SerieFact>>> flujo_;
    QPropertyNotifier aviso_;
    EstadoFlujo<std::vector<SerieFact>> estado_;
    std::vector<SerieDetectada> detectadas_;
    int ronda_ = 0;
    QScrollArea *scroll_ = nullptr;
};

}  // namespace qx
