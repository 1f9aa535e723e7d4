#pragma once
// The documents of one type for one period: the period filter, the series chips, a
// search on number and client over the whole period, the PDF report of the rows shown,
// and "Nuevo …". The rows come a page at a time, the next one read as the list is
// scrolled near its end. Each row is a card with its detail sheet and, for invoices, the
// collection sheet.

#include "features/listados/listado_screen.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace qx {

class ListaTarjetas;

class ListaDocumentosScreen : public ListadoScreen {
    Q_OBJECT
public:
    ListaDocumentosScreen(ContextoApp &app, TipoDocumento tipo, AccionesListado acciones,
                          QWidget *parent = nullptr);

    // The documents the list shows (after the search): the pages read so far.
    std::vector<Documento> filtrados() const override;
    QScrollArea *desplazamiento() const { return scroll_; }
    // The caption of the exported period ("Marzo 2025 · Serie A").
    QString tituloFiltro() const override;

    // Actions of the screen (also for tests).
    void abrirDetalle(const Documento &d);
    void abrirCobro(const Documento &d);
    void imprimir(const Documento &d);

private:
    void recargar() override;
    // The search runs over the whole period: each keystroke reads the first page again.
    void buscar() override { recargar(); }
    void pintarLista() override;
    bool hayDocumentos() const override { return controlador_->hayEnPeriodo(); }
    // The report holds every document of the list shown, not only the pages read.
    QCoro::Task<std::vector<Documento>> documentosDelInforme() override;
    QByteArray generarInforme(const std::vector<Documento> &docs, const QString &empresa,
                              const QString &titulo) const override;
    void anadirTarjetas();
    QWidget *crearTarjeta(int fila, QWidget *padre);
    // Reads the next page when the list is scrolled near its end or does not fill it.
    void quizaCargarMas();

    TipoDocumento tipo_;
    QColor color_;
    ListaTarjetas *tarjetas_;  // only the cards near the screen are made
    bool pintando_ = false;
};

}  // namespace qx
