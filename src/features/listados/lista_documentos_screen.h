#pragma once
// The documents of one type for one period: the period filter, the series chips, a
// search on number and client over the whole period, the PDF report of the rows shown,
// and "Nuevo …". The rows come a page at a time, the next one read as the list is
// scrolled near its end. Each row is a card with its detail sheet and, for invoices, the
// collection sheet.

#include "features/listados/listado_screen.h"
#include "shared/widgets/dialogo_redondeado.h"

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

// One document of the list.
class TarjetaDocumento : public QFrame {
    Q_OBJECT
public:
    TarjetaDocumento(const Documento &d, const QColor &color, QWidget *parent);
Q_SIGNALS:
    void abrir();
    void imprimir();
    void editar();
    void cobro();
};

// The detail of a document: lines, totals, notes, collection summary, print and edit.
class DetalleDocumentoSheet : public DialogoRedondeado {
    Q_OBJECT
public:
    DetalleDocumentoSheet(const Documento &d, const QColor &color, bool cobrable, QWidget *parent);
Q_SIGNALS:
    void imprimir();
    void editar();
    void cobro();
};

// "Registrar cobro": state, amount, method and date of an invoice's collection.
class CobroSheet : public DialogoRedondeado {
    Q_OBJECT
public:
    CobroSheet(const Documento &d, ListadoControlador &controlador, QWidget *parent);
    QLineEdit *importe() const { return importe_; }
    QPushButton *guardar() const { return guardar_; }
    QCoro::Task<void> guardarCobro();

private:
    void pintar();

    Documento doc_;
    ListadoControlador &controlador_;
    EstadoCobro estado_;
    std::string metodo_;
    QDateTime fecha_;
    bool guardando_ = false;
    QWidget *detalle_;
    QLineEdit *importe_;
    QDateEdit *fechaEdit_;
    QPushButton *guardar_;
    std::vector<std::pair<EstadoCobro, QPushButton *>> chipsEstado_;
    std::vector<std::pair<std::string, QPushButton *>> chipsMetodo_;
};

}  // namespace qx
