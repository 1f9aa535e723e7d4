#pragma once
// The state and actions of the document editor, without widgets: loading a document,
// the series of a new one, creating, recording the collection of a new invoice,
// updating, converting, deleting, printing, the collection sheet's save and the quick
// client. The screen draws this state and hands every user action to it; what needs an
// answer from the user (the series, the delete confirmation) and where the program
// navigates come in as small functions, so tests drive it without a window.

#include "features/documentos/reglas_documento.h"
#include "sesion/sesion.h"
#include "shared/repositories/flujo.h"
#include "shared/repositories/repositorios.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {

using documentos::LineaEditable;

class EditorDocumentoControlador : public QObject {
    Q_OBJECT
public:
    // Where the editor goes and what it asks; all optional (a missing one does nothing
    // or answers no).
    struct Entorno {
        std::function<void(const QString &)> push;
        // Back one page, or to the given route when there is none below.
        std::function<void(const QString &)> volver;
        // Two or more series: the one chosen, or none (cancelled).
        std::function<QCoro::Task<std::optional<SerieFact>>(std::vector<SerieFact>)> elegirSerie;
        // The delete confirmation (title, text): true for yes.
        std::function<QCoro::Task<bool>(QString, QString)> confirmar;
        // Prints or shares the stored document (the file written when it was saved);
        // failures reach the editor.
        std::function<QCoro::Task<QString>(Documento)> imprimir;
    };

    enum class Carga { lista, cargando, noEncontrado, error };
    enum class TipoAviso { normal, error };

    EditorDocumentoControlador(Repositorios &repos, Sesion &sesion,
                               std::optional<TipoDocumento> tipo, std::optional<std::string> id,
                               Entorno entorno, QObject *parent = nullptr);
    ~EditorDocumentoControlador() override;

    // Start: a new document takes the first accepted payment method; an existing one is
    // read.
    void iniciar();

    // --- state -------------------------------------------------------------------------
    bool esNuevo() const { return !id_.has_value(); }
    TipoDocumento tipo() const;
    Carga carga() const { return carga_; }
    const QString &errorCarga() const { return errorCarga_; }
    bool editando() const { return editando_; }
    bool guardando() const { return guardando_; }
    bool valido() const;
    bool bloqueado() const { return documentos::bloqueado(documento_); }
    bool eliminable() const { return !esNuevo() && documentos::eliminable(documento_); }
    std::vector<TipoDocumento> conversiones() const {
        return documentos::conversiones(tipo(), documento_);
    }
    const std::optional<Documento> &documento() const { return documento_; }
    const std::optional<Cliente> &cliente() const { return cliente_; }
    const std::vector<LineaEditable> &lineas() const { return lineas_; }
    documentos::TotalesEditor totales() const { return documentos::calcularTotales(lineas_); }
    std::vector<std::string> metodosHabilitados() const;

    QString observaciones, condiciones, diagnostico, estadoEquipo, trabajoRealizado;
    const QDateTime &fechaDocumento() const { return fechaDocumento_; }
    EstadoCobro estadoCobro() const { return estadoCobro_; }
    const std::string &metodoCobro() const { return metodoCobro_; }
    const QDateTime &fechaCobro() const { return fechaCobro_; }
    const QString &importeCobrado() const { return importeCobrado_; }

    // --- actions -----------------------------------------------------------------------
    void empezarEdicion();
    // The back arrow and "Cancelar": out of an edit, else back to the page below (the
    // type's list when there is none).
    void volverOCancelar();
    void elegirCliente(Cliente cliente);
    void elegirMetodo(const std::string &metodo);
    // A state other than "pendiente" fills an empty amount with the total; "Cobrado"
    // always shows the whole total.
    void elegirEstadoCobro(EstadoCobro estado);
    void elegirFechaCobro(const QDateTime &fecha);
    void setImporteCobrado(const QString &texto) { importeCobrado_ = texto; }

    void anadirLinea(LineaEditable linea);
    void quitarLinea(int i);
    void setCantidad(int i, double v);
    // A typed net price (`bruto` none) or gross price (`bruto` the price typed, `v` the
    // net it gives). A line carrying its price with VAT keeps the gross typed as that
    // price and drops it when the net is typed.
    void setPrecio(int i, double v, std::optional<double> bruto = std::nullopt);
    void setDescripcion(int i, std::optional<std::string> texto);
    void setIva(int i, double iva);
    // A manual line's title (no rebuild).
    void setNombre(int i, std::string nombre);

    // Something typed or chosen since the form was opened for editing that leaving would
    // lose.
    bool hayCambios() const;
    // Saves as "Guardar" does; true once the document stands stored.
    QCoro::Task<bool> guardarAlSalir();

    QCoro::Task<void> cargar();
    QCoro::Task<void> guardar();
    QCoro::Task<void> convertir(TipoDocumento destino);
    QCoro::Task<void> eliminar();
    QCoro::Task<void> imprimir();
    // The collection sheet of a stored invoice: stores it straight away and puts the
    // stored collection into the editor. Answers whether it was stored; a refused or
    // failed one answers false with the text in `error`.
    QCoro::Task<bool> registrarCobro(EstadoCobro estado, QString importe, QDateTime fecha,
                                     std::string metodo, QString *error);
    // The quick client: normalises and stores it, answering the record as stored (the
    // reactivated row's id when a deleted client comes back). Failures reach the caller.
    QCoro::Task<Cliente> crearClienteRapido(documentos::DatosClienteRapido datos);

    // The company's clients for the editor's search, with the picker's own search text
    // and suppliers switch.
    std::unique_ptr<Flujo<std::vector<Cliente>>> streamClientes(const QString &busqueda,
                                                                bool soloProveedores);
    std::unique_ptr<Flujo<std::vector<Producto>>> streamProductos();

Q_SIGNALS:
    // Everything may have changed: the screen lays itself out again.
    void cambiado();
    // Only amounts changed (a typed quantity, price or rate): totals and line totals.
    void totalesCambiados();
    void aviso(QString texto, qx::EditorDocumentoControlador::TipoAviso tipo, int ms);
    // The document was saved as a PDF at `ruta` (no printer): the user is told where.
    void pdfGuardado(QString ruta);

private:
    void rellenarDesde(const Documento &d);
    // What the form holds, as one text: client, lines, texts and collection.
    std::string huella() const;
    void rellenarCobro(const Documento &d);
    QCoro::Task<std::optional<SerieFact>> resolverSerie(bool *cancelado);
    QCoro::Task<void> crearNuevo();
    QCoro::Task<void> actualizarExistente();
    void terminarNuevo();
    void avisar(const QString &texto, TipoAviso tipo, int ms);
    // A save that failed: the form can be saved again and says why.
    void falloAlGuardar(const std::exception &e);
    DocumentoRepository repoDocumentos() const;
    ClienteRepository repoClientes() const;

    Repositorios &repos_;
    Sesion &sesion_;
    std::optional<TipoDocumento> tipoPedido_;
    std::optional<std::string> id_;
    Entorno entorno_;

    Carga carga_ = Carga::lista;
    QString errorCarga_;
    bool editando_ = false;
    std::string huellaAlEditar_;  // the form as editing began
    bool guardando_ = false;
    std::optional<Documento> documento_;
    std::optional<Cliente> cliente_;
    std::optional<Cliente> clienteRecordado_;
    std::vector<LineaEditable> lineas_;
    QDateTime fechaDocumento_;
    std::optional<QDateTime> fechaVencimiento_;
    EstadoCobro estadoCobro_ = EstadoCobro::pendiente;
    std::string metodoCobro_ = "efectivo";
    QDateTime fechaCobro_;
    QString importeCobrado_;

    std::unique_ptr<Flujo<std::vector<SerieFact>>> series_;
};

}  // namespace qx
