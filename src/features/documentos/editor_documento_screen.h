#pragma once
// The document editor of the five types: top bar with the type badge and the actions,
// the number and date of a stored document, the client block, the lines with their
// totals, the texts of the type, the payment method and collection of an invoice. The
// state and every action live in EditorDocumentoControlador; this screen only draws it
// and hands the user's input over.

#include "features/documentos/editor_documento_controlador.h"
#include "sesion/contexto_app.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QFrame;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qx {

class GuardaCambios;

class EditorDocumentoScreen : public QWidget {
    Q_OBJECT
public:
    // Prints or shares a stored document (wired by the composition).
    // Prints or saves the document; the file written when it was saved.
    using Imprimir = std::function<QCoro::Task<QString>(QWidget *pantalla, Documento documento)>;

    EditorDocumentoScreen(ContextoApp &app, std::optional<TipoDocumento> tipo,
                          std::optional<std::string> id, Imprimir imprimir = {},
                          QWidget *parent = nullptr);

    EditorDocumentoControlador &controlador() { return *controlador_; }

    // Opens the client search (tests and the gallery open it straight away).
    void abrirBuscadorCliente();
    // Opens the collection sheet of a stored invoice.
    void abrirCambiarCobro();

private:
    void volverOCancelar();
    void reconstruir();
    void refrescarTotales();
    QWidget *construirBarra();
    QWidget *construirFormulario();
    void construirDatosDocumento(QWidget *form, QVBoxLayout *v);
    void construirCliente(QWidget *form, QVBoxLayout *v);
    void construirLineas(QWidget *form, QVBoxLayout *v);
    QFrame *tarjetaLinea(QWidget *form, int i);
    QHBoxLayout *cabeceraLinea(QFrame *card, int i);
    QHBoxLayout *celdasLinea(QFrame *card, int i);
    void construirTotales(QWidget *form, QVBoxLayout *v);
    void construirTextos(QWidget *form, QVBoxLayout *v);
    void construirFormaCobro(QWidget *form, QVBoxLayout *v);
    void construirEstadoCobro(QWidget *form, QVBoxLayout *v);
    void mostrarSelectorProducto();
    void avisar(const QString &texto, EditorDocumentoControlador::TipoAviso tipo, int ms);

    ContextoApp &app_;
    EditorDocumentoControlador *controlador_ = nullptr;
    GuardaCambios *guarda_ = nullptr;
    QVBoxLayout *raiz_ = nullptr;
    QWidget *contenido_ = nullptr;
    QPointer<QScrollArea> scroll_;
    QList<QPointer<QLabel>> totalesLinea_;
    QPointer<QLabel> totalBase_, totalIva_, totalTotal_;
    QPointer<QWidget> gruposIva_;
};

// The "Nuevo" page: the five document types, a chaptered budget and a new client.
QWidget *crearNuevoDocumentoScreen(ContextoApp &app);

}  // namespace qx
