#pragma once
// What the documents list and the invoice report are both made of: the top bar (back,
// search, the type's badge, "PDF" and its progress), the period and series filters, the
// loading / list / empty pages, the floating "new" button, the first load of years and
// series, and the export of the rows shown as a PDF report. Each screen adds its cards,
// how it searches and reloads, and its own PDF.

#include "features/listados/listado_controlador.h"
#include "features/listados/piezas_listado.h"
#include "sesion/contexto_app.h"

#include <QColor>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace qx {

class FiltroPeriodoWidget;
class GrupoFiltro;
class GrupoSeries;

// What tells the screens apart in the parts they share.
struct MarcoListado {
    QString nombre;       // ends the object names: "atras…", "buscador…", "vacio…"
    QString nombreLista;  // the list's scroll area
    QString insignia;     // the type's badge in the top bar
    QColor color;
    // The filters in captioned boxes ("PERÍODO", "SERIE"), the series box only when
    // there are two or more; bare otherwise.
    bool filtrosConTitulo = false;
    int margenLista = 10;  // above the first card
    QString vacio;         // the empty page's text, in `pxVacio` pixels
    int pxVacio = 15;
    QString pieVacio;        // a line below it, when given
    QString prefijoArchivo;  // of the proposed PDF file name
    QString tituloGuardar;   // of the save dialog
};

class ListadoScreen : public QWidget {
    Q_OBJECT
public:
    ListadoControlador &controlador() { return *controlador_; }
    FiltroPeriodoWidget *filtro() const { return filtro_; }
    GrupoSeries *series() const { return series_; }
    QLineEdit *buscador() const { return buscador_; }
    QPushButton *botonPdf() const { return pdf_; }
    // The documents the list shows (after the search).
    virtual std::vector<Documento> filtrados() const = 0;
    // The caption of the exported period.
    virtual QString tituloFiltro() const = 0;

    // Exports the list shown as a PDF report, through the save dialog.
    QCoro::Task<void> exportarPdf();

protected:
    ListadoScreen(ContextoApp &app, TipoDocumento tipo, AccionesListado acciones,
                  MarcoListado marco, QWidget *parent);

    enum class Vista { cargando = 0, lista = 1, vacia = 2 };

    // The first load: the years and series offered, then the documents.
    QCoro::Task<void> abrir();
    virtual void recargar() = 0;
    // A key typed in the search box.
    virtual void buscar() = 0;
    // The state drawn: the top bar's buttons, then the loading page or the list.
    virtual void pintar();
    virtual void pintarLista() = 0;
    // Whether there is something to export ("PDF" shown).
    virtual bool hayDocumentos() const = 0;
    // What the report holds, and the report itself.
    virtual QCoro::Task<std::vector<Documento>> documentosDelInforme() = 0;
    virtual QByteArray generarInforme(const std::vector<Documento> &docs, const QString &empresa,
                                      const QString &titulo) const = 0;

    // A piece between the filters and the list.
    void anadirSobreLista(QWidget *w);
    // The floating "new" button, kept in the bottom right corner.
    void fijarBotonNuevo(QPushButton *b);
    // Drops the cards shown; they are freed once the event that may come from one ends.
    void vaciarLista();
    void mostrar(Vista v);
    Vista vista() const;
    void resizeEvent(QResizeEvent *e) override;

    ContextoApp &app_;
    AccionesListado acciones_;
    ListadoControlador *controlador_;
    FiltroPeriodoWidget *filtro_ = nullptr;
    GrupoSeries *series_ = nullptr;
    QLineEdit *buscador_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *lista_ = nullptr;
    bool exportandoPdf_ = false;

private:
    QWidget *construirCabecera();
    QWidget *construirFiltros();
    QWidget *construirPila();
    QWidget *construirVacio(QWidget *padre);

    MarcoListado marco_;
    QVBoxLayout *columna_;
    GrupoFiltro *grupoSeries_ = nullptr;
    QPushButton *pdf_ = nullptr;
    QWidget *exportando_ = nullptr;
    QStackedWidget *pila_ = nullptr;
    QPushButton *nuevo_ = nullptr;
};

}  // namespace qx
